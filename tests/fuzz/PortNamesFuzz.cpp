// Port names from anywhere (the settings file, the user's pick): a name that
// maps to a port is exactly the name of that port, and nothing but a port
// number ever reaches a device path.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "serial/PortNames.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace Varnel;
    const std::string_view name(reinterpret_cast<const char*>(data), size);
    const std::optional<int> number = ParseComPortNumber(name);
    if (number) {
        Check(*number >= 1 && *number <= kMaxComPort);
        Check(ComPortName(*number) == name);
        const std::string device = PosixFixedDevicePath(*number);
        Check(device.empty() == (*number > 96));
        Check(device.empty() || device.rfind("/dev/tty", 0) == 0);
        Check(PosixPortsFolderPath("/dev/varnel/", *number) == "/dev/varnel/" + std::string(name));
        Check(PosixPortsFolderPath("", *number).empty());
    }

    // Any int: its name maps back to it exactly when it is a port number.
    if (size >= 4) {
        std::uint32_t raw = 0;
        for (int i = 0; i < 4; ++i) raw |= std::uint32_t(data[i]) << (8 * i);
        const int n = static_cast<int>(raw);
        const std::optional<int> back = ParseComPortNumber(ComPortName(n));
        Check(back == (n >= 1 && n <= kMaxComPort ? std::optional<int>(n) : std::nullopt));
        Check(PosixFixedDevicePath(n).empty() == !(n >= 1 && n <= 96));
    }
    return 0;
}
