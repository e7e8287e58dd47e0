#pragma once

#include <array>
#include <string>

#include "response/SweepRunner.h"

namespace Varnel {

// What the frequency-response window needs of the main window, which owns
// the port, the acquisition cycle and the front panel: the window drives the
// acquisition through it and never touches the line itself.
class ResponseHost {
public:
    virtual ~ResponseHost() = default;
    // The way to the board, or nothing while no port is open.
    virtual SweepCommands* SweepLine() = 0;
    virtual std::string PortName() const = 0;
    // Hold stops the acquisition, so a sweep would wait for frames in vain.
    virtual bool Held() const = 0;
    // The board as the front panel has it now, to be put back after a sweep.
    virtual SweepRestore PanelRestore() const = 0;
    virtual std::array<int, 2> ProbeFactors() const = 0;
    // The window is being destroyed.
    virtual void WindowGone() {}
};

}  // namespace Varnel
