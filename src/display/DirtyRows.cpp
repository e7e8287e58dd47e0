#include "display/DirtyRows.h"

#include <algorithm>

namespace Varnel {

void DirtyRows::Reset(int width, int height) {
    m_width = std::max(width, 0);
    m_height = std::max(height, 0);
    m_first.assign(static_cast<std::size_t>(m_height), m_width);
    m_last.assign(static_cast<std::size_t>(m_height), -1);
}

void DirtyRows::AddBox(long long x0, long long y0, long long x1, long long y1) {
    if (x1 < 0 || y1 < 0 || x0 >= m_width || y0 >= m_height) return;
    const int left = static_cast<int>(std::max(x0, 0LL));
    const int right = static_cast<int>(std::min<long long>(x1, m_width - 1));
    const int top = static_cast<int>(std::max(y0, 0LL));
    const int bottom = static_cast<int>(std::min<long long>(y1, m_height - 1));
    for (int y = top; y <= bottom; ++y) {
        const std::size_t row = static_cast<std::size_t>(y);
        m_first[row] = std::min(m_first[row], left);
        m_last[row] = std::max(m_last[row], right);
    }
}

void DirtyRows::AddPolyline(const PlotPoint* points, std::size_t count, int penWidth) {
    // A square pen of this width reaches this far from the line's centre on
    // every side (its extra pixel of an even width included).
    const long long reach = std::max(penWidth, 1) / 2 + 1;
    for (std::size_t k = 1; k < count; ++k) {
        const PlotPoint& a = points[k - 1];
        const PlotPoint& b = points[k];
        // The segment's box: tight for a trace's segments, which join
        // neighbouring columns; loose but safe for a long diagonal.
        AddBox(static_cast<long long>(std::min(a.x, b.x)) - reach,
               static_cast<long long>(std::min(a.y, b.y)) - reach,
               static_cast<long long>(std::max(a.x, b.x)) + reach,
               static_cast<long long>(std::max(a.y, b.y)) + reach);
    }
}

}  // namespace Varnel
