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

void PersistenceLayer::Clear() {
    for (int c = 0; c < 2; ++c) {
        std::fill(m_light[c].begin(), m_light[c].end(), std::uint8_t{0});
        m_lit[c] = false;
    }
}

void PersistenceLayer::Resize(int width, int height) {
    if (width == m_width && height == m_height) return;
    m_width = std::max(0, width);
    m_height = std::max(0, height);
    for (auto& light : m_light) light.assign(static_cast<std::size_t>(m_width) * m_height, 0);
    m_lit = {false, false};
}

void PersistenceLayer::Fade() {
    const unsigned keep = static_cast<unsigned>(KeepPerFrame(m_level));
    if (keep >= 256) return;
    for (int c = 0; c < 2; ++c) {
        if (!m_lit[c]) continue;
        // Eight pixels at a time: the even and the odd bytes each spread over
        // 16-bit lanes, where v * keep (at most 255 * 255) cannot carry over.
        std::uint8_t* v = m_light[c].data();
        const std::size_t n = m_light[c].size();
        constexpr std::uint64_t kLow = 0x00FF00FF00FF00FFull;
        std::size_t i = 0;
        for (; i + 8 <= n; i += 8) {
            std::uint64_t x;
            std::memcpy(&x, v + i, 8);
            if (x == 0) continue;
            const std::uint64_t even = ((x & kLow) * keep >> 8) & kLow;
            const std::uint64_t odd = (((x >> 8) & kLow) * keep) & ~kLow;
            x = even | odd;
            std::memcpy(v + i, &x, 8);
        }
        for (; i < n; ++i) v[i] = static_cast<std::uint8_t>((v[i] * keep) >> 8);
    }
}

void PersistenceLayer::AddTrace(int channel, const std::vector<PlotPoint>& points, int lineWidth) {
    if (m_width == 0 || m_height == 0 || points.size() < 2) return;
    // The rasterizer writes three colour bytes a pixel; one byte a pixel with
    // all three at the same place lights it at full brightness.
    PixelLayer layer;
    layer.pixels = m_light[channel].data();
    layer.width = m_width;
    layer.height = m_height;
    layer.stride = m_width;
    layer.bytesPerPixel = 1;
    layer.redOffset = layer.greenOffset = layer.blueOffset = 0;
    if (lineWidth > 1) {
        RasterWidePolyline(layer, points.data(), points.size(), Rgb{255, 255, 255}, lineWidth);
    } else {
        RasterPolyline(layer, points.data(), points.size(), Rgb{255, 255, 255});
    }
    m_lit[channel] = true;
}

void PersistenceLayer::Compose(const PixelLayer& layer) const {
    const int w = std::min(layer.width, m_width);
    const int h = std::min(layer.height, m_height);
    const Rgb colours[2] = {Channel1Colour, Channel2Colour};
    for (int c = 0; c < 2; ++c) {
        if (!m_lit[c]) continue;
        const Rgb col = colours[c];
        for (int y = 0; y < h; ++y) {
            const std::uint8_t* light = m_light[c].data() + static_cast<std::size_t>(y) * m_width;
            std::uint8_t* row = layer.pixels + y * layer.stride;
            for (int x = 0; x < w; ++x) {
                // Most of the layer is dark: step over it eight pixels at a time.
                if ((x & 7) == 0 && x + 8 <= w) {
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

}  // namespace Varnel
