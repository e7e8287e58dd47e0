#pragma once

#include <filesystem>
#include <optional>
#include <vector>

namespace Varnel {

// The user's guide as HTML, seen from the folder of the running program:
// installed, the program is in bin/ and the guide in share/doc/varnel/ (the
// Debian package, cmake --install, the Windows installer and zip alike); in
// the build tree the guide is rendered into share/doc/varnel/ beside the
// program. Nearest first.
std::vector<std::filesystem::path> GuideCandidates(const std::filesystem::path& programFolder);

// The first candidate that is a regular file, or nothing.
std::optional<std::filesystem::path> FindGuide(const std::filesystem::path& programFolder);

}  // namespace Varnel
