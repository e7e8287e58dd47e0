#include "analysis/Trigger.h"
#include "text/Translate.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace Varnel {

namespace {

struct Edges {
    bool have = false;
    double best = 0.0;  // the edge nearest the target so far
};

// The scan for rising edges, of the samples as they are (sign +1) or negated
// (sign -1: a falling edge is a rising edge of the negated signal, with the
// band's edges swapped and negated). The passages are only worked out when an
// edge fires: the noise around a level crosses it every few samples.
template <int Sign>
Edges ScanRising(const std::int16_t* s, std::size_t count, int low, int high, int level,
                 double target) {
    auto at = [s](std::size_t j) { return Sign * static_cast<int>(s[j]); };
    // Interpolated position where the step from sample j to j + 1 reaches `t`.
    auto passage = [&](std::size_t j, int t) {
        const int a = at(j);
        const int b = at(j + 1);
        if (a == b) return static_cast<double>(j);
        return static_cast<double>(j) + static_cast<double>(t - a) / (b - a);
    };
    // Where the parabola fitted to samples `from` to `to` (least squares)
    // reaches `t`: on a small signal, the band is a good part of the swing,
    // bent like the signal, and the converter's noise moves each single
    // passage by samples, while the curve through all of the band's samples
    // barely moves. On a step of one sample, the passage of `t` itself. Each
    // edge's samples are its own, so the fits cost one more look at each
    // sample at most.
    auto fit = [&](std::size_t from, std::size_t to, int t) {
        const double middle = 0.5 * static_cast<double>(from + to);
        const double halfWidth = std::max(1.0, 0.5 * static_cast<double>(to - from));
        const double fallback = 0.5 * (passage(from, low) + passage(to - 1, high));
        if (to - from < 3) return fallback;
        // u in -1..1 across the window keeps the sums' sizes alike.
        double s0 = 0, s1 = 0, s2 = 0, s3 = 0, s4 = 0, x0 = 0, x1 = 0, x2 = 0;
        for (std::size_t j = from; j <= to; ++j) {
            const double u = (static_cast<double>(j) - middle) / halfWidth;
            const double x = at(j) - t;
            const double uu = u * u;
            s0 += 1;
            s1 += u;
            s2 += uu;
            s3 += uu * u;
            s4 += uu * uu;
            x0 += x;
            x1 += u * x;
            x2 += uu * x;
        }
        // x - t = c + b u + a u^2: the normal equations by Cramer's rule.
        auto det = [](double a11, double a12, double a13, double a21, double a22, double a23,
                      double a31, double a32, double a33) {
            return a11 * (a22 * a33 - a23 * a32) - a12 * (a21 * a33 - a23 * a31) +
                   a13 * (a21 * a32 - a22 * a31);
        };
        const double d = det(s0, s1, s2, s1, s2, s3, s2, s3, s4);
        if (!(std::fabs(d) > 1e-12)) return fallback;
        const double c = det(x0, s1, s2, x1, s2, s3, x2, s3, s4) / d;
        const double b = det(s0, x0, s2, s1, x1, s3, s2, x2, s4) / d;
        const double a = det(s0, s1, x0, s1, s2, x1, s2, s3, x2) / d;
        // The rising root inside the window; none (noise larger than the
        // swing) leaves the middle of the band's two passages.
        // The root where the curve rises (2 a u + b > 0), in the form that
        // stays exact as the curve straightens (a -> 0).
        const double disc = b * b - 4 * a * c;
        if (disc < 0) return fallback;
        const double denominator = b + std::sqrt(disc);
        if (!(denominator > 0)) return fallback;
        const double u = -2 * c / denominator;
        if (!(u >= -1.0 && u <= 1.0) || !(2 * a * u + b > 0)) return fallback;
        return middle + u * halfWidth;
    };
    Edges out;
    // armed: the signal has been beyond the band's starting edge since the
    // last edge; `start` is the step where it last left that edge. A frame
    // whose first sample is already on the starting side of the level counts
    // as armed (the board keeps little before the marker when it sits at the
    // left edge); its first edge is then timed at its passage of the level
    // itself, the band's starting edge being before the frame.
    const int first = at(0);
    bool armed = first < level;
    bool fromStart = armed && first > low;
    std::size_t start = 0;
    std::size_t levelStep = 0;
    for (std::size_t i = 0; i + 1 < count; ++i) {
        const int a = at(i);
        const int b = at(i + 1);
        if (a <= low) {
            armed = true;
            fromStart = false;
            if (b > low) start = i;
        }
        if (!armed) continue;
        // Noise makes this a coin toss at every sample: no branch for it.
        levelStep = (int{a < level} & int{b >= level}) ? i : levelStep;
        if (b < high) continue;
        const double crossing = fromStart ? passage(levelStep, level) : fit(start, i + 1, level);
        if (!out.have || std::fabs(crossing - target) < std::fabs(out.best - target))
            out.best = crossing;
        out.have = true;
        armed = false;
        fromStart = false;
        // Past the marker by more than the tolerance, later edges only get
        // farther away.
        if (crossing > target + kTriggerToleranceSamples) break;
    }
    return out;
}

}  // namespace

double TriggerHysteresis(int peakToPeak) {
    const double quarter = std::max(0, peakToPeak) / 4.0;
    return std::max<double>(kTriggerHysteresisFloorCounts,
                            std::min<double>(kTriggerHysteresisCounts, quarter));
}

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

    // Plain loop over whole counts: the compiler turns it into vector code.
    int lowest = samples[0];
    int highest = samples[0];
    for (std::size_t i = 1; i < count; ++i) {
        const int v = samples[i];
        lowest = v < lowest ? v : lowest;
        highest = v > highest ? v : highest;
    }
    const double half = TriggerHysteresis(highest - lowest) / 2.0;
    const double level = settings.levelCounts;
    // Samples are whole counts: compare against whole thresholds.
    const int low = static_cast<int>(std::floor(level - half));  // at or below: armed (rising)
    const int high = static_cast<int>(std::ceil(level + half));  // at or above: fired (rising)
    // A signal that never reaches the band's far edge has no edge at all:
    // a flat line or noise alone is settled by its extremes.
    if (settings.polarity == 0 ? highest < high : lowest > low) return out;
    const Edges edges =
        settings.polarity == 0
            ? ScanRising<1>(samples, count, low, high, settings.levelCounts, target)
            : ScanRising<-1>(samples, count, -high, -low, -settings.levelCounts, target);
    if (edges.have) {
        out.crossing = edges.best;
        out.triggered = std::fabs(edges.best - target) <= kTriggerToleranceSamples;
    }
    return out;
}

}  // namespace Varnel
