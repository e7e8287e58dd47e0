/*
 * Brings a port to the board's line settings or leaves it closed, and reduces a command write to
 * whole or failed.
 */
#include "serial/BoardPort.h"

#include <cstdint>

#include "serial/SerialPort.h"

namespace Varnel {

bool ConfigureForBoard(SerialPort& port) {
    return port.Configure(115200, 8, 1, true);
}

BoardPortOpen OpenForBoard(SerialPort& port, const std::string& name) {
    // Missing() is asked after the failed Open, to split an absent device from one that would not
    // open.
    if (!port.Open(name)) return port.Missing() ? BoardPortOpen::Missing : BoardPortOpen::Busy;
    if (ConfigureForBoard(port)) return BoardPortOpen::Opened;
    port.Close();  // LastError keeps the reason
    return BoardPortOpen::NotConfigured;
}

bool WriteCommand(SerialLink& link, std::string_view command) {
    const int size = static_cast<int>(command.size());
    return link.Write(reinterpret_cast<const std::uint8_t*>(command.data()), size) == size;
}

}  // namespace Varnel
