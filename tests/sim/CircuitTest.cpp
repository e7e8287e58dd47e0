/*
 * Checks the circuit model at two levels: the complex response of a parsed circuit against known
 * values, then the same gain and phase as they appear in whole frames. For the frames, a
 * BoardModel takes commands and builds the bytes, a FrameAssembler decodes them, and FitTone finds
 * amplitude and phase at a given frequency. The header's scales turn counts into volts, so
 * channels on different ranges can be compared.
 */
#include "Circuit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "BoardModel.h"
#include "analysis/ToneFit.h"
#include "protocol/FrameAssembler.h"

namespace Varnel::Sim {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Amplitude ratio, hence 20 and not 10: |h| = 1/sqrt(2) gives -3.0103 dB.
double Db(std::complex<double> h) {
    return 20.0 * std::log10(std::abs(h));
}
double Degrees(std::complex<double> h) {
    return std::arg(h) * 180.0 / kPi;
}

TEST(Circuit, GainAndPhaseAtTheTextbooksPoints) {
    // The band-pass has its half-power points at f0 * (sqrt(1 + 1/(4Q^2)) -/+ 1/(2Q)). For 1000 Hz
    // and Q = 5 the root is 1.00499 and the offset 0.1, so they lie near 905 and 1105 Hz.
    const double root = std::sqrt(1.0 + 1.0 / (4.0 * 5.0 * 5.0));
    struct Case {
        const char* circuit;
        double hz;
        double db;
        double degrees;
    };
    const Case cases[] = {
        {"rc-lowpass:1000", 1000, -3.0103, -45.0},
        {"rc-lowpass:1000", 10000, -20.0432, -84.2894},
        {"rc-lowpass:1000", 10, -0.000434, -0.5729},
        {"rc-highpass:50", 50, -3.0103, 45.0},
        {"rc-highpass:50", 5, -20.0432, 84.2894},
        {"rlc-bandpass:1000,5", 1000, 0.0, 0.0},
        {"rlc-bandpass:1000,5", 1000 * (root - 0.1), -3.0103, 45.0},
        {"rlc-bandpass:1000,5", 1000 * (root + 0.1), -3.0103, -45.0},
        {"none", 1234, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        const auto circuit = ParseCircuit(c.circuit);
        ASSERT_TRUE(circuit) << c.circuit;
        EXPECT_NEAR(Db(circuit->Response(c.hz)), c.db, 1e-3) << c.circuit << " " << c.hz;
        EXPECT_NEAR(Degrees(circuit->Response(c.hz)), c.degrees, 1e-3) << c.circuit << " " << c.hz;
        // The name must give back the text that was parsed, parameters included.
        EXPECT_EQ(CircuitName(*circuit), c.circuit);
    }
}

TEST(Circuit, RefusesWhatItCannotModel) {
    // Covers missing, malformed and surplus-range parameters, unknown kinds, and case: "none" is a
    // circuit, "NONE" is not.
    for (const char* text :
         {"", "rc", "rc-lowpass", "rc-lowpass:", "rc-lowpass:abc", "rc-lowpass:0", "rc-lowpass:1e7",
          "rc-highpass:-5", "rlc-bandpass:1000", "rlc-bandpass:1000,0", "rlc-bandpass:1000,500",
          "rlc-bandpass:x,2", "lc-notch:100", "NONE"}) {
        EXPECT_FALSE(ParseCircuit(text)) << text;
    }
}

// Frames of the board with a circuit: channel 1 is generator 1, channel 2
// the circuit's output, at the circuit's true gain and phase.
TEST(Circuit, ChannelTwoShowsGeneratorOneThroughTheCircuit) {
    struct Case {
        const char* circuit;
        double hz;
        int sweep;
        int range2;
    };
    const Case cases[] = {{"rc-lowpass:1000", 1000, 2, 3},
                          {"rc-lowpass:1000", 5000, 1, 6},
                          {"rc-highpass:200", 100, 4, 4},
                          {"rlc-bandpass:2000,3", 2000, 2, 3},
                          {"rlc-bandpass:2000,3", 700, 3, 6}};
    for (const Case& c : cases) {
        BoardModel board(4);
        board.SetCircuit(*ParseCircuit(c.circuit));
        ASSERT_TRUE(board.Apply("%X3\r"));
        ASSERT_TRUE(board.Apply("%Y" + std::to_string(c.range2) + "\r"));
        ASSERT_TRUE(board.Apply("%H" + std::to_string(c.sweep) + "\r"));
        char gen[64];
        // The doubled percent sign prints as one, so 1000 Hz gives `%G011000.000, 1.000` and a
        // carriage return, with no space before the frequency.
        std::snprintf(gen, sizeof gen, "%%G01%6.3f, 1.000\r", c.hz);
        ASSERT_TRUE(board.Apply(gen));
        // Generator 2 plays a tone of its own that channel 2 must not show.
        ASSERT_TRUE(board.Apply("%G11 333.000, 1.000\r"));

        std::vector<std::uint8_t> bytes;
        board.BuildFrame(bytes);
        FrameAssembler assembler;
        ASSERT_EQ(assembler.Append(bytes.data(), bytes.size()), FrameAssembler::Status::FrameReady);
        DecodedFrame frame;
        assembler.TakeFrame(frame);
        const double dt = frame.header.SampleInterval() * 1e-6;
        const auto in = FitTone(frame.channel1.data(), frame.channel1.size(), dt, c.hz);
        const auto out = FitTone(frame.channel2.data(), frame.channel2.size(), dt, c.hz);
        ASSERT_TRUE(in && out) << c.circuit;
        // Counts times microvolts per count, then 1e-6 for volts. Each channel needs its own scale
        // because their ranges differ in some cases.
        const double inVolts = in->amplitude * frame.header.UvPerCnt1() * 1e-6;
        const double outVolts = out->amplitude * frame.header.UvPerCnt2() * 1e-6;
        const std::complex<double> h = ParseCircuit(c.circuit)->Response(c.hz);
        EXPECT_NEAR(inVolts, 1.0, 0.01);
        EXPECT_NEAR(20 * std::log10(outVolts / inVolts), Db(h), 0.05) << c.circuit << " " << c.hz;
        // Subtracting two fitted phases can land a full turn away: 170 - (-145) is 315 degrees,
        // which has to be compared as -45.
        EXPECT_NEAR(WrapDegrees((out->phaseRad - in->phaseRad) * 180 / kPi), Degrees(h), 0.5)
            << c.circuit << " " << c.hz;
    }
}

TEST(Circuit, ASquareWaveLosesItsHarmonicsInALowPass) {
    // Each harmonic through the circuit on its own: a square wave's third
    // harmonic (1/3 of the fundamental) leaves a 300 Hz low-pass at 1/3 |H(3f)|.
    BoardModel board(2);
    board.SetCircuit(*ParseCircuit("rc-lowpass:300"));
    ASSERT_TRUE(board.Apply("%Y5\r"));
    ASSERT_TRUE(board.Apply("%H3\r"));
    ASSERT_TRUE(board.Apply("%G06 1000.000, 1.000\r"));
    std::vector<std::uint8_t> bytes;
    board.BuildFrame(bytes);
    FrameAssembler assembler;
    ASSERT_EQ(assembler.Append(bytes.data(), bytes.size()), FrameAssembler::Status::FrameReady);
    DecodedFrame frame;
    assembler.TakeFrame(frame);
    const double dt = frame.header.SampleInterval() * 1e-6;
    const double voltsPerCount = frame.header.UvPerCnt2() * 1e-6;
    const Circuit lp = *ParseCircuit("rc-lowpass:300");
    for (const int k : {1, 3, 5}) {
        const auto fit = FitTone(frame.channel2.data(), frame.channel2.size(), dt, 1000.0 * k);
        ASSERT_TRUE(fit);
        // A unit square wave's odd harmonic k has amplitude 4/(pi k). Through the 300 Hz low-pass
        // that leaves about 0.366 V at 1 kHz, 0.042 V at 3 kHz and 0.015 V at 5 kHz.
        const double expected = 4.0 / (kPi * k) * std::abs(lp.Response(1000.0 * k));
        // The fixed 0.002 V matters for the weak harmonics: at k = 5, one percent alone would
        // allow only about 0.00015 V.
        EXPECT_NEAR(fit->amplitude * voltsPerCount, expected, 0.01 * expected + 0.002) << k;
    }
}

}  // namespace
}  // namespace Varnel::Sim
