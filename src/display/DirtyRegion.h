#pragma once

#include <vector>

#include "display/LineRaster.h"
#include "display/PlotModel.h"

namespace Varnel {

// The parts of the plot a new frame changes, gathered as tiles: the lines a
// frame draws are thousands of thin rectangles, and the toolkit is handed a
// few dozen rectangles that cover them all. A frame whose traces fill a
// band of the plot then redraws that band and the readouts, not the whole
// window.
class DirtyRegion {
public:
    // A plot of `width` x `height` pixels, cut into tiles of 2^tileWidthBits x
    // 2^tileHeightBits pixels.
    DirtyRegion(int width, int height, int tileWidthBits = 5, int tileHeightBits = 3);

    // Pixels x0..x1, y0..y1, both ends included; whatever lies outside the
    // plot is left out.
    void Add(const PixelRect& r);
    // A frame's lines: each rectangle divided by `scale` first (the layer's
    // device pixels of a dense screen to the plot's pixels), and each row of
    // tiles covered from the first of them that reaches it to the last.
    void AddScaled(const std::vector<PixelRect>& rects, int scale);
    bool Empty() const;
    // Rectangles (ends included) that cover every pixel added and lie inside
    // the plot: a run of tiles in a row of tiles, joined with the rows below
    // that have the same run.
    std::vector<PixelRect> Rects() const;

private:
    int m_width;
    int m_height;
    int m_widthBits;
    int m_heightBits;
    int m_tileWidth;
    int m_tileHeight;
    int m_columns;
    int m_rows;
    std::vector<unsigned char> m_marked;  // a tile's flag, row by row
};

// Whether `r` lies wholly inside the union of `disjoint`, rectangles that do
// not overlap (a paint's clip, as the toolkit gives it): the parts of `r`
// they hold add up to all of it.
bool CoveredBy(const std::vector<PixelRect>& disjoint, const PixelRect& r);

// Where the overlay's strokes lie: a box with its frame, a line's ends, a
// text from its corner over its size in `measure`; a pixel's margin round
// each, since the toolkit may set a text a pixel beyond its measured size.
std::vector<PixelRect> OverlayExtents(const PlotScene& scene, const TextMeasure& measure);

// Where two overlays differ: the extents of the strokes of `before` that
// `after` no longer has, and of those of `after` that `before` did not have
// (the same kind, place, colours, font and text). The rest of the overlay is
// on screen as it is.
std::vector<PixelRect> ChangedOverlay(const PlotScene& before,
                                      const std::vector<PixelRect>& beforeExtents,
                                      const PlotScene& after,
                                      const std::vector<PixelRect>& afterExtents);

// The overlay a new frame may change, ahead of drawing it: its boxes and
// texts (the readouts' figures); its lines (cursors, the level line) move
// only at the user's hand.
void AddFrameOverlay(DirtyRegion& region, const PlotScene& scene,
                     const std::vector<PixelRect>& extents);

}  // namespace Varnel
