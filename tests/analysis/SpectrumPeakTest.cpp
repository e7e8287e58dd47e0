// The spectrum readout's peak against the signal it was made of: the tone's
// frequency and RMS level by formula, whatever DC offset rides under it,
// between bins, over the whole of a long frame.
#include "analysis/SpectrumPeak.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace Varnel {
namespace {

constexpr double kPi = 3.14159265358979323846;

struct Tone {
    const char* name;
    std::size_t points;
    double sampleSeconds;
    double hz;
    double amplitudeCounts;
    double offsetCounts;
};

std::vector<std::int16_t> Samples(const Tone& t) {
    std::vector<std::int16_t> s(t.points);
    for (std::size_t j = 0; j < t.points; ++j) {
        s[j] = static_cast<std::int16_t>(
            std::lround(t.offsetCounts +
                        t.amplitudeCounts * std::sin(2 * kPi * t.hz * j * t.sampleSeconds + 1.0)));
    }
    return s;
}

TEST(SpectrumPeak, TheToneIsFoundAndMeasuredWhateverItsOffset) {
    const Tone tones[] = {
        // A large offset under a small slow tone: the DC skirt is larger than
        // the tone in the frame's first bins.
        {"offset 20x the tone", 4096, 1e-6, 1000.0 * 3.3, 100.0, 2000.0},
        {"tone three bins up, offset", 4096, 1e-4, 3.4 / (4096 * 1e-4), 500.0, -1500.0},
        {"between bins", 4096, 4e-6, 10371.0, 1500.0, 0.0},
        {"half a bin off", 2048, 1e-5, 100.5 / (2048 * 1e-5), 800.0, 100.0},
        {"a frame not a power of two", 5000, 2e-6, 12345.0, 1200.0, 300.0},
        // 32768 points: the 4096 the display transforms would see 1/8 of the
        // frame and a bin eight times as wide.
        {"the whole of a long frame", 32768, 125e-9, 23000.0, 1000.0, 0.0},
    };
    const double voltsPerCount = 2.5e-3;
    for (const Tone& t : tones) {
        SCOPED_TRACE(t.name);
        const std::vector<std::int16_t> s = Samples(t);
        const std::optional<SpectrumPeak> peak =
            FrameSpectrumPeak(s.data(), s.size(), t.sampleSeconds, voltsPerCount);
        ASSERT_TRUE(peak);
        const double binHz = 1.0 / (t.points * t.sampleSeconds);
        EXPECT_NEAR(peak->frequencyHz, t.hz, 0.02 * binHz);
        const double rmsDbV = 20.0 * std::log10(t.amplitudeCounts * voltsPerCount / std::sqrt(2.0));
        EXPECT_NEAR(peak->levelDbV, rmsDbV, 0.1);
    }
}

// Every kind of frame length the transform is padded from: the shortest it
// takes, odd lengths (a last sample without a partner), just below and above
// a power of two, the longest, and one longer (only its first 32768 samples
// count). The tone sits between bins in the middle of the band, or low, just
// above DC's lobe, or high, towards half the sample rate.
TEST(SpectrumPeak, EveryFrameLengthGivesTheTone) {
    struct Case {
        std::size_t points;
        double bins;  // the tone's frequency in the frame's bins
    };
    const Case cases[] = {
        {16, 4.3},    {17, 5.7},        {31, 9.45},        {100, 31.2},
        {1000, 6.6},  {1000, 480.3},    {2047, 777.77},    {2049, 1001.5},
        {4095, 8.25}, {4097, 2011.1},   {12345, 61.5},     {16384, 8000.4},
        {32767, 3.9}, {32768, 12345.6}, {32768, 16300.25}, {40000, 9876.5},
    };
    const double sampleSeconds = 1e-6;
    const double voltsPerCount = 1e-3;
    const double amplitude = 3000.0;
    for (const Case& c : cases) {
        const std::size_t counted = std::min<std::size_t>(c.points, kPeakTransformPoints);
        const double hz = c.bins / (counted * sampleSeconds);
        SCOPED_TRACE(testing::Message() << c.points << " points, tone at bin " << c.bins);
        const std::vector<std::int16_t> s =
            Samples({"", c.points, sampleSeconds, hz, amplitude, -250.0});
        const std::optional<SpectrumPeak> peak =
            FrameSpectrumPeak(s.data(), s.size(), sampleSeconds, voltsPerCount);
        ASSERT_TRUE(peak);
        EXPECT_NEAR(peak->bin, c.bins, 0.02);
        EXPECT_NEAR(peak->frequencyHz, hz, 0.02 / (counted * sampleSeconds));
        const double rmsDbV = 20.0 * std::log10(amplitude * voltsPerCount / std::sqrt(2.0));
        EXPECT_NEAR(peak->levelDbV, rmsDbV, 0.1);
    }
}

// DC alone, or a step too slow to be a tone, names no component at the
// bottom of the spectrum: the search starts above DC's main lobe.
TEST(SpectrumPeak, DcIsNeverThePeak) {
    std::vector<std::int16_t> flat(4096, 1234);
    EXPECT_FALSE(FrameSpectrumPeak(flat.data(), flat.size(), 1e-6, 1e-3));
    std::vector<std::int16_t> offsetTone = Samples({"", 4096, 1e-6, 50000.0, 10.0, 2000.0});
    const auto peak = FrameSpectrumPeak(offsetTone.data(), offsetTone.size(), 1e-6, 1e-3);
    ASSERT_TRUE(peak);
    EXPECT_GT(peak->bin, 2.0);
    EXPECT_NEAR(peak->frequencyHz, 50000.0, 10.0);
}

}  // namespace
}  // namespace Varnel
