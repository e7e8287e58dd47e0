#pragma once

#include <string>

namespace Varnel {

// Receive errors a serial driver reports for the line itself, as opposed to a
// failed call. Windows reports them through ClearCommError; the POSIX driver
// does not report them per port, so there they never show.
enum LineError : unsigned {
    kLineOverrun = 1u << 0,  // bytes lost: the driver or the UART could not keep up
    kLineFraming = 1u << 1,  // a character without its stop bit (wrong speed, noise)
    kLineParity = 1u << 2,
    kLineBreak = 1u << 3,
};

// Says a burst of line errors once. A burst is every tick that finds errors
// until a tick finds none; a noisy cable would otherwise fill the log pane
// with one line per tick.
class LineErrorBurst {
public:
    // The line to log for the errors found in one tick, or empty.
    std::string Note(const std::string& portName, unsigned errors);

private:
    bool m_inBurst = false;
};

}  // namespace Varnel
