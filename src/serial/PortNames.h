#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Varnel {

inline constexpr int kMaxComPort = 256;

// Port names are "COM" and a decimal number from 1 to 256 without leading
// zeros, on every platform. Anything else is a port that does not exist, so no
// device path is ever built from other text.
std::optional<int> ParseComPortNumber(std::string_view name);
std::string ComPortName(int number);

// Fixed POSIX mapping used when the ports folder has no COMn entry:
// COM1-32 -> /dev/ttyS0-31, COM33-64 -> /dev/ttyUSB0-31, COM65-96 -> /dev/ttyACM0-31.
// Empty for every other number.
std::string PosixFixedDevicePath(int number);

// The ports folder entry for COM n: <portsDir>/COMn (a link or a device node).
std::string PosixPortsFolderPath(const std::string& portsDir, int number);

}  // namespace Varnel
