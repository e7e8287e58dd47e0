// The spectrum readout's peak against the signal it was made of: the tone's
// frequency and RMS level by formula, whatever DC offset rides under it,
// between bins, over the whole of a long frame.
#include "analysis/SpectrumPeak.h"

#include <gtest/gtest.h>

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
