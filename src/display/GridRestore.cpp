#include "display/GridRestore.h"

#include <cstddef>
#include <cstring>

namespace Varnel {

namespace {

// What restoring one row of a rectangle costs beyond its bytes, in bytes of
// a plain copy: the row's first touch of memory.
constexpr std::size_t kRowCostBytes = 64;

bool SameLayer(const PixelLayer& a, const PixelLayer& b) {
    return a.pixels == b.pixels && a.width == b.width && a.height == b.height &&
           a.stride == b.stride && a.bytesPerPixel == b.bytesPerPixel &&
           a.redOffset == b.redOffset && a.greenOffset == b.greenOffset &&
           a.blueOffset == b.blueOffset;
}

}  // namespace

GridRestore ChooseGridRestore(const PixelLayer* last, const PixelLayer& target,
                              const std::vector<PixelRect>& drawn) {
    if (!last || !SameLayer(*last, target)) return GridRestore::Whole;
    const std::size_t pixelBytes = static_cast<std::size_t>(target.bytesPerPixel);
    const std::size_t rowBytes = static_cast<std::size_t>(target.width) * pixelBytes;
    std::size_t restoreBytes = 0;
    for (const PixelRect& r : drawn) {
        restoreBytes += static_cast<std::size_t>(r.y1 - r.y0 + 1) *
                        (kRowCostBytes + static_cast<std::size_t>(r.x1 - r.x0 + 1) * pixelBytes);
    }
    return restoreBytes < rowBytes * static_cast<std::size_t>(target.height) / 2
               ? GridRestore::Drawn
               : GridRestore::Whole;
}

void RestoreGrid(const PixelLayer& target, const std::uint8_t* grid, GridRestore how,
                 const std::vector<PixelRect>& drawn) {
    const std::size_t pixelBytes = static_cast<std::size_t>(target.bytesPerPixel);
    const std::size_t rowBytes = static_cast<std::size_t>(target.width) * pixelBytes;
    if (how == GridRestore::Whole) {
        for (int y = 0; y < target.height; ++y) {
            std::memcpy(target.pixels + y * target.stride, grid + rowBytes * y, rowBytes);
        }
        return;
    }
    for (const PixelRect& r : drawn) {
        const std::size_t offset = static_cast<std::size_t>(r.x0) * pixelBytes;
        const std::size_t bytes = static_cast<std::size_t>(r.x1 - r.x0 + 1) * pixelBytes;
        for (int y = r.y0; y <= r.y1; ++y) {
            std::memcpy(target.pixels + y * target.stride + offset, grid + rowBytes * y + offset,
                        bytes);
        }
    }
}

}  // namespace Varnel
