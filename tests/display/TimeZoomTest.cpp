// The time plot's zoom: the view's arithmetic, the pixels it gives the
// traces, the grid and the cursors, and the zoom bar.
#include "display/TimeZoom.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "display/PlotGeometry.h"
#include "display/PlotModel.h"
#include "protocol/FrameEncoder.h"

namespace Varnel {
namespace {

TimeZoom ZoomedTo(int factor, double start) {
    TimeZoom z;
    z.ZoomAround(0.0, static_cast<int>(std::lround(std::log2(factor))));
    z.Pan(start * factor);
    return z;
}

TEST(TimeZoom, ZoomKeepsThePointUnderTheMouseWhereTheEndsAllow) {
    struct Case {
        int factor;
        double start;
        double at;
        int steps;
        bool changed;
        int newFactor;
        double newStart;
    };
    const Case cases[] = {
        {1, 0.0, 0.5, 1, true, 2, 0.25},             // around the middle
        {1, 0.0, 0.0, 1, true, 2, 0.0},              // at the left edge
        {1, 0.0, 1.0, 1, true, 2, 0.5},              // at the right edge
        {1, 0.0, 0.3, 3, true, 8, 0.3 - 0.3 / 8},    // three notches at once
        {1, 0.0, 0.5, 9, true, 64, 0.5 - 0.5 / 64},  // held at x64
        {64, 0.2, 0.5, 1, false, 64, 0.2},
        {1, 0.0, 0.5, -1, false, 1, 0.0},  // nothing below x1
        {4, 0.5, 0.5, -1, true, 2, 0.5 + 0.125 - 0.25},
        {2, 0.5, 0.9, -1, true, 1, 0.0},            // back to x1: the whole frame
        {8, 0.0, 0.1, -2, true, 2, 0.0},            // the left end holds it
        {8, 0.875, 0.9, -1, true, 4, 0.75},         // the right end holds it
        {4, 0.25, 2.0, 1, true, 8, 0.5 - 1.0 / 8},  // a point past the edge counts as the edge
    };
    for (const Case& c : cases) {
        TimeZoom z = ZoomedTo(c.factor, c.start);
        ASSERT_EQ(z.Factor(), c.factor);
        ASSERT_DOUBLE_EQ(z.Start(), c.start);
        EXPECT_EQ(z.ZoomAround(c.at, c.steps), c.changed) << c.factor << " at " << c.at;
        EXPECT_EQ(z.Factor(), c.newFactor) << c.factor << " at " << c.at;
        EXPECT_NEAR(z.Start(), c.newStart, 1e-12) << c.factor << " at " << c.at;
    }
    // Away from the ends the frame's point under the mouse is where it was.
    for (const double at : {0.1, 0.37, 0.5, 0.83}) {
        TimeZoom z = ZoomedTo(4, 0.4);
        const double before = z.FrameFraction(at);
        z.ZoomAround(at, 1);
        EXPECT_NEAR(z.FrameFraction(at), before, 1e-12) << at;
        EXPECT_NEAR(z.PlotFraction(before), at, 1e-12) << at;
    }
}

TEST(TimeZoom, PanAndDragMoveTheViewInsideTheFrame) {
    struct Case {
        int factor;
        double start;
        double pan;  // of the plot's width
        bool changed;
        double newStart;
    };
    const Case cases[] = {
        {4, 0.0, 0.1, true, 0.025},     {4, 0.5, -0.1, true, 0.475}, {4, 0.5, 10.0, true, 0.75},
        {4, 0.5, -10.0, true, 0.0},     {4, 0.0, -0.1, false, 0.0},  {1, 0.0, 0.5, false, 0.0},
        {64, 0.0, 1.0, true, 1.0 / 64},
    };
    for (const Case& c : cases) {
        TimeZoom z = ZoomedTo(c.factor, c.start);
        EXPECT_EQ(z.Pan(c.pan), c.changed) << c.factor << " " << c.pan;
        EXPECT_NEAR(z.Start(), c.newStart, 1e-12) << c.factor << " " << c.pan;
    }
    // A drag to the right brings the earlier part in: the picture follows the mouse.
    TimeZoom z = ZoomedTo(4, 0.5);
    EXPECT_TRUE(z.Drag(100, 1000));
    EXPECT_NEAR(z.Start(), 0.5 - 0.1 / 4, 1e-12);
    EXPECT_FALSE(z.Drag(100, 0));
    EXPECT_TRUE(z.Reset());
    EXPECT_EQ(z, TimeZoom());
    EXPECT_FALSE(z.Reset());
}

TEST(TimeZoom, SpanIsWholePixelsInsideTheLaidOutFrame) {
    struct Case {
        int factor;
        double start;
        int width;
        ZoomSpan span;
    };
    const Case cases[] = {
        {1, 0.0, 1320, {1, 0}},
        {4, 0.25, 1000, {4, 1000}},
        {2, 0.5, 1001, {2, 1001}},
        {8, 0.3, 1320, {8, 3168}},
        {64, 1.0 - 1.0 / 64, 1320, {64, 1320 * 63}},  // the right end exactly
        {4, 0.25, 0, {1, 0}},
    };
    for (const Case& c : cases) {
        const ZoomSpan span = ZoomedTo(c.factor, c.start).SpanAt(c.width);
        EXPECT_EQ(span, c.span) << c.factor << " " << c.start << " " << c.width << ": "
                                << span.factor << " " << span.offset;
    }
}

// Point k of a zoomed trace lies at floor(k * w * factor / N) - offset, and
// the points run from the last sample at or left of the left edge to the
// first at or right of the right edge.
TEST(ZoomGeometry, ZoomedTraceIsTheVisibleStretchOfTheLaidOutTrace) {
    struct Case {
        std::uint32_t points;
        int width;
        ZoomSpan zoom;
    };
    const Case cases[] = {
        {4096, 1320, {2, 660}},   {4096, 1320, {64, 0}},   {4096, 1320, {64, 1320 * 63}},
        {32768, 1320, {8, 4000}}, {1000, 641, {16, 3001}}, {128, 1320, {64, 40000}},
        {4096, 1, {4, 2}},
    };
    for (const Case& c : cases) {
        std::vector<std::int16_t> samples(c.points);
        for (std::size_t k = 0; k < samples.size(); ++k) samples[k] = std::int16_t(k % 700) - 350;
        std::vector<PlotPoint> out;
        const std::size_t first = ZoomedTracePoints(samples.data(), samples.size(), c.points, true,
                                                    c.width, 800, c.zoom, out);
        ASSERT_FALSE(out.empty());
        const std::int64_t laidOut = std::int64_t(c.width) * c.zoom.factor;
        const auto x = [&](std::size_t k) {
            return std::int64_t(k) * laidOut / c.points - c.zoom.offset;
        };
        for (std::size_t i = 0; i < out.size(); ++i) {
            ASSERT_EQ(out[i].x, x(first + i)) << c.points << " " << c.width << " point " << i;
            ASSERT_EQ(out[i].y, 400 - samples[first + i] * 800 / 4096);
        }
        // Exactly, before the pixels' truncation: k * W / N against the edges.
        const std::int64_t last = std::int64_t(first + out.size()) - 1;
        const std::int64_t left = std::int64_t(c.zoom.offset) * c.points;
        const std::int64_t right = std::int64_t(c.zoom.offset + c.width) * c.points;
        EXPECT_LE(std::int64_t(first) * laidOut, left);
        EXPECT_GT(std::int64_t(first + 1) * laidOut, left);
        if (last + 1 < std::int64_t(samples.size())) {
            EXPECT_GE(last * laidOut, right);
        }
        EXPECT_LT((last - 1) * laidOut, right);
        // Only about the 1 / factor of the samples on screen are drawn.
        EXPECT_LE(out.size(), c.points / c.zoom.factor + 3);
    }
    // At x1 it is the trace without a zoom, every sample.
    const std::vector<std::int16_t> samples(4096, 100);
    std::vector<PlotPoint> plain, zoomed;
    TracePoints(samples.data(), samples.size(), 4096, true, 1320, 800, plain);
    EXPECT_EQ(ZoomedTracePoints(samples.data(), samples.size(), 4096, true, 1320, 800, {}, zoomed),
              0u);
    EXPECT_EQ(zoomed, plain);
}

TEST(ZoomGeometry, ZoomedTimeLabelsWriteEachDivisionExactly) {
    struct Case {
        double seconds;
        double step;
        const char* text;
    };
    const Case cases[] = {
        {0.0, 62.5e-6, "0uSec"},
        {3 * 62.5e-6, 62.5e-6, "187.5uSec"},
        {1.25e-3, 1.25e-3, "1.25mSec"},
        {-0.5e-3, 0.5e-3, "-500uSec"},
        {641 * 6.25e-6, 6.25e-6, "4006.25uSec"},
        {-1e-12, 2e-3, "0mSec"},  // rounding's dust is no "-0"
        {7 * 0.15625e-3, 0.15625e-3, "1093.75uSec"},
        {3.0, 1.5, "3Sec"},
        {5 * 1.5625e-8, 1.5625e-8, "78.125nSec"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ZoomedTimeText(c.seconds, c.step), c.text) << c.seconds << " / " << c.step;
    }
}

// Each zoomed line's label is the time its pixel stands for, as the cursors
// read it: (x + offset) / (w * factor) of the frame, from the origin at
// P / 2048 of it, N samples of T each; and the lines keep their spacing.
TEST(ZoomGeometry, GridLinesStandAtTheTimesTheirLabelsGive) {
    for (const ZoomSpan zoom : {ZoomSpan{2, 700}, ZoomSpan{8, 4100}, ZoomSpan{64, 60000}}) {
        for (const int sync : {0, 512, 2000}) {
            GridGeometry g;
            g.width = 1000;
            g.height = 600;
            g.points = 4096;
            g.sampleInterval = 10;
            g.syncPosition = sync;
            g.haveChannel1Samples = true;
            g.zoom = zoom;
            int shown = 0;
            for (int i = g.FirstLine(); i <= g.LastLine(); ++i) {
                const int x = g.LineX(i);
                if (x < 0 || x > g.width) continue;
                ++shown;
                const double frame = double(x + zoom.offset) / (g.width * zoom.factor);
                const double seconds = (frame - sync / 2048.0) * 4096 * 10e-6;
                const double pixelSeconds = 4096 * 10e-6 / (g.width * zoom.factor);
                const double step = 400 * 10e-6 / zoom.factor;
                EXPECT_NEAR(seconds, step * i, 1.5 * pixelSeconds) << zoom.factor << " " << i;
                EXPECT_EQ(g.TimeLabel(i), ZoomedTimeText(step * i, step));
                const int next = g.LineX(i + 1);
                EXPECT_NEAR(next - x, 400 * 1000 / 4096.0, 1.0);
            }
            // Ten divisions of the plot's width: ten or eleven lines on it.
            EXPECT_GE(shown, 10) << zoom.factor << " " << sync;
            EXPECT_LE(shown, 11) << zoom.factor << " " << sync;
        }
    }
    // Unzoomed the lines are the usual -10..10.
    GridGeometry g;
    EXPECT_EQ(g.FirstLine(), -10);
    EXPECT_EQ(g.LastLine(), 10);
}

TEST(ZoomBar, TheFilledPartIsThePartOfTheFrameOnScreen) {
    struct Case {
        int factor;
        double start;
    };
    for (const Case c : {Case{2, 0.0}, Case{2, 0.5}, Case{4, 0.25}, Case{8, 0.6}, Case{64, 0.0},
                         Case{64, 63.0 / 64}}) {
        const TimeZoom z = ZoomedTo(c.factor, c.start);
        const ZoomBarLayout bar = LayOutZoomBar(z, 1320, {180, 12}, 50);
        ASSERT_FALSE(bar.Empty());
        const int inner = bar.frame.x1 - bar.frame.x0 - 2;
        EXPECT_NEAR(bar.shown.x0, bar.frame.x0 + 1 + c.start * inner, 1.0) << c.factor;
        EXPECT_NEAR(bar.shown.x1 - bar.shown.x0, std::max(2.0, inner / double(c.factor)), 1.0);
        EXPECT_GE(bar.shown.x0, bar.frame.x0 + 1);
        EXPECT_LE(bar.shown.x1, bar.frame.x1 - 1);
        // The caption right of the bar, the whole between the side columns.
        EXPECT_GE(bar.caption.x, bar.frame.x1);
        EXPECT_GE(bar.frame.x0, 50);
        EXPECT_LE(bar.caption.x + 180, 1320 - 50);
        EXPECT_LT(bar.frame.y1, 14);
    }
    EXPECT_TRUE(LayOutZoomBar(ZoomedTo(2, 0.0), 300, {180, 12}, 50).Empty());
}

class FixedMeasure : public TextMeasure {
public:
    TextSize Measure(const std::string& text, PlotFont) const override {
        return {static_cast<int>(text.size()) * 6, 12};
    }
};

PlotModel ModelWithFrame(std::uint32_t points) {
    PlotModel model;
    std::vector<std::int16_t> ramp(points);
    for (std::size_t k = 0; k < ramp.size(); ++k) ramp[k] = std::int16_t(k % 1000);
    FrameHeader header = MakeFrameHeader(points);
    model.SetFrame(ramp, ramp, header);
    return model;
}

// The model draws the zoomed frame's visible samples only, keeps the zoom
// over a new frame, leaves the X-Y figure whole, and says on the plot what
// the measurements cover.
TEST(ZoomModel, ZoomedPlotDrawsTheVisibleSamplesAndSaysWhatIsMeasured) {
    PlotModel model = ModelWithFrame(4096);
    const FixedMeasure measure;
    PlotScene scene;
    const auto caption = [&] {
        model.ComposeOverlay(1320, 800, measure, OverlayState(), scene);
        for (const PlotStroke& s : scene) {
            if (s.kind == PlotStroke::Kind::Text && s.text.find("whole frame") != std::string::npos)
                return s.text;
        }
        return std::string();
    };
    const auto traceSizes = [&] {
        std::vector<std::size_t> sizes;
        model.ForEachLine(1320, 800, [&](Rgb, const std::vector<PlotPoint>& p, bool trace) {
            if (trace) sizes.push_back(p.size());
        });
        return sizes;
    };
    EXPECT_EQ(caption(), "");
    EXPECT_EQ(traceSizes(), (std::vector<std::size_t>{4096, 4096}));

    TimeZoom zoom;
    zoom.ZoomAround(0.3, 3);
    model.SetZoom(zoom);
    EXPECT_EQ(caption(),
              "\xC3\x97"
              "8  measurements: whole frame");
    for (const std::size_t n : traceSizes()) {
        EXPECT_GE(n, 4096u / 8);
        EXPECT_LE(n, 4096u / 8 + 3);
    }
    model.SetFrame(model.Samples(0), model.Samples(1), MakeFrameHeader(32768));
    EXPECT_EQ(model.Zoom(), zoom);
    // The grid's key holds the zoom: a zoomed grid is made again.
    EXPECT_EQ(model.Grid(1320, 800).zoom, zoom.SpanAt(1320));

    // No time plot, no zoom: in X-Y, or with only the spectra shown. It is
    // kept for the time plot's return.
    for (const bool xy : {true, false}) {
        PlotView view = model.View();
        view.xyMode = xy;
        view.showTrace = {xy, xy};  // X-Y with its traces, or the spectra alone
        view.showSpectrum = {true, true};
        model.SetView(view);
        EXPECT_FALSE(model.TimePlotShown());
        EXPECT_EQ(model.ZoomSpanAt(1320), ZoomSpan());
        EXPECT_EQ(model.Grid(1320, 800).zoom, ZoomSpan());
        EXPECT_EQ(caption(), "");
        EXPECT_EQ(model.Zoom(), zoom);
    }
}

// The time cursors mark times of the frame: zoomed they move with it, are
// left out off screen, and read the same times as before.
TEST(ZoomModel, TimeCursorsStayOnTheirTimesOfTheFrame) {
    PlotModel model = ModelWithFrame(4096);
    PlotView view = model.View();
    view.options.cursors = true;
    model.SetView(view);
    const FixedMeasure measure;
    OverlayState state;
    state.cursors.timeX = {0.40, 0.45};
    PlotScene scene;
    auto cursorXs = [&] {
        std::vector<int> xs;
        std::string readout;
        model.ComposeOverlay(1000, 600, measure, state, scene);
        for (const PlotStroke& s : scene) {
            const bool line =
                s.kind == PlotStroke::Kind::Line || s.kind == PlotStroke::Kind::DashedLine;
            if (line && s.x0 == s.x1 && s.y0 == 0 && s.y1 == 600 && s.colour == CursorColour)
                xs.push_back(s.x0);
        }
        return xs;
    };
    auto readout = [&] {
        for (const PlotStroke& s : scene) {
            if (s.kind == PlotStroke::Kind::Text && s.text.rfind("t1 ", 0) == 0) return s.text;
        }
        return std::string();
    };
    EXPECT_EQ(cursorXs(), (std::vector<int>{400, 450}));
    const std::string unzoomed = readout();

    TimeZoom zoom;
    zoom.ZoomAround(0.4, 2);  // x4 around the first cursor
    model.SetZoom(zoom);
    EXPECT_EQ(cursorXs(), (std::vector<int>{400, 600}));
    EXPECT_EQ(readout(), unzoomed);
    zoom.Pan(0.6);  // the first cursor now left of the plot
    model.SetZoom(zoom);
    EXPECT_EQ(cursorXs(), (std::vector<int>{0}));
    EXPECT_EQ(readout(), unzoomed);
}

}  // namespace
}  // namespace Varnel
