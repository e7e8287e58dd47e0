#include "display/LineRaster.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

namespace Varnel {
namespace {

// The pixel's byte offsets, held in locals: stores through uint8_t pointers
// may alias anything, so fields read from the layer inside a loop would be
// reloaded for every pixel.
struct Ink {
    Ink(const PixelLayer& layer, Rgb colour)
        : r(layer.redOffset), g(layer.greenOffset), b(layer.blueOffset), colour(colour) {}
    void Put(std::uint8_t* pixel) const {
        pixel[r] = colour.r;
        pixel[g] = colour.g;
        pixel[b] = colour.b;
    }
    const int r, g, b;
    const Rgb colour;
};

inline std::uint8_t* At(const PixelLayer& layer, int x, int y) {
    return layer.pixels + y * layer.stride + static_cast<std::ptrdiff_t>(x) * layer.bytesPerPixel;
}

void Horizontal(const PixelLayer& layer, int x0, int x1, int y, Rgb colour) {
    if (y < 0 || y >= layer.height) return;
    if (x0 > x1) std::swap(x0, x1);
    x0 = std::max(x0, 0);
    x1 = std::min(x1, layer.width - 1);
    // A run wholly outside must not even form its first pixel's address: past
    // the layer it points nowhere, and an empty layer may have no memory at all.
    if (x0 > x1) return;
    const Ink ink(layer, colour);
    const int step = layer.bytesPerPixel;
    std::uint8_t* p = At(layer, x0, y);
    for (int x = x0; x <= x1; ++x, p += step) ink.Put(p);
}

void Vertical(const PixelLayer& layer, int x, int y0, int y1, Rgb colour) {
    if (x < 0 || x >= layer.width) return;
    if (y0 > y1) std::swap(y0, y1);
    y0 = std::max(y0, 0);
    y1 = std::min(y1, layer.height - 1);
    if (y0 > y1) return;
    const Ink ink(layer, colour);
    const std::ptrdiff_t stride = layer.stride;
    std::uint8_t* p = At(layer, x, y0);
    for (int y = y0; y <= y1; ++y, p += stride) ink.Put(p);
}

}  // namespace

void RasterLine(const PixelLayer& layer, int x0, int y0, int x1, int y1, Rgb colour) {
    if (layer.width <= 0 || layer.height <= 0) return;
    if (y0 == y1) return Horizontal(layer, x0, x1, y0, colour);
    if (x0 == x1) return Vertical(layer, x0, y0, y1, colour);

    // The stepping below needs 2 * du * dv to fit in 64 unsigned bits, which
    // holds for coordinates within 2^30. No screen geometry comes near that;
    // anything beyond is first cut down to a box that still contains the layer
    // with a wide margin.
    constexpr long long kReach = 1LL << 30;
    if (std::max({std::llabs(x0), std::llabs(y0), std::llabs(x1), std::llabs(y1)}) > kReach) {
        double t0 = 0.0, t1 = 1.0;
        const double box = static_cast<double>(kReach / 2);
        const double px = x0, py = y0, ddx = static_cast<double>(x1) - x0,
                     ddy = static_cast<double>(y1) - y0;
        const double p[4] = {-ddx, ddx, -ddy, ddy};
        const double q[4] = {px + box, box - px, py + box, box - py};
        for (int k = 0; k < 4; ++k) {
            if (p[k] == 0.0) {
                if (q[k] < 0.0) return;
                continue;
            }
            const double t = q[k] / p[k];
            if (p[k] < 0.0) {
                t0 = std::max(t0, t);
            } else {
                t1 = std::min(t1, t);
            }
        }
        if (t0 > t1) return;
        return RasterLine(layer, static_cast<int>(std::lround(px + t0 * ddx)),
                          static_cast<int>(std::lround(py + t0 * ddy)),
                          static_cast<int>(std::lround(px + t1 * ddx)),
                          static_cast<int>(std::lround(py + t1 * ddy)), colour);
    }

    // Walk the longer axis u one pixel per step; the shorter axis v follows
    // the rounded ideal line: at step i, v = v0 + sv * floor((2 i dv + du) / (2 du)).
    // Computing the start of the walk from that formula keeps the pixels
    // exactly those of the unclipped line, wherever the clipping starts.
    const bool xMajor =
        std::llabs(static_cast<long long>(x1) - x0) >= std::llabs(static_cast<long long>(y1) - y0);
    const long long u0 = xMajor ? x0 : y0;
    const long long v0 = xMajor ? y0 : x0;
    const long long u1 = xMajor ? x1 : y1;
    const long long v1 = xMajor ? y1 : x1;
    const long long uLimit = xMajor ? layer.width : layer.height;
    const long long vLimit = xMajor ? layer.height : layer.width;
    const long long su = u1 > u0 ? 1 : -1;
    const long long sv = v1 > v0 ? 1 : -1;
    const unsigned long long du = static_cast<unsigned long long>(std::llabs(u1 - u0));
    const unsigned long long dv = static_cast<unsigned long long>(std::llabs(v1 - v0));

    // Steps whose u lies on the layer.
    long long first = su > 0 ? -u0 : u0 - (uLimit - 1);
    long long last = su > 0 ? uLimit - 1 - u0 : u0;
    first = std::max(first, 0LL);
    last = std::min(last, static_cast<long long>(du));
    if (first > last) return;
    // Narrow further to the steps whose v can lie on the layer, with a step of
    // slack either way for rounding; each pixel is still checked below.
    const double slope = static_cast<double>(dv) / static_cast<double>(du);
    const double vLow = sv > 0 ? -1.0 - static_cast<double>(v0) : static_cast<double>(v0) - vLimit;
    const double vHigh = sv > 0 ? static_cast<double>(vLimit - v0) : static_cast<double>(v0) + 1.0;
    if (slope > 0.0) {
        first = std::max(first, static_cast<long long>(std::floor(vLow / slope)) - 1);
        last = std::min(last, static_cast<long long>(std::ceil(vHigh / slope)) + 1);
    }
    if (first > last) return;

    const unsigned long long twoDu = 2 * du;
    const unsigned long long twoDv = 2 * dv;
    const unsigned long long start = 2 * static_cast<unsigned long long>(first) * dv + du;
    long long v = v0 + sv * static_cast<long long>(start / twoDu);
    unsigned long long error = start % twoDu;
    long long u = u0 + su * first;
    const Ink ink(layer, colour);
    for (long long i = first; i <= last; ++i) {
        if (v >= 0 && v < vLimit) {
            const int x = static_cast<int>(xMajor ? u : v);
            const int y = static_cast<int>(xMajor ? v : u);
            ink.Put(At(layer, x, y));
        }
        u += su;
        error += twoDv;
        if (error >= twoDu) {
            error -= twoDu;
            v += sv;
        }
    }
}

void RasterPolyline(const PixelLayer& layer, const PlotPoint* points, std::size_t count,
                    Rgb colour) {
    if (count < 2) return;
    // Consecutive points in one column (a trace of more samples than pixels)
    // form a connected chain of vertical segments whose union is the single
    // span from their lowest to their highest row: drawn as that span, the
    // pixels are the same and each is written once.
    std::size_t k = 0;
    while (k < count) {
        std::size_t j = k;
        int low = points[k].y;
        int high = low;
        while (j + 1 < count && points[j + 1].x == points[k].x) {
            ++j;
            low = std::min(low, points[j].y);
            high = std::max(high, points[j].y);
        }
        if (j > k) Vertical(layer, points[k].x, low, high, colour);
        if (j + 1 < count) {
            RasterLine(layer, points[j].x, points[j].y, points[j + 1].x, points[j + 1].y, colour);
        }
        k = j + 1;
    }
}

namespace {
// A point far outside the layer (a spectrum's constant bin) stays far outside
// without wrapping around.
int Shifted(int v, int d) {
    if (d > 0 && v > std::numeric_limits<int>::max() - d) return v;
    if (d < 0 && v < std::numeric_limits<int>::min() - d) return v;
    return v + d;
}
}  // namespace

void RasterWidePolyline(const PixelLayer& layer, const PlotPoint* points, std::size_t count,
                        Rgb colour, int width) {
    // The one-pixel polyline stamped by a square pen: drawn once per pixel of
    // the pen, so steep and flat stretches come out equally thick.
    thread_local std::vector<PlotPoint> moved;
    moved.resize(count);
    const int first = -(width - 1) / 2;
    for (int dy = first; dy < first + width; ++dy) {
        for (int dx = first; dx < first + width; ++dx) {
            for (std::size_t k = 0; k < count; ++k) {
                moved[k] = {Shifted(points[k].x, dx), Shifted(points[k].y, dy)};
            }
            RasterPolyline(layer, moved.data(), count, colour);
        }
    }
}

}  // namespace Varnel
