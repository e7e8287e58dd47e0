#pragma once

#include <array>
#include <string>
#include <vector>

#include "protocol/SelectorWords.h"

namespace Varnel {

// What the user asks of a frequency-response sweep.
struct SweepRequest {
    double fromHz = 20.0;
    double toHz = 20000.0;
    // Points per decade, logarithmically spaced from `fromHz` to `toHz`, both
    // ends measured. Ignored when `totalPoints` is set.
    int perDecade = 10;
    int totalPoints = 0;  // 0: from perDecade
    // Generator 1's amplitude as its slider holds it: hundredths of a volt.
    int amplitudeSlider = 100;
    int reference = 0;  // the channel on the circuit's input: 0 (channel 1) or 1
};

// The generator's range, and the amplitudes its slider can set.
inline constexpr double kSweepMinHz = 1.0;
inline constexpr double kSweepMaxHz = 40000.0;
inline constexpr int kSweepMinAmplitudeSlider = 1;
inline constexpr int kSweepMaxAmplitudeSlider = 150;
// More points than any sweep needs, so a typing slip cannot start an hour's run.
inline constexpr int kSweepMaxPoints = 1000;

struct SweepPlan {
    std::vector<double> frequenciesHz;  // ascending, as the generator command writes them
    std::string error;                  // why the request is refused; empty when it is not
    bool Ok() const { return error.empty(); }
};

// The frequencies of a sweep, or the reason it is refused: from not below to,
// either end outside the generator's range, no points, too many, an amplitude
// the slider cannot set, or a reference that is not channel 1 or 2. Each
// frequency is rounded to the millihertz the generator command carries.
SweepPlan PlanSweep(const SweepRequest& request);

inline constexpr int kFastestSweep = 1;
inline constexpr int kSlowestSweep = 5;
// A frame must hold this many periods, with at least this many samples in
// each, for the fit to stand on more than one cycle's noise.
inline constexpr double kMinPeriodsPerFrame = 2.0;
inline constexpr double kMinSamplesPerPeriod = 8.0;

// The fastest time base (the smallest frame) whose frame holds at least
// kMinPeriodsPerFrame periods at `hz`, allowing for a board whose frame is a
// little shorter than ten divisions; the slowest one when none does.
int ChooseSweep(double hz);

// The input ranges (scale codes 0..7), volts per division at the board's input.
inline constexpr std::array<double, 8> kRangeVoltsPerDivision = {4.8, 4.0, 3.2, 2.4,
                                                                 1.6, 0.8, 0.4, 0.2};
inline constexpr int kLeastSensitiveRange = 0;
inline constexpr int kMostSensitiveRange = 7;
// Half of the 4096 counts that span ten divisions: the peak a range holds.
inline constexpr double kFullScaleCounts = 2048.0;
// The largest peak a range is chosen for, as a fraction of its full scale:
// room for the noise and for a little more gain than the last point had.
inline constexpr double kRangeHeadroom = 0.75;

// The most sensitive range whose full scale holds `peakVolts` (at the board's
// input) within kRangeHeadroom; the least sensitive one when none does.
int ChooseRange(double peakVolts);
// The peak a range holds, volts at the board's input.
double RangeFullScaleVolts(int range);

}  // namespace Varnel
