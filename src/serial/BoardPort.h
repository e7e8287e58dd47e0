#pragma once

#include <string>
#include <string_view>

namespace Varnel {

class SerialLink;
class SerialPort;

// The board's line: 115200 baud, 8 data bits, 1 stop bit, RTS handshake.
bool ConfigureForBoard(SerialPort& port);

enum class BoardPortOpen {
    Opened,
    Missing,        // the name maps to no device
    Busy,           // the device is there but held by another program or refused to us
    NotConfigured,  // it opened but did not take the line settings; closed again
};

// Opens `name` for the board, the one way every program connects. A port
// that opens but does not take the line settings is closed at once: nothing
// is ever written to a device whose settings are unknown. The port's
// LastError says why it failed.
BoardPortOpen OpenForBoard(SerialPort& port, const std::string& name);

// Writes one command whole; false when the link is closed, failed or took
// only part of it.
bool WriteCommand(SerialLink& link, std::string_view command);

}  // namespace Varnel
