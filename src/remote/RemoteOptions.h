#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Varnel {

// The remote control's choice, kept in a file of its own beside config.cfg
// (config.cfg keeps the keys older versions know). "Key value" lines; unknown
// keys and unreadable values are skipped, so a damaged file leaves the
// server off, as a first start does.
inline constexpr const char* kRemoteOptionsFileName = "remote.cfg";
inline constexpr int kDefaultRemotePort = 5025;

struct RemoteOptions {
    bool enabled = false;
    int port = kDefaultRemotePort;

    bool operator==(const RemoteOptions& o) const { return enabled == o.enabled && port == o.port; }
};

RemoteOptions ReadRemoteOptions(std::string_view text);
std::string WriteRemoteOptions(const RemoteOptions& options);

// A TCP port a user may give: 1 to 65535, digits only.
std::optional<int> ParseRemotePort(std::string_view text);

// "--remote" or "--remote=PORT" on the command line. Removes the option from
// argv (the toolkit's own parse does not know it) and returns the port it
// asks for, or nothing when it is not there; `error` is set for a malformed
// one ("--remote=abc"), which is left in place for the caller to refuse.
std::optional<int> TakeRemoteOption(int& argc, char** argv, std::string& error);

// What the command line asked for, kept for the window that opens: the
// server runs for this session on that port, whatever the file says, and the
// file is left as it is.
void SetRemoteRequestedAtStart(std::optional<int> port);
std::optional<int> RemoteRequestedAtStart();

}  // namespace Varnel
