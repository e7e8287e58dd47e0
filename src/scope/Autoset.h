#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "analysis/Measurements.h"
#include "protocol/FrameAssembler.h"
#include "settings/PanelState.h"

namespace Varnel {

// Why Autoset left the panel as it was.
enum class AutosetFailure {
    NoSignal,  // nothing on a shown channel rises above the converter's noise
    TooSlow,   // a signal, but no whole period even on the slowest sweep
    Clipped,   // a signal beyond the ends of the plot at the largest range
};
// The words the plot's banner and the log show.
const char* AutosetFailureText(AutosetFailure failure);

// One step of the search: take a frame with `panel`, or the search is over.
struct AutosetStep {
    enum class Kind { Measure, Done, Failed };
    Kind kind = Kind::Measure;
    // Measure: the panel to take the next frame with. Done: the result.
    // Failed: the panel as it was before Autoset.
    PanelState panel;
    AutosetFailure failure = AutosetFailure::NoSignal;
};

// Finds each shown channel's signal and the panel that shows it: volts per
// division so that it spans 3 to 8 divisions unclipped (the largest range
// that does), the fastest sweep showing at least 2 periods of the sync
// source (the channel with the larger periodic signal), Rise at the middle of
// that signal, position as after Defaults. Everything else on the panel
// (generators, probes, FFT and Show boxes, Hold) is left as it was.
//
// The search is planned from each frame's own figures rather than stepping
// through the ranges: the first frame, at the largest range on a middle
// sweep, gives each signal's size and usually its period, and the next panel
// is computed from them. A signal lost in the noise there is looked at again
// on the smallest range that keeps its level inside the plot; one without a
// period, on the slowest sweep. What keeps its counts when the range gets
// smaller is the converter's noise, not a signal. A frame
// on the computed panel confirms it (or corrects it); the search is done once
// a frame has been taken with the panel it would choose. A periodic signal
// takes 2 frames, a small one 3.
//
// Toolkit-free and line-free: the caller sends each step's panel to the
// board, throws away any frame requested before that, and feeds the next one.
class Autoset {
public:
    // A search that has not settled after this many frames ends with what it has.
    static constexpr int kMaxFrames = 8;

    explicit Autoset(const PanelState& start);

    AutosetStep Begin();
    // A frame taken with the panel of the last Measure step.
    AutosetStep Feed(const DecodedFrame& frame);

    const PanelState& Original() const { return m_original; }
    int FramesUsed() const { return m_frames; }

private:
    struct Seen {
        int range = 0;
        int peakToPeakCounts = 0;
        double peakToPeakVolts = 0.0;
    };

    PanelState m_original;
    PanelState m_asked;  // the panel of the last Measure step
    std::array<bool, 2> m_candidate{false, false};
    std::array<bool, 2> m_noSignal{false, false};
    std::array<std::optional<Seen>, 2> m_seen;
    int m_frames = 0;
};

// The largest range (smallest index) at which a signal between `minVolts` and
// `maxVolts` at the board's input spans at least 3 divisions without coming
// near the plot's edges; the smallest range that keeps it inside when even
// that is too small to span 3.
int AutosetRange(double minVolts, double maxVolts);
// The fastest sweep (1..5) showing at least 2 periods of `frequencyHz`; the
// slowest when none does.
int AutosetSweep(double frequencyHz);

// The commands that take the board from panel `from` to panel `to`: the
// scales, the sweep and the sync command, each only when it differs, in the
// order of the initialisation sequence. Generators are never among them.
std::vector<std::string> PanelChangeCommands(const PanelState& from, const PanelState& to);

// The chosen settings in the selectors' words: "Ch1 0.4V, Ch2 4.8V, Sweep
// 0.25 mSec/div, Sync Ch1 Rise, level 12".
std::string AutosetSummary(const PanelState& panel);

}  // namespace Varnel
