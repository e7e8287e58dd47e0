/*
 * Gathers the pixels that need redrawing as flags on a grid of tiles and turns the flagged tiles
 * into a short list of rectangles. Rectangles are added first, singly or as a frame's whole set of
 * lines, and the list is built from the flags on request, without clearing them. The free
 * functions work out which overlay strokes need redrawing: extents are measured once per stroke
 * and kept in the scene's order, and the later steps pair stroke and extent by index.
 */
#include "display/DirtyRegion.h"

#include <algorithm>

namespace Varnel {

// The sizes are derived from one another, so the members must stay declared in this order. Tile
// counts round up: a width of 100 with 32-pixel tiles gives 4 columns, the last reaching past the
// edge. A width or height of zero or less leaves no tiles at all.
DirtyRegion::DirtyRegion(int width, int height, int tileWidthBits, int tileHeightBits)
    : m_width(std::max(width, 0)),
      m_height(std::max(height, 0)),
      m_widthBits(std::clamp(tileWidthBits, 0, 12)),
      m_heightBits(std::clamp(tileHeightBits, 0, 12)),
      m_tileWidth(1 << m_widthBits),
      m_tileHeight(1 << m_heightBits),
      m_columns((m_width + m_tileWidth - 1) / m_tileWidth),
      m_rows((m_height + m_tileHeight - 1) / m_tileHeight),
      m_marked(static_cast<std::size_t>(m_columns) * static_cast<std::size_t>(m_rows), 0) {}

// The corners may come in either order. Both ends are included, so with 32-pixel tiles a span from
// x 30 to 33 marks columns 0 and 1.
void DirtyRegion::Add(const PixelRect& r) {
    const int x0 = std::max(std::min(r.x0, r.x1), 0);
    const int x1 = std::min(std::max(r.x0, r.x1), m_width - 1);
    const int y0 = std::max(std::min(r.y0, r.y1), 0);
    const int y1 = std::min(std::max(r.y0, r.y1), m_height - 1);
    if (x0 > x1 || y0 > y1) return;
    // A frame's lines are thousands of rectangles, most of them within one
    // tile: shifts, not divisions.
    const int first = x0 >> m_widthBits, last = x1 >> m_widthBits;
    for (int row = y0 >> m_heightBits; row <= y1 >> m_heightBits; ++row) {
        unsigned char* tiles = m_marked.data() + static_cast<std::size_t>(row) * m_columns;
        for (int c = first; c <= last; ++c) tiles[c] = 1;
    }
}

// Unlike Add, this expects x0 <= x1 and y0 <= y1. With a scale of 2, device pixels 5 to 9 become
// plot pixels 2 to 4.
void DirtyRegion::AddScaled(const std::vector<PixelRect>& rects, int scale) {
    // A frame's lines are some thousand rectangles, a column each, that lie
    // across the plot: each row of tiles takes them as one span, from the
    // first to the last, which the lines cross anyway.
    const int s = std::max(scale, 1);
    // Kept between calls to save allocating for each frame; assign resets every row, so nothing
    // carries over. A left of m_width with a right of -1 stands for a row that nothing has
    // reached.
    thread_local std::vector<int> left, right;
    left.assign(static_cast<std::size_t>(m_rows), m_width);
    right.assign(static_cast<std::size_t>(m_rows), -1);
    for (const PixelRect& r : rects) {
        const int x0 = std::max(r.x0 / s, 0), x1 = std::min(r.x1 / s, m_width - 1);
        const int y0 = std::max(r.y0 / s, 0), y1 = std::min(r.y1 / s, m_height - 1);
        if (x0 > x1 || y0 > y1) continue;
        for (int row = y0 >> m_heightBits; row <= y1 >> m_heightBits; ++row) {
            left[row] = std::min(left[row], x0);
            right[row] = std::max(right[row], x1);
        }
    }
    for (int row = 0; row < m_rows; ++row) {
        if (right[row] < left[row]) continue;
        unsigned char* tiles = m_marked.data() + static_cast<std::size_t>(row) * m_columns;
        for (int c = left[row] >> m_widthBits; c <= right[row] >> m_widthBits; ++c) tiles[c] = 1;
    }
}

bool DirtyRegion::Empty() const {
    return std::find(m_marked.begin(), m_marked.end(), 1) == m_marked.end();
}

// Tiles are read row by row, left to right. A run with the same left and right edges as one in the
// row directly above lengthens that rectangle; any other run starts a new one. The results never
// overlap, which is what CoveredBy asks of its list.
std::vector<PixelRect> DirtyRegion::Rects() const {
    // The open runs are held as indices into this vector, since push_back may move its elements.
    std::vector<PixelRect> out;
    // The runs of the row of tiles above, still open to join the rows below.
    std::vector<std::size_t> open, next;
    for (int row = 0; row < m_rows; ++row) {
        const unsigned char* tiles = m_marked.data() + static_cast<std::size_t>(row) * m_columns;
        const int y0 = row * m_tileHeight;
        const int y1 = std::min(y0 + m_tileHeight, m_height) - 1;
        next.clear();
        for (int c = 0; c < m_columns;) {
            if (!tiles[c]) {
                ++c;
                continue;
            }
            int end = c;
            while (end + 1 < m_columns && tiles[end + 1]) ++end;
            const int x0 = c * m_tileWidth;
            // Cut to the plot: at a width of 100 the fourth 32-pixel tile ends at 99, not 127.
            const int x1 = std::min((end + 1) * m_tileWidth, m_width) - 1;
            const auto same = std::find_if(open.begin(), open.end(), [&](std::size_t i) {
                return out[i].x0 == x0 && out[i].x1 == x1;
            });
            if (same != open.end()) {
                out[*same].y1 = y1;
                next.push_back(*same);
            } else {
                out.push_back({x0, y0, x1, y1});
                next.push_back(out.size() - 1);
            }
            c = end + 1;
        }
        // Runs that were not continued drop out here, so an empty row of tiles ends every
        // rectangle above it and no gap is bridged.
        open.swap(next);
    }
    return out;
}

// Compares areas: a 10 by 10 rectangle wants 100 pixels, and two halves holding 50 each cover it.
// Overlapping rectangles would be counted twice and could hide a gap. An empty rectangle counts as
// covered.
bool CoveredBy(const std::vector<PixelRect>& disjoint, const PixelRect& r) {
    if (r.x1 < r.x0 || r.y1 < r.y0) return true;
    const long long want = static_cast<long long>(r.x1 - r.x0 + 1) * (r.y1 - r.y0 + 1);
    long long held = 0;
    for (const PixelRect& d : disjoint) {
        const int x0 = std::max(d.x0, r.x0), x1 = std::min(d.x1, r.x1);
        const int y0 = std::max(d.y0, r.y0), y1 = std::min(d.y1, r.y1);
        if (x0 <= x1 && y0 <= y1) held += static_cast<long long>(x1 - x0 + 1) * (y1 - y0 + 1);
    }
    return held >= want;
}

// Gives exactly one extent per stroke, in the scene's order, because the functions below look
// extents up by the stroke's index.
std::vector<PixelRect> OverlayExtents(const PlotScene& scene, const TextMeasure& measure) {
    std::vector<PixelRect> out;
    out.reserve(scene.size());
    for (const PlotStroke& s : scene) {
        PixelRect r;
        switch (s.kind) {
            case PlotStroke::Kind::Box:
                r = {s.x0, s.y0, s.x1, s.y1};
                break;
            case PlotStroke::Kind::Text: {
                const TextSize size = measure.Measure(s.text, s.font);
                r = {s.x0, s.y0, s.x0 + size.width, s.y0 + size.height};
                break;
            }
            case PlotStroke::Kind::DottedLine:
            case PlotStroke::Kind::DashedLine:
            case PlotStroke::Kind::Line:
                // A line may run in either direction, so its ends are sorted before the margin is
                // added.
                r = {std::min(s.x0, s.x1), std::min(s.y0, s.y1), std::max(s.x0, s.x1),
                     std::max(s.y0, s.y1)};
                break;
        }
        out.push_back({r.x0 - 1, r.y0 - 1, r.x1 + 1, r.y1 + 1});
    }
    return out;
}

namespace {

// Every field that these functions or the drawing could tell apart is compared; a new field in a
// stroke has to be added here, or a change in it would go unnoticed.
bool SameStroke(const PlotStroke& a, const PlotStroke& b) {
    return a.kind == b.kind && a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1 &&
           a.colour.r == b.colour.r && a.colour.g == b.colour.g && a.colour.b == b.colour.b &&
           a.fill.r == b.fill.r && a.fill.g == b.fill.g && a.fill.b == b.fill.b &&
           a.font == b.font && a.text == b.text;
}

// The extents of the strokes of `from` that `in` has no unclaimed twin of.
void AddUnmatched(const PlotScene& from, const std::vector<PixelRect>& extents, const PlotScene& in,
                  std::vector<PixelRect>& out) {
    // Each stroke of the other scene can answer for one twin only: if two identical strokes become
    // one, the second finds no partner and its extent is reported.
    std::vector<bool> claimed(in.size(), false);
    for (std::size_t i = 0; i < from.size() && i < extents.size(); ++i) {
        bool found = false;
        for (std::size_t j = 0; j < in.size() && !found; ++j) {
            if (!claimed[j] && SameStroke(from[i], in[j])) found = claimed[j] = true;
        }
        if (!found) out.push_back(extents[i]);
    }
}

}  // namespace

// Matching runs both ways, so a stroke that moved yields its old place, to be cleared, and its new
// one, to be drawn. Position in the list is not compared: strokes that merely swap their drawing
// order count as unchanged.
std::vector<PixelRect> ChangedOverlay(const PlotScene& before,
                                      const std::vector<PixelRect>& beforeExtents,
                                      const PlotScene& after,
                                      const std::vector<PixelRect>& afterExtents) {
    std::vector<PixelRect> out;
    AddUnmatched(before, beforeExtents, after, out);
    AddUnmatched(after, afterExtents, before, out);
    return out;
}

// The margin can take an extent past the plot's edge, for example to -1; Add cuts that off.
void AddFrameOverlay(DirtyRegion& region, const PlotScene& scene,
                     const std::vector<PixelRect>& extents) {
    for (std::size_t i = 0; i < scene.size() && i < extents.size(); ++i) {
        if (scene[i].kind == PlotStroke::Kind::Box || scene[i].kind == PlotStroke::Kind::Text)
            region.Add(extents[i]);
    }
}

}  // namespace Varnel
