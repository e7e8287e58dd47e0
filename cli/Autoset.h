#pragma once

#include <atomic>

#include "Capture.h"
#include "scope/Autoset.h"

namespace Varnel::Cli {

struct AutosetRun {
    enum class End { Done, Failed, Stopped, NoAnswer, NotABoard, PortError };
    End end = End::Failed;
    // Done: the panel found. Otherwise the panel as it was, which the board has
    // been given back.
    AutosetStep step;
    int frames = 0;  // frames the search took
};

// Runs the app's Autoset on a board through `source`: puts the board on the
// search's first panel with the whole initialisation sequence (its state
// before is not known), then for each step sends what changed and takes a
// frame requested after it. When the board stops answering or the user stops
// the run, the board is given back the `start` panel.
AutosetRun RunAutoset(FrameSource& source, const PanelState& start, const std::atomic<bool>& stop);

}  // namespace Varnel::Cli
