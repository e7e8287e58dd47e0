/*
 * Counts timer ticks between tries to reopen a lost port; a non-empty name is what marks waiting.
 */
#include "serial/Reconnect.h"

#include "serial/SerialLink.h"

namespace Varnel {

bool ReconnectState::DeviceLost(const SerialLink& link) {
    return link.IsOpen() && link.DeviceGone();
}

void ReconnectState::Start(const std::string& portName) {
    m_portName = portName;
    m_ticks = 0;
}

bool ReconnectState::Tick(const std::function<bool(const std::string&)>& reopen) {
    // Calls while idle don't count; once started, calls 1 to 19 return false and the 20th tries.
    if (!Waiting() || ++m_ticks < kTicksBetweenTries) return false;
    m_ticks = 0;
    // A copy: `reopen` may well stop the waiting through this object.
    const std::string name = m_portName;
    if (!reopen(name)) return false;
    Stop();
    return true;
}

void ReconnectState::Stop() {
    m_portName.clear();
    m_ticks = 0;
}

}  // namespace Varnel
