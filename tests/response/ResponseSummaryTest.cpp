/*
 * Checks the peak and the -3 dB corners that Summarize finds against filters whose corners are
 * known by formula. Measured evaluates a complex transfer function at the frequencies PlanSweep
 * chooses and makes noise-free points of it; Summarize reduces these to figures and SummaryLines
 * puts them into words. As corners generally fall between sweep points, the tolerances have to
 * allow for interpolation.
 */
#include "response/ResponseSummary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>

#include "response/SweepPlan.h"

namespace Varnel {
namespace {

constexpr double kPi = 3.14159265358979323846;
using Response = std::function<std::complex<double>(double)>;

// The points a perfect measurement of H would give at the plan's frequencies.
std::vector<ResponsePoint> Measured(const Response& h, double from, double to, int perDecade) {
    std::vector<ResponsePoint> points;
    for (const double f : PlanSweep(SweepRequest{from, to, perDecade, 0, 100, 0}).frequenciesHz) {
        ResponsePoint p;
        p.frequencyHz = f;
        p.valid = true;
        // The magnitude at a first-order corner is 1 / sqrt(2), or -3.01 dB. The phases of the
        // filters below stay within 90 degrees of zero, so they need no unwrapping.
        p.gainDb = 20.0 * std::log10(std::abs(h(f)));
        p.phaseDeg = std::arg(h(f)) * 180.0 / kPi;
        points.push_back(p);
    }
    return points;
}

// At f = fc this is 1 / (1 + j), whose phase is -45 degrees.
std::complex<double> LowPass(double f, double fc) {
    return 1.0 / std::complex<double>(1.0, f / fc);
}
// The mirror image of LowPass: at fc the phase is +45 degrees, and the gain falls towards low
// frequencies.
std::complex<double> HighPass(double f, double fc) {
    const std::complex<double> jx(0.0, f / fc);
    return jx / (1.0 + jx);
}
// At f0 the jx * jx term is -1 and cancels the 1, leaving exactly 1: 0 dB and no phase shift. A
// larger q narrows the band.
std::complex<double> BandPass(double f, double f0, double q) {
    const std::complex<double> jx(0.0, f / f0);
    return (jx / q) / (1.0 + jx / q + jx * jx);
}

TEST(ResponseSummary, CornersOfFirstOrderFiltersWithinOnePercent) {
    // Below the input's level, from 50 Hz to 10 kHz on a 20 Hz to 20 kHz
    // sweep; below the peak wherever the sweep reaches a decade past the
    // corner into the pass band.
    const std::pair<double, CornerReference> cases[] = {
        {50, CornerReference::Input},   {180, CornerReference::Input},
        {1000, CornerReference::Input}, {10000, CornerReference::Input},
        {200, CornerReference::Peak},   {1000, CornerReference::Peak},
        {2000, CornerReference::Peak}};
    // The 50 Hz corner is tried only against the input: a low-pass at 50 Hz is already 0.64 dB
    // down at 20 Hz, so the measured peak would be too low a reference. With a 200 Hz corner that
    // loss is only 0.04 dB.
    for (const auto& [corner, reference] : cases) {
        const double fc = corner;  // a lambda cannot capture a structured binding in C++17
        const ResponseSummary low =
            Summarize(Measured([&](double f) { return LowPass(f, fc); }, 20, 20000, 10), reference);
        ASSERT_TRUE(low.upperCornerHz) << fc;
        // The gain never drops 3 dB towards the low end of the sweep, so this corner stays empty.
        EXPECT_FALSE(low.lowerCornerHz);
        EXPECT_NEAR(*low.upperCornerHz / fc, 1.0, 0.01) << fc;
        EXPECT_NEAR(*low.upperCornerPhaseDeg, -45.0, 1.5) << fc;

        const ResponseSummary high = Summarize(
            Measured([&](double f) { return HighPass(f, fc); }, 20, 20000, 10), reference);
        ASSERT_TRUE(high.lowerCornerHz) << fc;
        EXPECT_FALSE(high.upperCornerHz);
        EXPECT_NEAR(*high.lowerCornerHz / fc, 1.0, 0.01) << fc;
        EXPECT_NEAR(*high.lowerCornerPhaseDeg, 45.0, 1.5) << fc;
    }
}

TEST(ResponseSummary, BandPassHasBothCornersAroundItsPeak) {
    // Q = 2 at 1 kHz: corners at f0 (sqrt(1 + 1/(4Q^2)) -+ 1/(2Q)).
    const double f0 = 1000, q = 2;
    const ResponseSummary s =
        Summarize(Measured([&](double f) { return BandPass(f, f0, q); }, 20, 20000, 20));
    // With q = 2 the root is sqrt(1.0625) = 1.0308 and 1 / (2q) is 0.25, so the corners lie at
    // about 781 Hz and 1281 Hz.
    const double root = std::sqrt(1.0 + 1.0 / (4 * q * q));
    ASSERT_TRUE(s.lowerCornerHz && s.upperCornerHz);
    EXPECT_NEAR(*s.lowerCornerHz, f0 * (root - 1 / (2 * q)), 0.02 * f0 * (root - 1 / (2 * q)));
    EXPECT_NEAR(*s.upperCornerHz, f0 * (root + 1 / (2 * q)), 0.02 * f0 * (root + 1 / (2 * q)));
    EXPECT_NEAR(*s.lowerCornerPhaseDeg, 45.0, 3.0);
    EXPECT_NEAR(*s.upperCornerPhaseDeg, -45.0, 3.0);
    // The peak need not fall on a sweep point. Half a step at 20 points per decade is a factor of
    // 10^(1/40) = 1.059, hence 6 %.
    EXPECT_NEAR(s.peakHz, f0, 0.06 * f0);
}

TEST(ResponseSummary, InvalidPointsAreLeftOutAndNoneGiveNoFigures) {
    std::vector<ResponsePoint> points =
        Measured([](double f) { return LowPass(f, 1000); }, 20, 20000, 10);
    // A wild invalid point at the corner must not move it.
    for (ResponsePoint& p : points) {
        if (std::fabs(p.frequencyHz - 1000) < 1) {
            p.valid = false;
            p.gainDb = 40;
            p.reason = "channel 2 clipped";
        }
    }
    const ResponseSummary s = Summarize(points);
    ASSERT_TRUE(s.upperCornerHz);
    EXPECT_NEAR(*s.upperCornerHz / 1000, 1.0, 0.02);
    EXPECT_NEAR(*s.peakGainDb, 0.0, 0.1);

    // With every point invalid there is no peak to measure from, so the gain is empty and a single
    // line remains.
    for (ResponsePoint& p : points) p.valid = false;
    const ResponseSummary none = Summarize(points);
    EXPECT_FALSE(none.peakGainDb);
    EXPECT_EQ(SummaryLines(none), std::vector<std::string>{"No valid points"});
}

TEST(ResponseSummary, LinesSayWhatTheCornerIsRelativeTo) {
    const ResponseSummary s =
        Summarize(Measured([](double f) { return LowPass(f, 1000); }, 20, 20000, 10));
    const std::vector<std::string> lines = SummaryLines(s);
    // Must hold before the lines are indexed below.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(SummaryLines(Summarize({}, CornerReference::Input)).size(), 1u);
    EXPECT_EQ(
        SummaryLines(Summarize(Measured([](double f) { return LowPass(f, 1000); }, 20, 20000, 10),
                               CornerReference::Input))
            .back(),
        "(-3 dB below the input)");
    // rfind with position 0 can match only at the start, so this tests a prefix and leaves the
    // rest of the line open.
    EXPECT_EQ(lines[0].rfind("Peak 0.00 dB at 20 Hz", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1], "Lower -3 dB: not in the sweep");
    // A gain of exactly -3 dB lies just under the corner, at sqrt(10^0.3 - 1) = 0.998 of it, so
    // the text begins with 99 and not with 1 kHz.
    EXPECT_EQ(lines[2].rfind("Upper -3 dB at 99", 0), 0u) << lines[2];
    EXPECT_EQ(lines[3], "(-3 dB below the peak)");
    EXPECT_EQ(FormatHz(1234.5), "1.234 kHz");
    EXPECT_EQ(FormatHz(56.7), "56.7 Hz");
}

}  // namespace
}  // namespace Varnel
