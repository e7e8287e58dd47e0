#pragma once

#include <filesystem>
#include <string>

namespace Varnel {

// Six characters from [A-Za-z0-9] for a temporary file's name; a collision
// is handled by the caller's exclusive create, this only makes it unlikely.
std::string TempFileSuffix();

// The file a save must replace: `target` itself, or, when it is a symbolic
// link (a dotfile manager's, say), the file the chain of links ends at, so
// the link stays and its target gets the new contents. Renaming over the link
// would turn it into a plain file and leave its target silently stale.
std::filesystem::path FinalTarget(const std::filesystem::path& target);

}  // namespace Varnel
