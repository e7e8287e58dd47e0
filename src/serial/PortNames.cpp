/*
 * Holds the naming rules for ports as pure text and number work, opening no device and reading no
 * environment itself. ParseComPortNumber and ComPortName convert between a name and its number,
 * the path functions map that number to POSIX locations, and MakePortList uses the parsed number
 * to place the connected port in the list.
 */
#include "serial/PortNames.h"

#include <algorithm>

namespace Varnel {

std::optional<int> ParseComPortNumber(std::string_view name) {
    constexpr std::string_view kPrefix = "COM";
    // A bare "COM" is refused here as well, so `digits` below has at least one character and
    // front() is valid.
    if (name.size() <= kPrefix.size() || name.substr(0, kPrefix.size()) != kPrefix) {
        return std::nullopt;
    }
    const std::string_view digits = name.substr(kPrefix.size());
    // At most three digits, so the value cannot overflow before the range check.
    if (digits.size() > 3 || digits.front() == '0') {
        return std::nullopt;
    }
    int number = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        number = number * 10 + (c - '0');
    }
    if (number < 1 || number > kMaxComPort) {
        return std::nullopt;
    }
    return number;
}

std::string ComPortName(int number) {
    return "COM" + std::to_string(number);
}

std::string PosixFixedDevicePath(int number) {
    struct Range {
        int first;
        const char* prefix;
    };
    static constexpr Range kRanges[] = {
        {1, "/dev/ttyS"},
        {33, "/dev/ttyUSB"},
        {65, "/dev/ttyACM"},
    };
    for (const Range& range : kRanges) {
        // Each range spans 32 numbers counted from its first: 40 falls in the second, 40 - 33 = 7,
        // giving /dev/ttyUSB7. Zero, negatives and numbers from 97 up match none.
        if (number >= range.first && number < range.first + 32) {
            return range.prefix + std::to_string(number - range.first);
        }
    }
    return {};
}

// No folder set means no folder entry: an empty result, never a path relative to
// the working directory.
std::string PosixPortsFolderPath(const std::string& portsDir, int number) {
    if (portsDir.empty()) {
        return {};
    }
    if (portsDir.back() == '/') {
        return portsDir + ComPortName(number);
    }
    return portsDir + "/" + ComPortName(number);
}

std::string PosixDefaultPortsDirectory(const char* xdgConfigHome, const char* home) {
    // A variable that is set but empty counts as unset; otherwise the path would start at the root
    // directory.
    if (xdgConfigHome && *xdgConfigHome) return std::string(xdgConfigHome) + "/Varnel/ports";
    if (home && *home) return std::string(home) + "/.config/Varnel/ports";
    return {};
}

PortListView MakePortList(std::vector<std::string> found, const std::string& connected) {
    PortListView view;
    view.names = std::move(found);
    if (!connected.empty()) {
        auto at = std::find(view.names.begin(), view.names.end(), connected);
        if (at == view.names.end()) {
            const std::optional<int> number = ParseComPortNumber(connected);
            // Finds the first entry with a higher number, which relies on `found` being ascending:
            // COM5 among COM3 and COM7 goes before COM7 and gets selection 1. By number, COM10
            // sorts after COM9. If `connected` does not parse, or no number is higher, it goes
            // last.
            at = std::find_if(view.names.begin(), view.names.end(), [&](const std::string& name) {
                const std::optional<int> other = ParseComPortNumber(name);
                return number && other && *other > *number;
            });
            // Inserting can move the vector's storage, so `at` takes the returned iterator before
            // the index is worked out from it.
            at = view.names.insert(at, connected);
        }
        view.selection = static_cast<int>(at - view.names.begin());
        return view;
    }
    // The highest-numbered port is the likeliest to be a freshly plugged kit.
    view.selection = static_cast<int>(view.names.size()) - 1;
    return view;
}

}  // namespace Varnel
