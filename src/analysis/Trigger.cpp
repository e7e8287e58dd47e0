#include "analysis/Trigger.h"

#include <charconv>
#include <cmath>

namespace Varnel {

namespace {

// Interpolated position where the step from sample j to j + 1 reaches `level`.
double Passage(const std::int16_t* s, std::size_t j, double level) {
    const double a = s[j];
    const double b = s[j + 1];
    if (a == b) return static_cast<double>(j);
    return static_cast<double>(j) + (level - a) / (b - a);
}

}  // namespace

std::string TriggerLevelText(int levelCounts, float millivoltsPerDivision) {
    const double volts = levelCounts * (millivoltsPerDivision * 10.0 / 4096.0) / 1000.0;
    char text[32];
    // to_chars: a full stop whatever the locale.
    const auto end = std::to_chars(text, text + sizeof text, volts, std::chars_format::fixed, 2);
    return "Trig " + std::string(text, end.ptr) + " V";
}

double TriggerSample(int positionSlider, std::size_t count) {
    return static_cast<double>(positionSlider) * static_cast<double>(count) / 4096.0;
}

TriggerDecision DecideTrigger(const std::int16_t* samples, std::size_t count,
                              const TriggerSettings& settings) {
    TriggerDecision out;
    if (count < 2) return out;
    const double target = TriggerSample(settings.positionSlider, count);

    // A falling edge is a rising edge of the negated signal: flip the sign of
    // the samples' comparisons rather than copying them.
    const bool rising = settings.polarity == 0;
    const double half = kTriggerHysteresisCounts / 2.0;
    const double level = settings.levelCounts;
    // Samples are whole counts: compare against whole thresholds.
    const int low = static_cast<int>(std::floor(level - half));  // at or below: armed (rising)
    const int high = static_cast<int>(std::ceil(level + half));  // at or above: fired (rising)

    // armed: the signal has been beyond the band's starting edge since the
    // last edge; `start` is where it last left that edge.
    bool armed = false;
    double start = 0.0;
    double best = 0.0;
    bool have = false;
    for (std::size_t i = 0; i + 1 < count; ++i) {
        const int a = samples[i];
        const int b = samples[i + 1];
        if (rising) {
            if (a <= low) armed = true;
            if (!armed) continue;
            if (a <= low && b > low) start = Passage(samples, i, low);
            if (b >= high) {
                const double crossing = 0.5 * (start + Passage(samples, i, high));
                if (!have || std::fabs(crossing - target) < std::fabs(best - target))
                    best = crossing;
                have = true;
                armed = false;
            }
        } else {
            if (a >= high) armed = true;
            if (!armed) continue;
            if (a >= high && b < high) start = Passage(samples, i, high);
            if (b <= low) {
                const double crossing = 0.5 * (start + Passage(samples, i, low));
                if (!have || std::fabs(crossing - target) < std::fabs(best - target))
                    best = crossing;
                have = true;
                armed = false;
            }
        }
        // Past the marker by more than the tolerance, later edges only get
        // farther away.
        if (have && best > target + kTriggerToleranceSamples) break;
    }
    if (have) {
        out.crossing = best;
        out.triggered = std::fabs(best - target) <= kTriggerToleranceSamples;
    }
    return out;
}

}  // namespace Varnel
