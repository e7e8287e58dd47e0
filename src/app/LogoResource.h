#pragma once

#include <cstddef>

namespace Varnel {

// The maker's logo as PNG bytes: the DELLMARK_LOGO resource of type "PNG" on
// Windows, bytes embedded at build time elsewhere. False when it is missing;
// the About dialog then shows no logo.
bool FindLogoPng(const unsigned char** data, std::size_t* size);

}  // namespace Varnel
