#include "serial/PortNames.h"

namespace Varnel {

std::optional<int> ParseComPortNumber(std::string_view name) {
    constexpr std::string_view kPrefix = "COM";
    if (name.size() <= kPrefix.size() || name.substr(0, kPrefix.size()) != kPrefix)
        return std::nullopt;
    const std::string_view digits = name.substr(kPrefix.size());
    if (digits.size() > 3 || digits[0] == '0') return std::nullopt;
    int number = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        number = number * 10 + (c - '0');
    }
    if (number < 1 || number > kMaxComPort) return std::nullopt;
    return number;
}

std::string ComPortName(int number) {
    return "COM" + std::to_string(number);
}

std::string PosixFixedDevicePath(int number) {
    if (number >= 1 && number <= 32) return "/dev/ttyS" + std::to_string(number - 1);
    if (number >= 33 && number <= 64) return "/dev/ttyUSB" + std::to_string(number - 33);
    if (number >= 65 && number <= 96) return "/dev/ttyACM" + std::to_string(number - 65);
    return {};
}

std::string PosixPortsFolderPath(const std::string& portsDir, int number) {
    std::string path = portsDir;
    if (!path.empty() && path.back() != '/') path += '/';
    return path + ComPortName(number);
}

}  // namespace Varnel
