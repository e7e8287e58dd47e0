#pragma once

#include <cstddef>
#include <vector>

namespace Varnel {

// The maker's logo as PNG bytes: the DELLMARK_LOGO resource of type "PNG" on
// Windows, bytes embedded at build time elsewhere. False when it is missing;
// the About dialog then shows no logo.
bool FindLogoPng(const unsigned char** data, std::size_t* size);

// One image as PNG bytes that live as long as the program.
struct PngBytes {
    const unsigned char* data = nullptr;
    std::size_t size = 0;
};

// The app icon drawn at several sizes (16 to 256 pixels, smallest first) as
// PNG images: on Windows the entries of the VARNEL_ICON icon group, which is
// also the executable's icon; elsewhere bytes embedded at build time. Empty
// when there is none; the windows then carry the toolkit's default icon.
std::vector<PngBytes> FindAppIconPngs();

}  // namespace Varnel
