// The zoom bar of the overlay layer: which part of the frame the time plot
// shows, drawn only while it is zoomed.
#include <algorithm>

#include "display/PlotModel.h"

namespace Varnel {

void PlotModel::ComposeZoomBar(int width, int height, const TextMeasure& measure,
                               PlotScene& out) const {
    if (!ZoomApplies() || height <= 0) return;
    const PlotPalette& palette = Palette();
    std::string caption = ZoomCaption(m_zoom.Factor());
    const TextSize size = measure.Measure(caption, PlotFont::ScaleLabels);
    // Clear of the scale labels' columns at both sides, and of M's beside
    // channel 1's.
    int side = 0;
    for (int c = 0; c < 2; ++c) {
        for (const int row : {0, 10}) {
            side = std::max(
                side,
                measure.Measure(ScaleLabelText(ShownScaleMv(c), row), PlotFont::ScaleLabels).width);
        }
    }
    side += 8;
    if (m_extras.MathShown()) side *= 2;
    const ZoomBarLayout bar = LayOutZoomBar(m_zoom, width, size, side);
    if (bar.Empty()) return;
    auto box = [&out](const ZoomBarLayout::Box& b, Rgb frame, Rgb fill) {
        PlotStroke s;
        s.kind = PlotStroke::Kind::Box;
        s.x0 = b.x0;
        s.y0 = b.y0;
        s.x1 = b.x1;
        s.y1 = b.y1;
        s.colour = frame;
        s.fill = fill;
        out.push_back(std::move(s));
    };
    box(bar.frame, palette.grid, palette.background);
    box(bar.shown, palette.grid, palette.grid);
    AddTextStroke(out, std::move(caption), bar.caption, palette.grid, PlotFont::ScaleLabels);
}

}  // namespace Varnel
