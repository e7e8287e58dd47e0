#pragma once

#include <cstdint>
#include <vector>

#include "display/LineRaster.h"

namespace Varnel {

// Before each paint the pixel layer gets the grid back under the last paint's
// lines. Where the layer is the same memory, in the same form, over the same
// grid as last time, only the rectangles those lines noted need it; anywhere
// else, or when the rectangles would cost more than half a copy of the whole
// grid (a noisy trace, both spectra over it: a cache miss a row each, the
// layer covered several times over), the whole grid is copied.
enum class GridRestore { Whole, Drawn };

// `last` is the layer the last paint drew on when that paint's rectangles
// are still good (drawn over the grid held now), else null.
GridRestore ChooseGridRestore(const PixelLayer* last, const PixelLayer& target,
                              const std::vector<PixelRect>& drawn);

// Puts `grid` (rows of target.width pixels in the target's own form, no
// padding) back into `target`: whole, or under the rectangles, each row from
// the leftmost rectangle that reaches it to the rightmost (the pixels between
// are to hold the grid already).
void RestoreGrid(const PixelLayer& target, const std::uint8_t* grid, GridRestore how,
                 const std::vector<PixelRect>& drawn);

}  // namespace Varnel
