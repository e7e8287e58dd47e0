#pragma once

#include <filesystem>
#include <string>

namespace Varnel {

// Makes sure `folder` exists as a folder, creating that one level when it is
// missing. Returns an empty text on success, otherwise the system's reason
// ("File exists" when a file stands where the folder should be). Reports
// nothing itself: start-up must never stop on a box the user cannot act on.
std::string MakeFolder(const std::filesystem::path& folder);

}  // namespace Varnel
