#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace Varnel {

// The band a signal must cross for an edge to count: about 2 % of the 4096
// counts the plot spans, centred on the level, so the converter's few counts
// of noise around the level make no edge of their own.
inline constexpr int kTriggerHysteresisCounts = 82;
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
// side to beyond the other; its time is the middle of the two interpolated
// passages of the band's edges, which for a straight stretch of signal is its
// crossing of the level itself and barely moves with a few counts of noise.
// One pass over the frame, no allocation.
TriggerDecision DecideTrigger(const std::int16_t* samples, std::size_t count,
                              const TriggerSettings& settings);

}  // namespace Varnel
