#include "display/GridRestore.h"

#include <algorithm>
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
    // A trace's rectangles are a column each: restored one by one, each row
    // of each was a copy of a few bytes and a cache miss on either side.
    // Each row is copied once instead, from its first rectangle's left to its
    // last one's right: the pixels between that no line covered are the grid
    // already, and one run along a row is read and written at memory's pace.
    thread_local std::vector<int> left, right;
    left.assign(static_cast<std::size_t>(target.height), target.width);
    right.assign(static_cast<std::size_t>(target.height), -1);
    for (const PixelRect& r : drawn) {
        const int x0 = std::max(r.x0, 0), x1 = std::min(r.x1, target.width - 1);
        for (int y = std::max(r.y0, 0); y <= std::min(r.y1, target.height - 1); ++y) {
            left[y] = std::min(left[y], x0);
            right[y] = std::max(right[y], x1);
        }
    }
    for (int y = 0; y < target.height; ++y) {
        if (right[y] < left[y]) continue;
        const std::size_t offset = static_cast<std::size_t>(left[y]) * pixelBytes;
        const std::size_t bytes = static_cast<std::size_t>(right[y] - left[y] + 1) * pixelBytes;
        std::memcpy(target.pixels + y * target.stride + offset, grid + rowBytes * y + offset,
                    bytes);
    }
}

}  // namespace Varnel
