#include "analysis/ToneFit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace Varnel {
namespace {

constexpr double kPi = 3.14159265358979323846;

struct FitCase {
    const char* name;
    double amplitude;
    double phaseDeg;
    double offset;
    double noisePeak;  // uniform, counts
    double second;     // harmonics' amplitudes, counts
    double third;
    double frameSeconds;
    double hz;
    double dt;
    double amplitudeTolerance;  // relative
    double phaseToleranceDeg;
};

// Counts as a 12-bit converter would give them: rounded, with noise.
std::vector<std::int16_t> Samples(const FitCase& c, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> noise(-c.noisePeak, c.noisePeak);
    const std::size_t n = static_cast<std::size_t>(std::llround(c.frameSeconds / c.dt));
    std::vector<std::int16_t> out(n);
    const double phase = c.phaseDeg * kPi / 180.0;
    for (std::size_t k = 0; k < n; ++k) {
        const double w = 2.0 * kPi * c.hz * static_cast<double>(k) * c.dt;
        const double v = c.offset + c.amplitude * std::sin(w + phase) +
                         c.second * std::sin(2.0 * w + 0.3) + c.third * std::cos(3.0 * w) +
                         (c.noisePeak > 0.0 ? noise(random) : 0.0);
        out[k] = static_cast<std::int16_t>(std::lround(v));
    }
    return out;
}

class ToneFitTable : public ::testing::TestWithParam<FitCase> {};

TEST_P(ToneFitTable, FindsTheComponentAtTheGivenFrequency) {
    const FitCase& c = GetParam();
    const std::vector<std::int16_t> x = Samples(c, 7);
    const auto fit = FitTone(x.data(), x.size(), c.dt, c.hz);
    ASSERT_TRUE(fit.has_value());
    EXPECT_NEAR(fit->amplitude, c.amplitude, c.amplitude * c.amplitudeTolerance);
    EXPECT_NEAR(WrapDegrees(fit->phaseRad * 180.0 / kPi - c.phaseDeg), 0.0, c.phaseToleranceDeg);
    EXPECT_NEAR(fit->offset, c.offset, 1.0);
    EXPECT_GE(fit->periods, 1.0);
    EXPECT_LE(fit->samplesUsed, x.size());
}

INSTANTIATE_TEST_SUITE_P(
    Signals, ToneFitTable,
    ::testing::Values(
        // Rounding to counts alone.
        FitCase{"clean", 1000, 30, 0, 0, 0, 0, 0.04096, 1000, 10e-6, 1e-4, 0.01},
        FitCase{"negative_phase_offset", 700, -135, 200, 0, 0, 0, 0.04096, 250, 10e-6, 1e-4, 0.01},
        FitCase{"phase_near_180", 500, 179.5, 0, 0, 0, 0, 0.01024, 1000, 5e-6, 1e-3, 0.05},
        // The board's noise on a small signal: 3 % of full scale.
        FitCase{"noise_small_signal", 60, 45, 0, 3, 0, 0, 0.04096, 1000, 10e-6, 0.01, 0.7},
        // Harmonics as large as a clipped or square-ish wave has.
        FitCase{"harmonics", 800, 10, 0, 0, 300, 250, 0.01024, 1000, 5e-6, 2e-3, 0.1},
        FitCase{"harmonics_and_noise", 400, -60, -100, 3, 150, 130, 0.16384, 20, 40e-6, 5e-3, 0.3},
        // Two and a bit periods, and a frame that ends mid-period.
        FitCase{"few_periods", 900, 90, 0, 3, 0, 0, 0.000512, 4100, 1e-6, 5e-3, 0.3},
        FitCase{"one_and_a_half_periods", 900, -20, 50, 0, 0, 0, 0.00375, 400, 5e-6, 2e-3, 0.1},
        // Eight samples per period, the least the sweep takes.
        FitCase{"eight_samples_per_period", 1000, 60, 0, 0, 0, 0, 0.00256, 25000, 5e-6, 2e-3, 0.2}),
    [](const ::testing::TestParamInfo<FitCase>& info) { return std::string(info.param.name); });

TEST(ToneFit, RefusesFramesThatHoldTooLittle) {
    const std::vector<std::int16_t> x(512, 0);
    // Less than one period: 512 us at 1 kHz.
    EXPECT_FALSE(FitTone(x.data(), x.size(), 1e-6, 1000.0));
    // Fewer than four samples per period: 1 MHz sampling at 300 kHz.
    EXPECT_FALSE(FitTone(x.data(), x.size(), 1e-6, 300000.0));
    EXPECT_FALSE(FitTone(x.data(), x.size(), 0.0, 1000.0));
    EXPECT_FALSE(FitTone(x.data(), x.size(), 1e-6, 0.0));
    EXPECT_FALSE(FitTone(x.data(), 0, 1e-6, 10000.0));
    // Exactly one period is enough.
    EXPECT_TRUE(FitTone(x.data(), 100, 1e-5, 1000.0));
}

TEST(ToneFit, ASilentChannelHasNoAmplitude) {
    FitCase quiet{"quiet", 0, 0, 0, 3, 0, 0, 0.04096, 1000, 10e-6, 0, 0};
    const std::vector<std::int16_t> x = Samples(quiet, 3);
    const auto fit = FitTone(x.data(), x.size(), 1e-5, 1000.0);
    ASSERT_TRUE(fit);
    EXPECT_LT(fit->amplitude, 0.5);
    EXPECT_GT(fit->residualRms, 1.0);  // the noise, left over
}

TEST(ToneFit, WrapsDegreesIntoTheHalfOpenCircle) {
    const std::pair<double, double> cases[] = {{0, 0},      {180, 180}, {-180, 180}, {190, -170},
                                               {-190, 170}, {540, 180}, {-721, -1}};
    for (const auto& [in, out] : cases) EXPECT_DOUBLE_EQ(WrapDegrees(in), out) << in;
}

}  // namespace
}  // namespace Varnel
