#pragma once

#include <string>

namespace Varnel {

// Six characters from [A-Za-z0-9] for a temporary file's name; a collision
// is handled by the caller's exclusive create, this only makes it unlikely.
std::string TempFileSuffix();

}  // namespace Varnel
