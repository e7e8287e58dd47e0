/*
 * Turns a sweep request into the frequencies to measure, and picks the time base and input range
 * that suit a signal. PlanSweep stops at the first check that fails, leaving its reason in the
 * plan and the frequency list empty. ChooseSweep and ChooseRange try the tightest setting first
 * and fall back to the widest, so they always return a usable code.
 */
#include "response/SweepPlan.h"

#include <cmath>
#include <cstdio>

namespace Varnel {
namespace {

// A board whose frame spans a little less than the ten divisions the
// selector promises still holds the periods the choice counts on.
constexpr double kFrameShare = 0.8;

std::string Hz(double hz) {
    char text[48];
    std::snprintf(text, sizeof text, "%g Hz", hz);
    return text;
}

double Millihertz(double hz) {
    return std::round(hz * 1000.0) / 1000.0;
}

}  // namespace

SweepPlan PlanSweep(const SweepRequest& r) {
    SweepPlan plan;
    // Must come before the range checks: NaN compares false with every bound and would pass them.
    if (!std::isfinite(r.fromHz) || !std::isfinite(r.toHz)) {
        plan.error = "the frequencies must be numbers";
        return plan;
    }
    if (r.fromHz < kSweepMinHz || r.fromHz > kSweepMaxHz || r.toHz < kSweepMinHz ||
        r.toHz > kSweepMaxHz) {
        plan.error = "the generator's range is 1 Hz to 40 kHz (from " + Hz(r.fromHz) + " to " +
                     Hz(r.toHz) + ")";
        return plan;
    }
    if (r.fromHz >= r.toHz) {
        plan.error = "the sweep must start below where it ends (from " + Hz(r.fromHz) + " to " +
                     Hz(r.toHz) + ")";
        return plan;
    }
    // The slider counts hundredths of a volt, so 1 to 150 is the 0.01 V to 1.5 V that the message
    // spells out.
    if (r.amplitudeSlider < kSweepMinAmplitudeSlider ||
        r.amplitudeSlider > kSweepMaxAmplitudeSlider) {
        plan.error = "the amplitude must be 0.01 V to 1.5 V";
        return plan;
    }
    if (r.reference != 0 && r.reference != 1) {
        plan.error = "the reference must be channel 1 or channel 2";
        return plan;
    }

    // 20 Hz to 20 kHz is 3 decades; at 10 per decade that makes 30 steps and 31 points.
    const double decades = std::log10(r.toHz / r.fromHz);
    long points = 0;
    if (r.totalPoints != 0) {
        // Catches negative counts too, and keeps points - 1 below from being zero.
        if (r.totalPoints < 2) {
            plan.error = "a sweep needs at least 2 points";
            return plan;
        }
        points = r.totalPoints;
    } else {
        if (r.perDecade <= 0) {
            plan.error = "a sweep needs at least 1 point per decade";
            return plan;
        }
        // Both ends, and steps no wider than a decade / perDecade. The small
        // allowance keeps 20 Hz to 20 kHz at exactly 3 decades.
        points = static_cast<long>(std::ceil(decades * r.perDecade - 1e-9)) + 1;
    }
    if (points > kSweepMaxPoints) {
        plan.error = "at most " + std::to_string(kSweepMaxPoints) + " points (asked for " +
                     std::to_string(points) + ")";
        return plan;
    }

    plan.frequenciesHz.reserve(static_cast<std::size_t>(points));
    for (long i = 0; i < points; ++i) {
        const double share = static_cast<double>(i) / static_cast<double>(points - 1);
        // The last point takes toHz itself, so rounding in pow cannot shift the end of the sweep.
        const double hz = i == points - 1 ? r.toHz : r.fromHz * std::pow(10.0, decades * share);
        plan.frequenciesHz.push_back(Millihertz(hz));
    }
    return plan;
}

int ChooseSweep(double hz) {
    for (int sweep = kFastestSweep; sweep <= kSlowestSweep; ++sweep) {
        // At 20 Hz two periods take 0.1 s, so a division must last at least 0.0125 s.
        const double frameSeconds = 10.0 * kSweepSecondsPerDivision[sweep] * kFrameShare;
        if (frameSeconds * hz >= kMinPeriodsPerFrame) return sweep;
    }
    return kSlowestSweep;
}

// Five divisions are half the screen's ten: 1 V for range 7, 24 V for range 0. The index is not
// checked, so the range must be 0 to 7.
double RangeFullScaleVolts(int range) {
    return 5.0 * kRangeVoltsPerDivision[static_cast<std::size_t>(range)];
}

int ChooseRange(double peakVolts) {
    // Higher codes are more sensitive, so counting down widens the range. A 1 V peak is over the
    // 0.75 V allowed on range 7 but within the 1.5 V of range 6.
    for (int range = kMostSensitiveRange; range > kLeastSensitiveRange; --range) {
        if (peakVolts <= kRangeHeadroom * RangeFullScaleVolts(range)) return range;
    }
    return kLeastSensitiveRange;
}

}  // namespace Varnel
