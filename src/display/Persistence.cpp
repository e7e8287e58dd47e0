#include "display/Persistence.h"

#include <algorithm>
#include <cstring>

namespace Varnel {

int PersistenceLayer::KeepPerFrame(PersistenceLevel level) {
    switch (level) {
        case PersistenceLevel::Off:
            return 0;
        case PersistenceLevel::Short:
            return 180;  // 0.70 a frame: under 3 % after 10 frames
        case PersistenceLevel::Long:
            return 243;  // 0.95 a frame: under 5 % after 60 frames
        case PersistenceLevel::Infinite:
            return 256;
    }
    return 0;
}

void PersistenceLayer::SetLevel(PersistenceLevel level) {
    if (level == m_level) return;
    m_level = level;
    Clear();
}

namespace {

bool IsEmpty(const PixelRect& r) {
    return r.x1 < r.x0 || r.y1 < r.y0;
}

PixelRect Union(const PixelRect& a, const PixelRect& b) {
    if (IsEmpty(a)) return b;
    if (IsEmpty(b)) return a;
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

bool Inside(const PixelRect& r, const PixelRect& outer) {
    return !IsEmpty(outer) && r.x0 >= outer.x0 && r.y0 >= outer.y0 && r.x1 <= outer.x1 &&
           r.y1 <= outer.y1;
}

PixelRect Clipped(const PixelRect& r, int width, int height) {
    return {std::max(r.x0, 0), std::max(r.y0, 0), std::min(r.x1, width - 1),
            std::min(r.y1, height - 1)};
}

// Past this many noted columns between two compositions (a caller that never
// composes), they are kept as the one box around them.
constexpr std::size_t kMostNewRects = 1u << 16;

constexpr PixelRect kNoRect{0, 0, -1, -1};

// What mixing a rectangle again costs beyond its pixels, in pixels: its rows'
// setup and first touches of memory.
constexpr std::size_t kRectCost = 32;

}  // namespace

void PersistenceLayer::GrowBox(const PixelRect& r) {
    m_box = Union(m_box, r);
}

void PersistenceLayer::SetColours(Rgb channel1, Rgb channel2) {
    const auto same = [](Rgb a, Rgb b) { return a.r == b.r && a.g == b.g && a.b == b.b; };
    if (same(channel1, m_colours[0]) && same(channel2, m_colours[1])) return;
    m_colours = {channel1, channel2};
    m_composedValid = false;
}

void PersistenceLayer::Clear() {
    // Only the lit box holds anything to put out.
    if (!IsEmpty(m_box)) {
        const std::size_t from = static_cast<std::size_t>(m_box.y0) * m_width;
        const std::size_t to = static_cast<std::size_t>(m_box.y1 + 1) * m_width;
        for (auto& light : m_light) {
            std::fill(light.begin() + static_cast<std::ptrdiff_t>(from),
                      light.begin() + static_cast<std::ptrdiff_t>(to), std::uint8_t{0});
        }
    }
    m_dirty = Union(m_dirty, m_box);
    for (const PixelRect& r : m_newRects) m_dirty = Union(m_dirty, r);
    m_newRects.clear();
    m_box = kNoRect;
    m_lit = {false, false};
}

void PersistenceLayer::Resize(int width, int height) {
    if (width == m_width && height == m_height) return;
    m_width = std::max(0, width);
    m_height = std::max(0, height);
    for (auto& light : m_light) light.assign(static_cast<std::size_t>(m_width) * m_height, 0);
    m_lit = {false, false};
    m_box = kNoRect;
    m_dirty = kNoRect;
    m_newRects.clear();
    m_composedValid = false;
}

void PersistenceLayer::Fade() {
    const unsigned keep = static_cast<unsigned>(KeepPerFrame(m_level));
    if (keep >= 256 || IsEmpty(m_box)) return;
    // Every lit pixel changes: the composition has to be made again over the
    // box, as it is before this frame's traces grow it.
    m_dirty = Union(m_dirty, m_box);
    const std::size_t from = static_cast<std::size_t>(m_box.y0) * m_width;
    const std::size_t n = static_cast<std::size_t>(m_box.y1 + 1) * m_width;
    for (int c = 0; c < 2; ++c) {
        if (!m_lit[c]) continue;
        // Eight pixels at a time: the even and the odd bytes each spread over
        // 16-bit lanes, where v * keep (at most 255 * 255) cannot carry over.
        std::uint8_t* v = m_light[c].data();
        constexpr std::uint64_t kLow = 0x00FF00FF00FF00FFull;
        std::uint64_t left = 0;  // any brightness left after this frame
        std::size_t i = from;
        for (; i + 8 <= n; i += 8) {
            std::uint64_t x;
            std::memcpy(&x, v + i, 8);
            if (x == 0) continue;
            const std::uint64_t even = ((x & kLow) * keep >> 8) & kLow;
            const std::uint64_t odd = (((x >> 8) & kLow) * keep) & ~kLow;
            x = even | odd;
            left |= x;
            std::memcpy(v + i, &x, 8);
        }
        for (; i < n; ++i) {
            v[i] = static_cast<std::uint8_t>((v[i] * keep) >> 8);
            left |= v[i];
        }
        if (left == 0) m_lit[c] = false;
    }
    // All of it faded to nothing: nothing left to dim or mix.
    if (!m_lit[0] && !m_lit[1]) m_box = kNoRect;
}

void PersistenceLayer::AddTrace(int channel, const std::vector<PlotPoint>& points, int lineWidth) {
    if (m_width == 0 || m_height == 0 || points.size() < 2) return;
    // The rasterizer writes three colour bytes a pixel; one byte a pixel with
    // all three at the same place lights it at full brightness. It notes the
    // columns it wrote: where the composition has to be made again.
    PixelLayer layer;
    layer.pixels = m_light[channel].data();
    layer.width = m_width;
    layer.height = m_height;
    layer.stride = m_width;
    layer.bytesPerPixel = 1;
    layer.redOffset = layer.greenOffset = layer.blueOffset = 0;
    const std::size_t before = m_newRects.size();
    // Infinite never dims, so the frame's trace changes the picture only
    // where it lights a pixel for the first time; a steady signal's trace
    // runs where the last one did. It is drawn apart, and only its columns
    // with a new pixel are kept to mix again.
    const bool apart = m_level == PersistenceLevel::Infinite;
    if (apart) {
        m_scratch.resize(m_light[channel].size());
        layer.pixels = m_scratch.data();
        m_scratchRects.clear();
        layer.touched = &m_scratchRects;
    } else {
        layer.touched = &m_newRects;
    }
    if (lineWidth > 1) {
        RasterWidePolyline(layer, points.data(), points.size(), Rgb{255, 255, 255}, lineWidth);
    } else {
        RasterPolyline(layer, points.data(), points.size(), Rgb{255, 255, 255});
    }
    if (apart) {
        std::uint8_t* light = m_light[channel].data();
        PixelRect around = kNoRect;
        std::size_t area = 0;
        for (const PixelRect& r : m_scratchRects) {
            around = Union(around, r);
            area += static_cast<std::size_t>(r.x1 - r.x0 + 1) * (r.y1 - r.y0 + 1) + kRectCost;
        }
        const std::size_t box =
            IsEmpty(around)
                ? 0
                : static_cast<std::size_t>(around.x1 - around.x0 + 1) * (around.y1 - around.y0 + 1);
        // A dense trace's columns lie over each other many times: then the
        // box around them row by row, eight pixels at a time, each row's new
        // pixels noted as one span.
        // Down a column each pixel is a row of its own in memory, along a row
        // eight go at once: the rows win once the columns cover a sixteenth.
        const bool byRows = area * 16 > box;
        for (int y = around.y0; byRows && y <= around.y1; ++y) {
            const std::size_t row = static_cast<std::size_t>(y) * m_width;
            std::uint8_t* drawn = m_scratch.data() + row;
            std::uint8_t* lit = light + row;
            int first = m_width, last = -1;
            int x = around.x0;
            // Both layers hold only 0 and 255 a pixel: whole words at a time.
            for (; x + 8 <= around.x1 + 1; x += 8) {
                std::uint64_t d;
                std::memcpy(&d, drawn + x, 8);
                if (d == 0) continue;
                std::uint64_t l;
                std::memcpy(&l, lit + x, 8);
                const std::uint64_t fresh = d & ~l;
                std::memset(drawn + x, 0, 8);
                if (fresh == 0) continue;
                l |= d;
                std::memcpy(lit + x, &l, 8);
                // Whatever the byte order, the first and last fresh pixel.
                std::uint8_t bytes[8];
                std::memcpy(bytes, &fresh, 8);
                for (int k = 0; k < 8; ++k) {
                    if (!bytes[k]) continue;
                    first = std::min(first, x + k);
                    last = std::max(last, x + k);
                }
            }
            for (; x <= around.x1; ++x) {
                if (!drawn[x]) continue;
                drawn[x] = 0;
                if (lit[x]) continue;
                lit[x] = 255;
                first = std::min(first, x);
                last = x;
            }
            if (last >= 0) m_newRects.push_back({first, y, last, y});
        }
        for (const PixelRect& r : m_scratchRects) {
            if (byRows) break;
            bool fresh = false;
            for (int y = r.y0; y <= r.y1; ++y) {
                const std::size_t row = static_cast<std::size_t>(y) * m_width;
                for (int x = r.x0; x <= r.x1; ++x) {
                    std::uint8_t& drawn = m_scratch[row + x];
                    if (!drawn) continue;
                    drawn = 0;
                    if (light[row + x]) continue;
                    light[row + x] = 255;
                    fresh = true;
                }
            }
            if (fresh) m_newRects.push_back(r);
        }
    }
    for (std::size_t i = before; i < m_newRects.size(); ++i) GrowBox(m_newRects[i]);
    if (m_newRects.size() > kMostNewRects) {
        for (const PixelRect& r : m_newRects) m_dirty = Union(m_dirty, r);
        m_newRects.clear();
    }
    m_lit[channel] = true;
}

void PersistenceLayer::MixRect(const PixelLayer& layer, const PixelRect& r) const {
    for (int c = 0; c < 2; ++c) {
        if (!m_lit[c]) continue;
        const Rgb col = m_colours[c];
        for (int y = r.y0; y <= r.y1; ++y) {
            const std::uint8_t* light = m_light[c].data() + static_cast<std::size_t>(y) * m_width;
            std::uint8_t* row = layer.pixels + y * layer.stride;
            for (int x = r.x0; x <= r.x1; ++x) {
                // Most of the layer is dark: step over it eight pixels at a time.
                if (x + 8 <= r.x1 + 1) {
                    std::uint64_t eight;
                    std::memcpy(&eight, light + x, 8);
                    if (eight == 0) {
                        x += 7;
                        continue;
                    }
                }
                const unsigned a = light[x];
                if (a == 0) continue;
                std::uint8_t* p = row + static_cast<std::ptrdiff_t>(x) * layer.bytesPerPixel;
                if (a == 255) {  // all of an infinite layer, the newest trace of the others
                    p[layer.redOffset] = col.r;
                    p[layer.greenOffset] = col.g;
                    p[layer.blueOffset] = col.b;
                    continue;
                }
                // t / 255 for t below 65535, without a division.
                auto mix = [a](std::uint8_t under, std::uint8_t over) {
                    const unsigned t = under * (255 - a) + over * a + 127;
                    return static_cast<std::uint8_t>((t + 1 + (t >> 8)) >> 8);
                };
                p[layer.redOffset] = mix(p[layer.redOffset], col.r);
                p[layer.greenOffset] = mix(p[layer.greenOffset], col.g);
                p[layer.blueOffset] = mix(p[layer.blueOffset], col.b);
            }
        }
    }
}

void PersistenceLayer::Compose(const PixelLayer& layer) const {
    const PixelRect r =
        Clipped(m_box, std::min(layer.width, m_width), std::min(layer.height, m_height));
    if (!IsEmpty(r)) MixRect(layer, r);
}

void PersistenceLayer::ComposeOver(const std::uint8_t* grid, const PixelLayer& shape,
                                   bool gridChanged, std::vector<PixelRect>& changed) {
    const std::size_t pixelBytes = static_cast<std::size_t>(shape.bytesPerPixel);
    const std::size_t rowBytes = static_cast<std::size_t>(shape.width) * pixelBytes;
    const PixelLayer& was = m_composedShape;
    const bool sameShape =
        m_composedValid && shape.width == was.width && shape.height == was.height &&
        shape.bytesPerPixel == was.bytesPerPixel && shape.redOffset == was.redOffset &&
        shape.greenOffset == was.greenOffset && shape.blueOffset == was.blueOffset;
    const int w = std::min(shape.width, m_width);
    const int h = std::min(shape.height, m_height);
    if (!sameShape || gridChanged) {
        m_composed.assign(grid, grid + rowBytes * static_cast<std::size_t>(shape.height));
    }
    PixelLayer composed = shape;
    composed.pixels = m_composed.data();
    composed.stride = static_cast<std::ptrdiff_t>(rowBytes);
    composed.touched = nullptr;
    if (!sameShape || gridChanged) {
        Compose(composed);
        changed.push_back({0, 0, shape.width - 1, shape.height - 1});
        m_composedShape = composed;
        m_composedValid = true;
    } else {
        const PixelRect dirty = Clipped(m_dirty, w, h);
        // Infinite's pixels are all or nothing, its layer only ever gains:
        // mixed again, a rectangle is the same whatever was under it, with
        // no need of the grid back first.
        const bool gains = m_level == PersistenceLevel::Infinite;
        auto redo = [&](const PixelRect& r, bool overGrid = true) {
            const std::size_t offset = static_cast<std::size_t>(r.x0) * pixelBytes;
            const std::size_t bytes = static_cast<std::size_t>(r.x1 - r.x0 + 1) * pixelBytes;
            for (int y = r.y0; overGrid && y <= r.y1; ++y) {
                std::memcpy(m_composed.data() + rowBytes * y + offset, grid + rowBytes * y + offset,
                            bytes);
            }
            MixRect(composed, r);
            changed.push_back(r);
        };
        if (!IsEmpty(dirty)) redo(dirty);
        // The columns one by one while they are few and apart; a dense or
        // noisy trace's (each pixel in several, down the rows against the
        // memory's grain) as the one box around them, row by row.
        PixelRect around = kNoRect;
        std::size_t area = 0;
        for (const PixelRect& rect : m_newRects) {
            const PixelRect r = Clipped(rect, w, h);
            if (IsEmpty(r) || Inside(r, dirty)) continue;
            around = Union(around, r);
            area += static_cast<std::size_t>(r.x1 - r.x0 + 1) * (r.y1 - r.y0 + 1) + kRectCost;
        }
        if (!IsEmpty(around)) {
            const std::size_t box =
                static_cast<std::size_t>(around.x1 - around.x0 + 1) * (around.y1 - around.y0 + 1);
            if (area * 4 > box) {
                redo(around, !gains);
            } else {
                for (const PixelRect& rect : m_newRects) {
                    const PixelRect r = Clipped(rect, w, h);
                    if (!IsEmpty(r) && !Inside(r, dirty)) redo(r, !gains);
                }
            }
        }
    }
    m_newRects.clear();
    m_dirty = kNoRect;
}

}  // namespace Varnel
