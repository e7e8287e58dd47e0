#pragma once

#include <functional>
#include <string>

namespace Varnel {

class SerialLink;

// Riding through a device that goes away (a pulled USB adapter, a board
// switched off): once the link finds its device gone, the port is closed and
// the same name is tried again about once a second until it opens. The
// caller owns the port and says what a try is; this keeps the count.
class ReconnectState {
public:
    // Ticks of the 50 ms timer from one try to the next, and before the first.
    static constexpr int kTicksBetweenTries = 20;

    // True when `link` is open and has found its device gone: the caller
    // closes it, tells the user and calls Start.
    static bool DeviceLost(const SerialLink& link);

    // Waits for `portName` to come back.
    void Start(const std::string& portName);
    // One tick while waiting: every kTicksBetweenTries ticks runs `reopen`
    // on the lost name. True when it opened; the waiting is then over.
    bool Tick(const std::function<bool(const std::string&)>& reopen);
    // The user picked a port, or refreshed the list: no more tries.
    void Stop();

    bool Waiting() const { return !m_portName.empty(); }
    const std::string& PortName() const { return m_portName; }

private:
    std::string m_portName;
    int m_ticks = 0;
};

}  // namespace Varnel
