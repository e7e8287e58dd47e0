#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace Varnel {

class SerialPort;

// The front-panel values a freshly opened board is brought in line with.
struct BoardSetup {
    int scale1 = 0;  // selector indices; below 0 (no selection) sends nothing
    int scale2 = 0;
    int syncSource = 0;
    int syncPolarity = 0;
    int syncPosition = 50;  // position slider, 0..4000
    int syncLevel = 50;     // level slider, -2000..2000
    bool xyMode = false;    // sweep on "X-Y": the sync level goes out as 2000
    int sweep = -1;         // sweep selector index; below 0 sends no sweep command

    bool operator==(const BoardSetup& o) const {
        return scale1 == o.scale1 && scale2 == o.scale2 && syncSource == o.syncSource &&
               syncPolarity == o.syncPolarity && syncPosition == o.syncPosition &&
               syncLevel == o.syncLevel && xyMode == o.xyMode && sweep == o.sweep;
    }
    bool operator!=(const BoardSetup& o) const { return !(*this == o); }
};

// The initialisation sequence, in the order it is sent: the channel 1 and
// channel 2 scale commands, the sweep command, then the sync command (last,
// because its level field depends on the sweep). The generators are not part
// of it. The caller then requests the first frame.
std::vector<std::string> InitializationCommands(const BoardSetup& setup);

// What follows a generator command: the board needs a second to settle, and
// whatever it sends meanwhile (the rest of a frame, any chatter) is of no use.
// Pauses, drains the line within DrainLimits and purges the driver's input.
// Blocks the calling thread for about 1.1 s, so it is for programs with no
// window to keep alive (varnel-cli); the window runs the same sequence in
// steps (AcquisitionCycle::SendGenerator). Returns the bytes drained.
std::size_t SettleAfterGeneratorCommand(SerialPort& port);

}  // namespace Varnel
