/*
 * Derives the guide's possible places from the program's folder and probes them in order.
 */
#include "app/GuidePath.h"

#include <system_error>

namespace Varnel {

namespace {

const std::filesystem::path kGuideInShare =
    std::filesystem::path("share") / "doc" / "varnel" / "guide.html";

}  // namespace

std::vector<std::filesystem::path> GuideCandidates(const std::filesystem::path& programFolder) {
    // For /usr/bin this gives /usr/bin/share/doc/varnel/guide.html, then
    // /usr/share/doc/varnel/guide.html.
    return {programFolder / kGuideInShare, programFolder.parent_path() / kGuideInShare};
}

std::optional<std::filesystem::path> FindGuide(const std::filesystem::path& programFolder) {
    for (const std::filesystem::path& candidate : GuideCandidates(programFolder)) {
        std::error_code error;
        // With the error_code overload a failed lookup does not throw; the next candidate is
        // tried.
        if (std::filesystem::is_regular_file(candidate, error)) return candidate;
    }
    return std::nullopt;
}

}  // namespace Varnel
