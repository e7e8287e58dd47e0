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

// The pixels of the line from (x0, y0) to (x1, y1) that lie inside `clip`,
// each handed once to `emit(x, y)` in the order of the walk. Neither axis may
// be flat, and all coordinates must lie within 2^30.
template <class Emit>
void WalkLine(int x0, int y0, int x1, int y1, const PixelRect& clip, Emit&& emit) {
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
    const long long uMin = xMajor ? clip.x0 : clip.y0;
    const long long uMax = xMajor ? clip.x1 : clip.y1;
    const long long vMin = xMajor ? clip.y0 : clip.x0;
    const long long vMax = xMajor ? clip.y1 : clip.x1;
    const long long su = u1 > u0 ? 1 : -1;
    const long long sv = v1 > v0 ? 1 : -1;
    const unsigned long long du = static_cast<unsigned long long>(std::llabs(u1 - u0));
    const unsigned long long dv = static_cast<unsigned long long>(std::llabs(v1 - v0));

    // Steps whose u lies inside the clip.
    long long first = su > 0 ? uMin - u0 : u0 - uMax;
    long long last = su > 0 ? uMax - u0 : u0 - uMin;
    first = std::max(first, 0LL);
    last = std::min(last, static_cast<long long>(du));
    if (first > last) return;
    // Narrow further to the steps whose v can lie inside, with a step of
    // slack either way for rounding; each pixel is still checked below.
    const double slope = static_cast<double>(dv) / static_cast<double>(du);
    const double vLow =
        sv > 0 ? static_cast<double>(vMin - 1 - v0) : static_cast<double>(v0 - vMax - 1);
    const double vHigh =
        sv > 0 ? static_cast<double>(vMax + 1 - v0) : static_cast<double>(v0 - vMin + 1);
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
    for (long long i = first; i <= last; ++i) {
        if (v >= vMin && v <= vMax) {
            if (xMajor) {
                emit(static_cast<int>(u), static_cast<int>(v));
            } else {
                emit(static_cast<int>(v), static_cast<int>(u));
            }
        }
        u += su;
        error += twoDv;
        if (error >= twoDu) {
            error -= twoDu;
            v += sv;
        }
    }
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

    const Ink ink(layer, colour);
    WalkLine(x0, y0, x1, y1, {0, 0, layer.width - 1, layer.height - 1},
             [&layer, &ink](int x, int y) { ink.Put(At(layer, x, y)); });
}

namespace {

// A point far outside the layer (a spectrum's constant bin) stays far outside
// without wrapping around.
int Shifted(int v, int d) {
    if (d > 0 && v > std::numeric_limits<int>::max() - d) return v;
    if (d < 0 && v < std::numeric_limits<int>::min() - d) return v;
    return v + d;
}

// Beyond this, RasterLine first cuts a line down to a box around the layer,
// which does not move with the pen; such segments are stamped pen pixel by pen
// pixel, exactly as they always were.
constexpr int kNear = 1 << 29;

// The polyline's pixels, gathered per layer column: a span that meets or
// touches the one waiting in its column joins it, any other span pushes the
// waiting one out to the layer. A trace, which crosses each column once, so
// writes each of its pixels once, however many samples and pen pixels fall
// there.
class ColumnSpans {
public:
    ColumnSpans(const PixelLayer& layer, Rgb colour)
        : m_layer(layer), m_ink(layer, colour), m_stride(layer.stride) {
        thread_local std::vector<Span> waiting;
        waiting.assign(static_cast<std::size_t>(layer.width), Span{});
        m_waiting = waiting.data();
    }
    ~ColumnSpans() {
        for (int x = m_firstColumn; x <= m_lastColumn; ++x) {
            if (m_waiting[x].low <= m_waiting[x].high) Fill(x, m_waiting[x]);
        }
    }
    ColumnSpans(const ColumnSpans&) = delete;
    ColumnSpans& operator=(const ColumnSpans&) = delete;

    // Rows low..high of column x, already inside the layer.
    void Add(int x, int low, int high) {
        Span& w = m_waiting[x];
        if (w.low > w.high) {
            w = {low, high};
            m_firstColumn = std::min(m_firstColumn, x);
            m_lastColumn = std::max(m_lastColumn, x);
        } else if (low <= w.high + 1 && high >= w.low - 1) {
            w.low = std::min(w.low, low);
            w.high = std::max(w.high, high);
        } else {
            Fill(x, w);
            w = {low, high};
        }
    }

private:
    struct Span {
        int low = 0;
        int high = -1;
    };
    void Fill(int x, const Span& span) {
        if (m_layer.touched) Note(x, span);
        std::uint8_t* p = At(m_layer, x, span.low);
        for (int y = span.low; y <= span.high; ++y, p += m_stride) m_ink.Put(p);
    }

    // A wide pen leaves equal spans side by side: one rectangle for them all.
    void Note(int x, const Span& span) {
        std::vector<PixelRect>& touched = *m_layer.touched;
        if (!touched.empty()) {
            PixelRect& last = touched.back();
            if (last.x1 == x - 1 && last.y0 == span.low && last.y1 == span.high) {
                last.x1 = x;
                return;
            }
        }
        touched.push_back({x, span.low, x, span.high});
    }

    const PixelLayer& m_layer;
    const Ink m_ink;
    const std::ptrdiff_t m_stride;
    Span* m_waiting = nullptr;
    int m_firstColumn = std::numeric_limits<int>::max();
    int m_lastColumn = -1;
};

// Runs of a one-pixel line's pixels down a column, pressed by the square pen
// into the columns it covers: each run (x, low..high) becomes the rows
// low+first..high+first+width-1 of the columns x+first..x+first+width-1.
class Pen {
public:
    Pen(const PixelLayer& layer, ColumnSpans& spans, int width)
        : m_spans(spans),
          m_first(-(width - 1) / 2),
          m_width(width),
          m_columns(layer.width),
          m_rows(layer.height) {}

    // The pixel (x, y) of a line, in the order of its walk.
    void Pixel(int x, int y) {
        // Only a run still open grows: one already pressed (or a column's
        // run pressed in between) must not swallow the pixels that follow.
        if (m_open && x == m_x && (y == m_high + 1 || y == m_low - 1)) {
            m_low = std::min(m_low, y);
            m_high = std::max(m_high, y);
            return;
        }
        Flush();
        m_x = x;
        m_low = m_high = y;
        m_open = true;
    }
    void Run(int x, int low, int high) {
        Flush();
        Press(x, low, high);
    }
    void Flush() {
        if (m_open) Press(m_x, m_low, m_high);
        m_open = false;
    }
    // Where the pixels of a line can still reach the layer through the pen.
    PixelRect Reach() const {
        return {-m_width, -m_width, m_columns - 1 + m_width, m_rows - 1 + m_width};
    }

private:
    void Press(int x, int low, int high) {
        const int top = std::max(low + m_first, 0);
        const int bottom = std::min(high + m_first + m_width - 1, m_rows - 1);
        if (top > bottom) return;
        const int left = std::max(x + m_first, 0);
        const int right = std::min(x + m_first + m_width - 1, m_columns - 1);
        for (int c = left; c <= right; ++c) m_spans.Add(c, top, bottom);
    }

    ColumnSpans& m_spans;
    const int m_first;
    const int m_width;
    const int m_columns;
    const int m_rows;
    bool m_open = false;
    int m_x = 0;
    int m_low = 0;
    int m_high = 0;
};

// WalkLine's pixels of a line with both ends in reach, where nothing is
// clipped: a trace's step to the next column is a pixel or two, and the
// clipping's set-up (two divisions, floating point) was most of its cost.
template <class Emit>
void WalkInside(PlotPoint a, PlotPoint b, Emit&& emit) {
    const bool xMajor = std::abs(b.x - a.x) >= std::abs(b.y - a.y);
    const int u0 = xMajor ? a.x : a.y, v0 = xMajor ? a.y : a.x;
    const int u1 = xMajor ? b.x : b.y, v1 = xMajor ? b.y : b.x;
    const int su = u1 > u0 ? 1 : -1, sv = v1 > v0 ? 1 : -1;
    const long long du = std::llabs(static_cast<long long>(u1) - u0);
    const long long dv = std::llabs(static_cast<long long>(v1) - v0);
    long long error = du;  // the walk's start, (2 * 0 * dv + du) mod 2 du
    int u = u0, v = v0;
    for (long long i = 0; i <= du; ++i) {
        if (xMajor) {
            emit(u, v);
        } else {
            emit(v, u);
        }
        u += su;
        error += 2 * dv;
        if (error >= 2 * du) {
            error -= 2 * du;
            v += sv;
        }
    }
}

bool Within(const PlotPoint& p, const PixelRect& r) {
    return p.x >= r.x0 && p.x <= r.x1 && p.y >= r.y0 && p.y <= r.y1;
}

// A steep line wholly within reach, as the runs WalkLine's pixels make down
// each column it crosses, in the order of its walk: a trace's segment
// between neighbouring columns is two runs, found without walking its rows.
// Step i of the walk down the rows lies in column x0 + sx * floor((2 i dx +
// dy) / (2 dy)), so column m holds the steps from ceil((2m - 1) dy / (2 dx)).
void SteepRuns(PlotPoint a, PlotPoint b, Pen& pen) {
    const long long dy = std::llabs(static_cast<long long>(b.y) - a.y);
    const long long dx = std::llabs(static_cast<long long>(b.x) - a.x);
    const int sx = b.x > a.x ? 1 : -1;
    const int sy = b.y > a.y ? 1 : -1;
    long long start = 0;
    for (long long m = 0; m <= dx; ++m) {
        const long long next = m == dx ? dy + 1 : ((2 * m + 1) * dy + 2 * dx - 1) / (2 * dx);
        if (next > start) {
            const int from = a.y + sy * static_cast<int>(start);
            const int to = a.y + sy * static_cast<int>(next - 1);
            pen.Run(a.x + sx * static_cast<int>(m), std::min(from, to), std::max(from, to));
        }
        start = std::max(start, next);
    }
}

bool Far(const PlotPoint& p) {
    return p.x > kNear || p.x < -kNear || p.y > kNear || p.y < -kNear;
}

// A segment with an end beyond kNear: one-pixel lines stamped for each pen
// pixel, noting the segment's box for whoever restores the layer.
void StampFarSegment(const PixelLayer& layer, PlotPoint a, PlotPoint b, Rgb colour, int width) {
    const int first = -(width - 1) / 2;
    for (int dy = first; dy < first + width; ++dy) {
        for (int dx = first; dx < first + width; ++dx) {
            RasterLine(layer, Shifted(a.x, dx), Shifted(a.y, dy), Shifted(b.x, dx),
                       Shifted(b.y, dy), colour);
        }
    }
    if (!layer.touched) return;
    const long long reach = width;
    const long long x0 = std::max(std::min<long long>(a.x, b.x) - reach, 0LL);
    const long long x1 =
        std::min<long long>(std::max<long long>(a.x, b.x) + reach, layer.width - 1);
    const long long y0 = std::max(std::min<long long>(a.y, b.y) - reach, 0LL);
    const long long y1 =
        std::min<long long>(std::max<long long>(a.y, b.y) + reach, layer.height - 1);
    if (x0 <= x1 && y0 <= y1) {
        layer.touched->push_back({static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1),
                                  static_cast<int>(y1)});
    }
}

}  // namespace

void RasterPolyline(const PixelLayer& layer, const PlotPoint* points, std::size_t count,
                    Rgb colour) {
    RasterWidePolyline(layer, points, count, colour, 1);
}

void RasterWidePolyline(const PixelLayer& layer, const PlotPoint* points, std::size_t count,
                        Rgb colour, int width) {
    // The picture is the union of the segments' one-pixel lines, each pixel
    // stamped with the square pen; the union does not depend on the order.
    if (count < 2 || width < 1 || layer.width <= 0 || layer.height <= 0) return;
    ColumnSpans spans(layer, colour);
    Pen pen(layer, spans, width);
    const PixelRect reach = pen.Reach();
    for (std::size_t k = 0; k + 1 < count; ++k) {
        const PlotPoint a = points[k];
        const PlotPoint b = points[k + 1];
        if (Far(a) || Far(b)) {
            StampFarSegment(layer, a, b, colour, width);
            continue;
        }
        if (a.x == b.x) {
            // Consecutive points in one column (a trace of more samples than
            // pixels) chain vertical segments whose union is one run.
            int low = std::min(a.y, b.y);
            int high = std::max(a.y, b.y);
            while (k + 2 < count && points[k + 2].x == a.x && !Far(points[k + 2])) {
                ++k;
                low = std::min(low, points[k + 1].y);
                high = std::max(high, points[k + 1].y);
            }
            low = std::max(low, reach.y0);
            high = std::min(high, reach.y1);
            if (a.x >= reach.x0 && a.x <= reach.x1 && low <= high) pen.Run(a.x, low, high);
        } else if (a.y == b.y) {
            if (a.y < reach.y0 || a.y > reach.y1) continue;
            const int left = std::max(std::min(a.x, b.x), reach.x0);
            const int right = std::min(std::max(a.x, b.x), reach.x1);
            for (int x = left; x <= right; ++x) pen.Run(x, a.y, a.y);
        } else if (Within(a, reach) && Within(b, reach)) {
            if (std::abs(b.y - a.y) > std::abs(b.x - a.x)) {
                SteepRuns(a, b, pen);
            } else {
                WalkInside(a, b, [&pen](int x, int y) { pen.Pixel(x, y); });
                pen.Flush();
            }
        } else {
            WalkLine(a.x, a.y, b.x, b.y, reach, [&pen](int x, int y) { pen.Pixel(x, y); });
            pen.Flush();
        }
    }
}

}  // namespace Varnel
