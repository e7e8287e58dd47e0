#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace Varnel {

// The band a signal must cross for an edge to count, centred on the level.
// At most about 2 % of the 4096 counts the plot spans, so a large signal's
// ripple makes no edge of its own; never more than a quarter of the sync
// source's own peak-to-peak in the frame, so a small signal (1 V at
// 4.8 V/div swings about 170 counts) still passes through it; and never less
// than a floor twice the converter's few counts of noise, so a flat line's
// noise alone makes no edge.
inline constexpr int kTriggerHysteresisCounts = 82;
inline constexpr int kTriggerHysteresisFloorCounts = 12;
// The band for a frame whose sync source spans `peakToPeak` counts.
double TriggerHysteresis(int peakToPeak);
// How far from the position marker a crossing may sit and still be the one
// the board synchronised on.
inline constexpr double kTriggerToleranceSamples = 4.0;

// Where the board was asked to put its crossing: the sync position slider
// (0..4000) and level slider (-2000..2000, in counts, as the markers show it)
// with the polarity (0 rising, 1 falling).
struct TriggerSettings {
    int polarity = 0;
    int positionSlider = 50;
    int levelCounts = 50;
};

struct TriggerDecision {
    bool triggered = false;
    // The crossing nearest the marker, in samples (interpolated), whether or
    // not it is close enough; empty when the frame has none in that polarity.
    std::optional<double> crossing;
};

// The level line's label: "Trig 0.52 V", the level in volts at the board's
// input with the plot's millivolts per division (4096 counts span ten).
std::string TriggerLevelText(int levelCounts, float millivoltsPerDivision);

// The sample under the position marker of a frame of `count` points.
double TriggerSample(int positionSlider, std::size_t count);

// Did the sync source cross the level in the sync polarity at the marker?
// An edge is a passage through the whole hysteresis band, from beyond one
// side to beyond the other; its time is where the parabola fitted to its
// samples in the band meets the level (the interpolated passage for a step
// of one sample), which follows the bend of a small signal's slope and barely
// moves with a few counts of noise. The band is TriggerHysteresis of the
// frame's own peak-to-peak. Two passes over the frame (its extremes, then its
// edges), no allocation.
TriggerDecision DecideTrigger(const std::int16_t* samples, std::size_t count,
                              const TriggerSettings& settings);

}  // namespace Varnel
