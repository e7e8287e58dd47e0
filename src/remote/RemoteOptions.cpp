/*
 * Turns the remote control's settings from text into values and back, for the saved file and for
 * the command line. Both sources check a port with the same parser, so one range holds for each.
 * The command line's port then waits in a file-wide variable, which must be set before the window
 * asks for it.
 */
#include "remote/RemoteOptions.h"

#include <charconv>
#include <cstring>

namespace Varnel {

namespace {

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    // A '\r' is dropped at the end only, so a file with "\r\n" line ends reads the same: "1\r"
    // becomes "1".
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

std::optional<int> g_requestedAtStart;

}  // namespace

std::optional<int> ParseRemotePort(std::string_view text) {
    // Five digits reach 99999 at most, which fits an int, so from_chars cannot overflow here.
    // Leading zeros pass: "00080" gives 80.
    if (text.empty() || text.size() > 5) return std::nullopt;
    for (char c : text)
        if (c < '0' || c > '9') return std::nullopt;
    int value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    if (value < 1 || value > 65535) return std::nullopt;
    return value;
}

RemoteOptions ReadRemoteOptions(std::string_view text) {
    RemoteOptions options;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = Trim(text.substr(0, end));
        // The last line may lack its '\n'; emptying the text then ends the loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        const std::size_t space = line.find(' ');
        if (space == std::string_view::npos) continue;
        const std::string_view key = line.substr(0, space);
        const std::string_view value = Trim(line.substr(space + 1));
        if (key == "Enabled" && (value == "0" || value == "1")) {
            options.enabled = value == "1";
        } else if (key == "Port") {
            if (const std::optional<int> port = ParseRemotePort(value)) options.port = *port;
        }
    }
    return options;
}

std::string WriteRemoteOptions(const RemoteOptions& o) {
    return std::string("Enabled ") + (o.enabled ? "1" : "0") + "\nPort " + std::to_string(o.port) +
           "\n";
}

std::optional<int> TakeRemoteOption(int& argc, char** argv, std::string& error) {
    std::optional<int> port;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--") break;
        std::optional<int> found;
        if (arg == "--remote") {
            found = kDefaultRemotePort;
        } else if (arg.rfind("--remote=", 0) == 0) {
            found = ParseRemotePort(arg.substr(std::strlen("--remote=")));
            if (!found) {
                error = "invalid port in " + std::string(arg) + " (1 to 65535)";
                return std::nullopt;
            }
        } else {
            continue;
        }
        // With several options the last one wins. Closing the gap moves the next argument to i, so
        // the index steps back to look at it too.
        port = found;
        for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
        argv[--argc] = nullptr;
        --i;
    }
    return port;
}

void SetRemoteRequestedAtStart(std::optional<int> port) {
    g_requestedAtStart = port;
}

std::optional<int> RemoteRequestedAtStart() {
    return g_requestedAtStart;
}

}  // namespace Varnel
