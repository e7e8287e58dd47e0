#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// The ports folder the app uses on POSIX, from the values of XDG_CONFIG_HOME
// and HOME (null when unset): <config>/Varnel/ports, where <config> is
// XDG_CONFIG_HOME when set and not empty, else HOME/.config. Empty when
// neither gives a folder. Programs beside the app use it to find the same links.
std::string PosixDefaultPortsDirectory(const char* xdgConfigHome, const char* home);

// The port list as shown: the ports found (ascending), with `connected` put in
// its place by number when it is open and so missing from the ports found (a
// port held by this program does not open a second time). `selection` is the
// connected port's entry, or the last entry when nothing is connected, or -1
// for an empty list.
struct PortListView {
    std::vector<std::string> names;
    int selection = -1;
};
PortListView MakePortList(std::vector<std::string> found, const std::string& connected);

}  // namespace Varnel
