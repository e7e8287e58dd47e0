#pragma once

#include <cstddef>
#include <vector>

#include "display/PlotGeometry.h"

namespace Varnel {

// The columns of each row of a layer that lines were drawn into. Restoring a
// picture's background row by row over only these columns costs a fraction
// of copying the whole layer, which was the largest single cost of a paint.
// Every span is conservative: it may hold pixels no line touched, never
// miss one that a line did.
class DirtyRows {
public:
    // Forgets every span; the layer is `width` x `height` pixels.
    void Reset(int width, int height);

    // Marks what a polyline drawn `penWidth` pixels wide may cover, clipped to
    // the layer; points may lie far outside it. Fewer than two points draw
    // nothing and mark nothing.
    void AddPolyline(const PlotPoint* points, std::size_t count, int penWidth);

    // The span of row `y`, both ends included; empty where first > last.
    int First(int y) const { return m_first[static_cast<std::size_t>(y)]; }
    int Last(int y) const { return m_last[static_cast<std::size_t>(y)]; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }

private:
    void AddBox(long long x0, long long y0, long long x1, long long y1);

    int m_width = 0;
    int m_height = 0;
    std::vector<int> m_first;
    std::vector<int> m_last;
};

}  // namespace Varnel
