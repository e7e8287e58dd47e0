/*
 * Checks the measurement code against signals whose right answers are known by formula. Sine and
 * Square build sample vectors in converter counts, and Measure passes one vector through
 * MeasureChannel at a fixed interval and scale; the frame tests pass two vectors and a header to
 * MeasureFrame, which also yields the phase. The results are then compared with the formula, or
 * turned into text lines and CSV rows that are compared literally. The noise is repeatable, so a
 * test sees the same samples on each run.
 */
#include "analysis/Measurements.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "protocol/FrameEncoder.h"

namespace Varnel {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDt = 10e-6;  // 10 us per sample
constexpr double kVoltsPerCount = 1953e-6;

// Uniform integer noise in [-amplitude, amplitude] from a fixed-seed
// generator, as the board's converter adds it.
class Noise {
public:
    explicit Noise(int amplitude) : m_amplitude(amplitude) {}
    int Next() {
        if (m_amplitude == 0) return 0;
        // Unsigned 64-bit arithmetic wraps on overflow, which this generator relies on.
        m_state = m_state * 6364136223846793005ull + 1442695040888963407ull;
        // The shift drops the low bits, which repeat soonest in a generator of this kind. The cast
        // to int has to come before the subtraction, or the result would wrap instead of going
        // negative. With amplitude 3 the remainder is 0 to 6 and the result -3 to 3.
        return static_cast<int>((m_state >> 33) % (2 * m_amplitude + 1)) - m_amplitude;
    }

private:
    int m_amplitude;
    // The fixed start means that two generators of one amplitude give the same sequence, so two
    // Sine calls with equal noise carry identical noise, sample for sample.
    std::uint64_t m_state = 12345;
};

// The period is in samples, the phase in radians, and the rest in counts. The sum of offset,
// amplitude and noise has to fit 16 bits, since the cast below does not clamp.
std::vector<std::int16_t> Sine(std::size_t n, double period, double amplitude, double offset,
                               int noise, double phase = 0.0) {
    Noise rng(noise);
    std::vector<std::int16_t> s(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double v = offset + amplitude * std::sin(2 * kPi * i / period + phase);
        s[i] = static_cast<std::int16_t>(std::lround(v) + rng.Next());
    }
    return s;
}

// High for `duty` of each period, starting high.
std::vector<std::int16_t> Square(std::size_t n, double period, double duty, int low, int high) {
    std::vector<std::int16_t> s(n);
    for (std::size_t i = 0; i < n; ++i) {
        // The position within the period, from 0 up to but not including 1. With a period of
        // 123.4, sample 123 is at 0.997 and sample 124 at 0.005, so edges fall between samples and
        // the high time differs by up to a sample from one period to the next.
        const double phase = std::fmod(i / period, 1.0);
        s[i] = static_cast<std::int16_t>(phase < duty ? high : low);
    }
    return s;
}

// An empty vector goes through as a size of zero, which is how the case without samples is tested.
ChannelMeasurements Measure(const std::vector<std::int16_t>& s, double dt = kDt) {
    return MeasureChannel(s.data(), s.size(), dt, kVoltsPerCount);
}

struct SineCase {
    const char* name;
    std::size_t samples;
    double period;  // samples
    double amplitude;
    int noise;
    double frequencyTolerance;  // relative
};

TEST(Measurements, SineFrequencyPeakToPeakAndRms) {
    const SineCase cases[] = {
        {"two and a half periods", 1000, 400.0, 1000.0, 0, 0.001},
        {"many short periods", 4096, 41.3, 1500.0, 0, 0.001},
        {"uneven period", 32768, 1234.567, 800.0, 0, 0.001},
        {"noisy, few periods", 1000, 333.3, 1000.0, 3, 0.005},
        {"noisy, small amplitude", 4096, 97.1, 100.0, 3, 0.005},
        {"noisy, long frame", 32768, 819.2, 2000.0, 3, 0.005},
        {"noisy, slow slope through the middle", 4096, 1500.0, 300.0, 3, 0.005},
    };
    for (const SineCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::int16_t> s = Sine(c.samples, c.period, c.amplitude, 0.0, c.noise);
        const ChannelMeasurements m = Measure(s);
        // The period in samples times the sample interval: 400 samples of 10 us are 4 ms, so 250
        // Hz.
        const double hz = 1.0 / (c.period * kDt);
        // An assertion that stops the test, because reading an empty optional below would be
        // undefined.
        ASSERT_TRUE(m.frequencyHz);
        EXPECT_NEAR(*m.frequencyHz, hz, hz * c.frequencyTolerance);
        ASSERT_TRUE(m.periodSeconds);
        EXPECT_NEAR(*m.periodSeconds * *m.frequencyHz, 1.0, 1e-12);
        EXPECT_TRUE(m.overWholePeriods);
        // The tolerance scales with the amplitude and leaves room for noise: for 100 counts the
        // RMS is 70.71, noise of +-3 raises it to about 70.74, and 0.5 is allowed.
        EXPECT_NEAR(m.rmsCounts, c.amplitude / std::sqrt(2.0), c.amplitude * 0.005);
        EXPECT_NEAR(m.meanCounts, 0.0, c.amplitude * 0.005);
        EXPECT_NEAR(*m.dutyPercent, 50.0, 1.0);
        EXPECT_FALSE(m.clipped);
    }
}

TEST(Measurements, PeakToPeakIsExactInCounts) {
    // A period of 100 samples puts the crests on samples 25 and 75.
    const std::vector<std::int16_t> s = Sine(1000, 100.0, 1000.0, 200.0, 0);
    const ChannelMeasurements m = Measure(s);
    // The offset moves both extremes, 200 + 1000 and 200 - 1000, but cancels out of the
    // peak-to-peak value.
    EXPECT_EQ(m.maxCounts, 1200);
    EXPECT_EQ(m.minCounts, -800);
    EXPECT_EQ(m.peakToPeakCounts, 2000);
    EXPECT_DOUBLE_EQ(m.PeakToPeakVolts(), 2000 * kVoltsPerCount);
    EXPECT_NEAR(m.meanCounts, 200.0, 0.5);
}

TEST(Measurements, RmsUsesWholePeriodsOnly) {
    // 2.25 periods: over the whole frame the extra quarter-wave would bias both
    // the mean and the RMS.
    const std::vector<std::int16_t> s = Sine(900, 400.0, 1000.0, 0.0, 0);
    const ChannelMeasurements m = Measure(s);
    EXPECT_TRUE(m.overWholePeriods);
    EXPECT_NEAR(m.rmsCounts, 1000.0 / std::sqrt(2.0), 5.0);
    // Averaged over all 900 samples, the extra quarter-wave would add up to about 63,700 counts
    // and put the mean near 71, far outside this tolerance.
    EXPECT_NEAR(m.meanCounts, 0.0, 5.0);
}

TEST(Measurements, SquareDutyCycles) {
    const double duties[] = {0.25, 0.5, 0.75};
    for (const double duty : duties) {
        SCOPED_TRACE(duty);
        const ChannelMeasurements m = Measure(Square(4096, 123.4, duty, -900, 1100));
        ASSERT_TRUE(m.dutyPercent);
        // One percentage point is a little more than one sample, which is 0.81 % of a 123.4-sample
        // period.
        EXPECT_NEAR(*m.dutyPercent, duty * 100.0, 1.0);
        ASSERT_TRUE(m.frequencyHz);
        EXPECT_NEAR(*m.frequencyHz, 1.0 / (123.4 * kDt), 0.001 / (123.4 * kDt));
    }
}

TEST(Measurements, RampRiseAndFallTimes) {
    // Low, a 200-sample ramp up, high, a 50-sample ramp down, low: 10 % to 90 %
    // takes 160 and 40 samples.
    std::vector<std::int16_t> s;
    for (int i = 0; i < 300; ++i) s.push_back(-1000);
    // Ten counts a sample: the 10 % level, -800, is reached at step 20 and the 90 % level, 800, at
    // step 180.
    for (int i = 0; i < 200; ++i) s.push_back(static_cast<std::int16_t>(-1000 + i * 10));
    for (int i = 0; i < 300; ++i) s.push_back(1000);
    // Forty counts a sample: 800 is passed at step 5 and -800 at step 45.
    for (int i = 0; i < 50; ++i) s.push_back(static_cast<std::int16_t>(1000 - i * 40));
    for (int i = 0; i < 300; ++i) s.push_back(-1000);
    const ChannelMeasurements m = Measure(s);
    ASSERT_TRUE(m.riseSeconds);
    // One sample interval of tolerance, as the crossing of a level is only known to lie near a
    // sample.
    EXPECT_NEAR(*m.riseSeconds, 160 * kDt, kDt);
    ASSERT_TRUE(m.fallSeconds);
    EXPECT_NEAR(*m.fallSeconds, 40 * kDt, kDt);
    // One crossing of each direction is no period.
    EXPECT_FALSE(m.frequencyHz);
    EXPECT_FALSE(m.periodSeconds);
    EXPECT_FALSE(m.dutyPercent);
    EXPECT_FALSE(m.overWholePeriods);
}

TEST(Measurements, WhatCannotBeMeasuredStaysEmpty) {
    struct Case {
        const char* name;
        std::vector<std::int16_t> samples;
        double dt;
    };
    // Each case lacks something else: any change at all, a full cycle in the frame, a swing larger
    // than the noise, or a time scale. The last one has ten good periods and must still report
    // neither frequency nor duty cycle.
    const Case cases[] = {
        {"flat line", std::vector<std::int16_t>(1000, 300), kDt},
        {"less than a period", Sine(1000, 1500.0, 1000.0, 0.0, 0), kDt},
        {"noise alone around a level", Sine(1000, 1e9, 0.0, 50.0, 3), kDt},
        {"no sample interval", Sine(1000, 100.0, 1000.0, 0.0, 0), 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ChannelMeasurements m = Measure(c.samples, c.dt);
        EXPECT_TRUE(m.haveSamples);
        EXPECT_FALSE(m.frequencyHz);
        EXPECT_FALSE(m.periodSeconds);
        EXPECT_FALSE(m.dutyPercent);
        const std::vector<std::string> lines = MeasurementLines(m, 0);
        // Stops the test if the count is wrong, since the next line indexes into the vector.
        ASSERT_EQ(lines.size(), 5u);
        // The escaped bytes are the UTF-8 dash shown in place of a missing value.
        EXPECT_EQ(lines[3], "Freq \xE2\x80\x94  Period \xE2\x80\x94");
    }
    // No samples at all differs from samples that cannot be measured: the flag is false and no
    // lines are produced, not even dashes.
    EXPECT_FALSE(Measure({}).haveSamples);
    EXPECT_TRUE(MeasurementLines(Measure({}), 1).empty());
}

TEST(Measurements, ClippedAtTheEndsOfThePlotRange) {
    // This sine steps over the limits without landing on them (sample 11 is 1912, sample 12 is
    // 2054), so values beyond 2047 and -2048 have to count as clipped, not just equal ones.
    EXPECT_TRUE(Measure(Sine(1000, 100.0, 3000.0, 0.0, 0)).clipped);
    EXPECT_TRUE(Measure(std::vector<std::int16_t>{0, 2047, 0}).clipped);
    EXPECT_TRUE(Measure(std::vector<std::int16_t>{0, -2048, 0}).clipped);
    // One count inside each end is still a valid reading.
    EXPECT_FALSE(Measure(std::vector<std::int16_t>{-2047, 2046}).clipped);
    // The channel argument counts from zero, so 1 is shown as CH2.
    EXPECT_EQ(MeasurementLines(Measure(std::vector<std::int16_t>{0, 2047}), 1)[0], "CH2 clipped");
}

TEST(Measurements, FormatsWithPrefixesAndFourDigits) {
    struct Case {
        std::optional<double> value;
        const char* unit;
        const char* text;
    };
    // The prefix has to suit the rounded value: 999.96 Hz to four digits is 1000.0, which must
    // appear as 1.000kHz. Zero takes no prefix, and a missing value gives the dash without its
    // unit.
    const Case cases[] = {
        {1000.0, "Hz", "1.000kHz"},
        {-0.70711, "V", "-707.1mV"},
        {12.5e-6, "s", "12.50us"},
        {999.96, "Hz", "1.000kHz"},
        {0.0, "V", "0.000V"},
        {250.04, "Hz", "250.0Hz"},
        {std::nullopt, "Hz", "\xE2\x80\x94"},
        {4.8, "V", "4.800V"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatMeasurement(c.value, c.unit), c.text);
}

TEST(Measurements, FrameUsesTheHeadersTimeAndVolts) {
    const std::vector<std::int16_t> s = Sine(1000, 100.0, 1000.0, 0.0, 0);
    FrameHeader h = MakeFrameHeader(1000, 5);
    h.SetUvPerCnt1(976);
    h.SetUvPerCnt2(11718);
    // Both channels get the same samples, so the volts can differ only through the header's
    // scales: 2000 counts are 1.952 V at 976 uV and 23.436 V at 11718 uV. The header's 5 us makes
    // 100 samples 500 us, hence 2000 Hz.
    const FrameMeasurements m = MeasureFrame(s, s, h);
    ASSERT_TRUE(m.channel[0].frequencyHz);
    EXPECT_NEAR(*m.channel[0].frequencyHz, 2000.0, 2.0);
    EXPECT_DOUBLE_EQ(m.channel[0].PeakToPeakVolts(), 2000 * 976e-6);
    EXPECT_DOUBLE_EQ(m.channel[1].PeakToPeakVolts(), 2000 * 11718e-6);
}

TEST(Measurements, CsvRowHasEveryColumnAndEmptyFieldsForTheUnmeasured) {
    FrameMeasurements m;
    m.channel[0] = Measure(Sine(1000, 100.0, 1000.0, 0.0, 0));
    m.channel[1] = Measure(std::vector<std::int16_t>(1000, 0));
    std::string row;
    AppendMeasurementCsvRow(row, "2026-12-16 10:00:00", 7, m);
    const std::string header = MeasurementCsvHeader();
    auto fields = [](const std::string& line) {
        // Starts with one field, so a line has one field more than it has commas and an empty last
        // field still counts. Quoted fields are not handled.
        std::vector<std::string> out(1);
        for (const char c : line) {
            if (c == '\n') break;
            if (c == ',') {
                out.emplace_back();
            } else {
                out.back() += c;
            }
        }
        return out;
    };
    const std::vector<std::string> names = fields(header);
    const std::vector<std::string> values = fields(row);
    ASSERT_EQ(names.size(), values.size());
    // Two leading columns, eleven for each channel and two for the phase. The channel stride shows
    // in the frequency columns, 7 and 18.
    ASSERT_EQ(names.size(), 26u);
    EXPECT_EQ(values[0], "2026-12-16 10:00:00");
    EXPECT_EQ(values[1], "7");
    EXPECT_EQ(names[4], "ch1_pp_V");
    EXPECT_EQ(values[4], "3.906000");
    EXPECT_EQ(names[7], "ch1_freq_Hz");
    EXPECT_EQ(values[7], "1000");
    EXPECT_EQ(values[12], "0");  // ch1 not clipped
    EXPECT_EQ(names[18], "ch2_freq_Hz");
    // A value that could not be measured leaves its field empty; a 0 would read as a measurement.
    EXPECT_EQ(values[18], "");
    EXPECT_EQ(names[24], "phase_deg");
    EXPECT_EQ(names[25], "delay_s");
    EXPECT_EQ(values[24], "");  // channel 2 has no frequency
    EXPECT_EQ(values[25], "");
    // The spectrum readout's peak comes last; a flat channel has none.
    EXPECT_EQ(PeakCsvHeaderColumns(), ",ch1_peak_Hz,ch1_peak_dBV,ch2_peak_Hz,ch2_peak_dBV");
    m.channel[0].peak = SpectrumPeak{10.0, 1000.0, -3.0103};
    std::string peaks;
    AppendPeakCsvFields(peaks, m);
    // Each field brings its own leading comma, so the text can be appended to a row. Channel 2 has
    // no peak but keeps its two empty fields, so that the columns stay aligned.
    EXPECT_EQ(peaks, ",1000,-3.01,,");
}

// Degrees between two angles, the short way round.
double AngleApart(double a, double b) {
    // The remainder lies between -180 and 180, so 179.5 and -179.5 are 1 degree apart and not 359.
    return std::fabs(std::remainder(a - b, 360.0));
}

TEST(Measurements, PhaseAndDelayBetweenSinesOfOneFrequency) {
    struct Case {
        const char* name;
        std::size_t samples;
        double period;        // samples
        double shiftDegrees;  // B's phase minus A's
        double amplitudeB;
        double offsetB;
        int noise;
    };
    const Case cases[] = {
        {"in phase", 4096, 409.6, 0.0, 1000.0, 0.0, 3},
        {"B leads 45", 4096, 409.6, 45.0, 1000.0, 0.0, 3},
        {"B leads 90", 4096, 409.6, 90.0, 1000.0, 0.0, 3},
        {"opposite", 4096, 409.6, 180.0, 1000.0, 0.0, 3},
        {"B lags 45", 4096, 409.6, -45.0, 1000.0, 0.0, 3},
        {"B lags 90, smaller and offset", 4096, 409.6, -90.0, 300.0, 400.0, 3},
        {"two periods only", 1000, 480.0, 45.0, 1000.0, 0.0, 3},
        {"long frame, uneven period", 32768, 1234.567, -135.0, 800.0, -200.0, 3},
        {"just past the wrap", 4096, 200.0, -179.5, 1000.0, 0.0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double shift = c.shiftDegrees * kPi / 180.0;
        const std::vector<std::int16_t> a = Sine(c.samples, c.period, 1000.0, 0.0, c.noise);
        const std::vector<std::int16_t> b =
            Sine(c.samples, c.period, c.amplitudeB, c.offsetB, c.noise, shift);
        FrameHeader h = MakeFrameHeader(static_cast<std::uint32_t>(c.samples), 10);
        h.SetUvPerCnt1(1953);
        h.SetUvPerCnt2(1953);
        const FrameMeasurements m = MeasureFrame(a, b, h);
        ASSERT_TRUE(m.phase.degrees);
        ASSERT_TRUE(m.phase.delaySeconds);
        // Compared round the circle, as an opposite signal may measure just above -180 instead of
        // 180.
        EXPECT_LE(AngleApart(*m.phase.degrees, c.shiftDegrees), 1.0) << *m.phase.degrees;
        EXPECT_GT(*m.phase.degrees, -180.0);
        EXPECT_LE(*m.phase.degrees, 180.0);
        // The delay is the same figure in time (B lags by the delay), through
        // the period both channels measured, and within 1 degree's time of
        // the true one.
        const double measuredPeriod =
            0.5 * (*m.channel[0].periodSeconds + *m.channel[1].periodSeconds);
        // A leading B gives a negative delay: at 45 degrees and a period of 4.096 ms it is -0.512
        // ms.
        EXPECT_NEAR(*m.phase.delaySeconds, -*m.phase.degrees / 360.0 * measuredPeriod, 1e-12);
        const double periodSeconds = c.period * 10e-6;
        const double trueDelay =
            std::remainder(-c.shiftDegrees / 360.0 * periodSeconds, periodSeconds);
        // Wrapped by a period for the same reason as the angle: half a period early and half a
        // period late are the same shift.
        EXPECT_LE(std::fabs(std::remainder(*m.phase.delaySeconds - trueDelay, periodSeconds)),
                  periodSeconds / 360.0);
    }
}

TEST(Measurements, PhaseIsEmptyWithoutOneCommonFrequency) {
    struct Case {
        const char* name;
        std::vector<std::int16_t> a;
        std::vector<std::int16_t> b;
    };
    const Case cases[] = {
        {"frequencies 2 % apart", Sine(4096, 400.0, 1000.0, 0.0, 0),
         Sine(4096, 408.0, 1000.0, 0.0, 0)},
        {"B flat", Sine(4096, 400.0, 1000.0, 0.0, 0), std::vector<std::int16_t>(4096, 100)},
        {"A less than a period", Sine(1000, 1500.0, 1000.0, 0.0, 0),
         Sine(1000, 1500.0, 1000.0, 0.0, 0)},
        {"B empty", Sine(4096, 400.0, 1000.0, 0.0, 0), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameHeader h = MakeFrameHeader(4096, 10);
        const FrameMeasurements m = MeasureFrame(c.a, c.b, h);
        EXPECT_FALSE(m.phase.degrees);
        EXPECT_FALSE(m.phase.delaySeconds);
        // The literals are split before each B because B is a hex digit and would otherwise be
        // read as part of the escape.
        EXPECT_EQ(PhaseLine(m.phase),
                  "Phase A\xE2\x86\x92"
                  "B \xE2\x80\x94  Delay A\xE2\x86\x92"
                  "B \xE2\x80\x94");
    }
    // Within 1 % the two count as one frequency.
    const FrameMeasurements near =
        MeasureFrame(Sine(4096, 400.0, 1000.0, 0.0, 0), Sine(4096, 402.0, 1000.0, 0.0, 0),
                     MakeFrameHeader(4096, 10));
    // 402 against 400 samples is a difference of 0.5 %.
    EXPECT_TRUE(near.phase.degrees);
}

TEST(Measurements, PhaseLineShowsDegreesAndDelay) {
    ChannelPhase p;
    p.degrees = -45.04;
    p.delaySeconds = 125e-6;
    EXPECT_EQ(PhaseLine(p),
              "Phase A\xE2\x86\x92"
              "B -45.0\xC2\xB0  Delay A\xE2\x86\x92"
              "B 125.0us");
    p.degrees = -0.04;  // rounds to zero, shown without a sign
    p.delaySeconds = 1e-9;
    // The first 18 bytes end just after the degree sign and a space, since the arrow takes three
    // bytes and the degree sign two. The delay is not compared here.
    EXPECT_EQ(PhaseLine(p).substr(0, 18),
              "Phase A\xE2\x86\x92"
              "B 0.0\xC2\xB0 ");
}

}  // namespace
}  // namespace Varnel
