#include "analysis/Trigger.h"
#include "text/Translate.h"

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
    return Fill(Tr("Trig %s V"), {std::string(text, end.ptr)});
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
    // last edge; `start` is where it last left that edge. A frame whose first
    // sample is already on the starting side of the level counts as armed
    // (the board keeps little before the marker when it sits at the left
    // edge); its first edge is then timed at its passage of the level itself,
    // the band's starting edge being before the frame.
    const int first = samples[0];
    bool armed = rising ? first < level : first > level;
    bool fromStart = armed && (rising ? first > low : first < high);
    double start = 0.0;
    double levelPass = 0.0;
    double best = 0.0;
    bool have = false;
    auto take = [&](double crossing) {
        if (!have || std::fabs(crossing - target) < std::fabs(best - target)) best = crossing;
        have = true;
        armed = false;
        fromStart = false;
    };
    for (std::size_t i = 0; i + 1 < count; ++i) {
        const int a = samples[i];
        const int b = samples[i + 1];
        if (rising) {
            if (a <= low) {
                armed = true;
                fromStart = false;
            }
            if (!armed) continue;
            if (a <= low && b > low) start = Passage(samples, i, low);
            if (a < level && b >= level) levelPass = Passage(samples, i, level);
            if (b >= high) take(fromStart ? levelPass : 0.5 * (start + Passage(samples, i, high)));
        } else {
            if (a >= high) {
                armed = true;
                fromStart = false;
            }
            if (!armed) continue;
            if (a >= high && b < high) start = Passage(samples, i, high);
            if (a > level && b <= level) levelPass = Passage(samples, i, level);
            if (b <= low) take(fromStart ? levelPass : 0.5 * (start + Passage(samples, i, low)));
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
