#pragma once

#include <string>

#include "display/NoticeGeometry.h"
#include "display/PlotGeometry.h"

namespace Varnel {

// The horizontal zoom of the time traces: which part of the frame on screen
// the plot shows, as fractions of the frame's width, so it stays on the same
// part of the frame when the window is resized or a new frame comes in. At
// x1 the plot shows the whole frame and draws as it always has. The plot's
// pixel geometry takes it as a ZoomSpan (PlotGeometry.h) at a given width.
class TimeZoom {
public:
    static constexpr int kMaxFactor = 64;

    int Factor() const { return m_factor; }
    bool Zoomed() const { return m_factor > 1; }
    // The frame's fraction at the plot's left edge; the plot shows
    // 1 / Factor() of the frame from there.
    double Start() const { return m_start; }
    double Visible() const { return 1.0 / m_factor; }

    // Doubles the factor `steps` times (halves it for negative steps), held
    // inside x1..x64, keeping the part of the frame under the plot's fraction
    // `at` (0 left edge, 1 right edge) where it is, as far as the frame's
    // ends allow. False when nothing changed.
    bool ZoomAround(double at, int steps);
    // Moves the view by `fraction` of the plot's width (positive: on to the
    // later part of the frame), held inside the frame.
    bool Pan(double fraction);
    // By `pixels` of a plot `width` pixels wide, as a drag moves the picture:
    // dragging to the right (positive) brings the earlier part into view.
    bool Drag(int pixels, int width);
    bool Reset();

    // The frame's fraction shown at the plot's fraction `at`, and back.
    double FrameFraction(double at) const { return m_start + at / m_factor; }
    double PlotFraction(double frame) const { return (frame - m_start) * m_factor; }
    // The frame laid out over Factor() plot widths, of which the plot shows
    // the part that starts Offset pixels in; whole pixels, so the grid, the
    // traces and the cursors of one paint agree.
    ZoomSpan SpanAt(int width) const;

    bool operator==(const TimeZoom& o) const {
        return m_factor == o.m_factor && m_start == o.m_start;
    }
    bool operator!=(const TimeZoom& o) const { return !(*this == o); }

private:
    void Clamp();

    int m_factor = 1;
    double m_start = 0.0;
};

// The zoom bar's caption: the factor and what the measurements cover
// ("x8  measurements: whole frame", the multiplication sign for the x).
std::string ZoomCaption(int factor);

// Where the zoom bar goes, along the plot's top edge between the scale
// labels' columns: the caption at `caption`, and a frame the width of the
// whole frame (`frame`) with the part on screen filled (`shown`), each as a
// box's corners. Nothing (an empty frame) where the plot is too narrow.
struct ZoomBarLayout {
    struct Box {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    };
    Box frame;
    Box shown;
    PlotPoint caption;
    bool Empty() const { return frame.x1 <= frame.x0; }
};
ZoomBarLayout LayOutZoomBar(const TimeZoom& zoom, int width, TextSize caption, int sideWidth);

}  // namespace Varnel
