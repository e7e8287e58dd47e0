#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "display/Colours.h"
#include "display/PlotGeometry.h"

namespace Varnel {

// A rectangle of pixels, both corners included.
struct PixelRect {
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;
};

// A block of pixel memory the screen's lines are drawn into: rows of `stride`
// bytes, 3 or 4 bytes per pixel, with the red, green and blue bytes at the
// given offsets inside each pixel (any fourth byte is left alone).
struct PixelLayer {
    std::uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    std::ptrdiff_t stride = 0;
    int bytesPerPixel = 3;
    int redOffset = 0;
    int greenOffset = 1;
    int blueOffset = 2;
    // When set, the polylines add rectangles that together cover every pixel
    // they write (possibly more), so the next paint can restore just those
    // from the background instead of the whole layer.
    std::vector<PixelRect>* touched = nullptr;
};

// One-pixel line from (x0, y0) to (x1, y1), both ends included, Bresenham
// style: one pixel per step along the longer axis. Coordinates may lie far
// outside the layer (a spectrum's constant bin, an X-Y point beyond full
// scale); the line is clipped to the layer before any pixel is visited.
void RasterLine(const PixelLayer& layer, int x0, int y0, int x1, int y1, Rgb colour);

// The segments between consecutive points; fewer than two points draw nothing.
void RasterPolyline(const PixelLayer& layer, const PlotPoint* points, std::size_t count,
                    Rgb colour);
// The same polyline `width` pixels wide (a square pen centred on each pixel,
// the extra pixel of an even width to the right and below). The pixels are
// gathered into one span per column and written once each.
void RasterWidePolyline(const PixelLayer& layer, const PlotPoint* points, std::size_t count,
                        Rgb colour, int width);

}  // namespace Varnel
