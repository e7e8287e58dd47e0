/*
 * Checks how a sweep is planned before anything is sent. PlanSweep turns a request into a list of
 * frequencies, or into an error and an empty list, while ChooseSweep and ChooseRange pick the
 * board's settings for a frequency and a peak voltage. The requests are filled by position: start,
 * end, points per decade, total points (0 leaves the count to the density), amplitude and
 * reference channel.
 */
#include "response/SweepPlan.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Varnel {
namespace {

TEST(SweepPlan, TenPerDecadeFrom20HzTo20kHzIs31LogSpacedPoints) {
    const SweepPlan plan = PlanSweep(SweepRequest{20, 20000, 10, 0, 100, 0});
    ASSERT_TRUE(plan.Ok()) << plan.error;
    ASSERT_EQ(plan.frequenciesHz.size(), 31u);
    EXPECT_DOUBLE_EQ(plan.frequenciesHz.front(), 20.0);
    EXPECT_DOUBLE_EQ(plan.frequenciesHz.back(), 20000.0);
    for (std::size_t i = 0; i < plan.frequenciesHz.size(); ++i) {
        // Ten steps make a decade, so i = 10 gives 200 Hz. The tolerance is half a millihertz, the
        // most that rounding to whole millihertz can move a point.
        const double expected = 20.0 * std::pow(10.0, i / 10.0);
        EXPECT_NEAR(plan.frequenciesHz[i], expected, 0.0005) << i;
        // What the generator command carries: whole millihertz.
        EXPECT_DOUBLE_EQ(plan.frequenciesHz[i] * 1000, std::round(plan.frequenciesHz[i] * 1000));
    }
}

TEST(SweepPlan, PointCountsFromADecadeShareOrATotal) {
    struct Case {
        SweepRequest request;
        std::size_t points;
    };
    // Steps are rounded up: 1 Hz to 40 kHz is 4.6 decades, at 3 a decade 13.8, so 14 steps and 15
    // points. In the last row the total of 5 overrides the density.
    const Case cases[] = {
        {{100, 1000, 1, 0, 100, 0}, 2},
        {{100, 1000, 5, 0, 100, 0}, 6},
        // 1.5 decades at 4 a decade: 6 steps, no step wider than asked.
        {{100, 3162.27, 4, 0, 100, 0}, 7},
        {{1, 40000, 3, 0, 150, 1}, 15},
        {{50, 60, 10, 0, 1, 0}, 2},
        {{10, 10000, 10, 5, 100, 0}, 5},
    };
    for (const Case& c : cases) {
        const SweepPlan plan = PlanSweep(c.request);
        ASSERT_TRUE(plan.Ok()) << plan.error;
        EXPECT_EQ(plan.frequenciesHz.size(), c.points) << c.request.fromHz << " " << c.request.toHz;
        // The end must be hit exactly, even where the steps were narrowed to fit.
        EXPECT_DOUBLE_EQ(plan.frequenciesHz.back(), c.request.toHz);
    }
}

TEST(SweepPlan, RefusesWhatCannotBeSweptWithTheReason) {
    struct Case {
        SweepRequest request;
        const char* reason;
    };
    // NAN gets its own row because every ordering comparison with it is false, so it can slip
    // through plain range checks. At 500 a decade the 4.6 decades would need about 2300 points.
    const Case cases[] = {
        {{1000, 1000, 10, 0, 100, 0}, "must start below where it ends"},
        {{2000, 1000, 10, 0, 100, 0}, "must start below where it ends"},
        {{0.5, 1000, 10, 0, 100, 0}, "1 Hz to 40 kHz"},
        {{100, 50000, 10, 0, 100, 0}, "1 Hz to 40 kHz"},
        {{NAN, 1000, 10, 0, 100, 0}, "numbers"},
        {{100, 1000, 0, 0, 100, 0}, "at least 1 point per decade"},
        {{100, 1000, -3, 0, 100, 0}, "at least 1 point per decade"},
        {{100, 1000, 10, 1, 100, 0}, "at least 2 points"},
        {{1, 40000, 500, 0, 100, 0}, "at most 1000 points"},
        {{100, 1000, 10, 0, 0, 0}, "amplitude"},
        {{100, 1000, 10, 0, 151, 0}, "amplitude"},
        {{100, 1000, 10, 0, 100, 2}, "reference"},
    };
    for (const Case& c : cases) {
        const SweepPlan plan = PlanSweep(c.request);
        EXPECT_FALSE(plan.Ok());
        EXPECT_TRUE(plan.frequenciesHz.empty());
        EXPECT_NE(plan.error.find(c.reason), std::string::npos) << plan.error;
    }
}

TEST(SweepPlan, TheSmallestFrameThatHoldsTwoPeriods) {
    // Frames of 10 divisions: 0.625, 2.5, 10, 40 and 160 ms, counted at 80 %.
    const std::pair<double, int> cases[] = {{40000, 1}, {4000, 1}, {3999, 2}, {1000, 2},
                                            {999, 3},   {250, 3},  {249, 4},  {62.5, 4},
                                            {62, 5},    {20, 5},   {1, 5}};
    // At 4000 Hz two periods take 0.5 ms, just 80 % of 0.625 ms; 3999 Hz needs the next sweep. At
    // 1 Hz no frame is long enough, and the slowest is taken.
    for (const auto& [hz, sweep] : cases) EXPECT_EQ(ChooseSweep(hz), sweep) << hz;
}

TEST(SweepPlan, TheMostSensitiveRangeThatHoldsThePeak) {
    // Full scale is 5 divisions; a range is used up to 75 % of it.
    const std::pair<double, int> cases[] = {{0.0, 7},  {0.75, 7}, {0.76, 6}, {1.5, 6}, {1.51, 5},
                                            {3.0, 5},  {3.1, 4},  {6.0, 4},  {9.0, 3}, {12.0, 2},
                                            {15.0, 1}, {15.1, 0}, {100.0, 0}};
    // Range 7 ends at 0.75 V, so 0.76 V moves to range 6. Beyond the largest range the answer
    // stays 0.
    for (const auto& [volts, range] : cases) EXPECT_EQ(ChooseRange(volts), range) << volts;
}

}  // namespace
}  // namespace Varnel
