#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "BoardModel.h"
#include "display/PlotModel.h"
#include "protocol/FrameEncoder.h"

namespace Varnel {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Text sizes as the window's fonts give them: the labels' 9-point and the
// scale labels' 8-point sans, half as large again with Large Labels, and on a
// screen of twice the density measured in device pixels and halved (so a
// little wider, as hinting at the finer pixels makes them).
class FontMeasure : public TextMeasure {
public:
    FontMeasure(bool large, int scale) : m_large(large), m_scale(scale) {}
    TextSize Measure(const std::string& text, PlotFont font) const override {
        const int chars = static_cast<int>(text.size());
        const double grow = m_large && font != PlotFont::Banner ? 1.5 : 1.0;
        const double perChar = (font == PlotFont::ScaleLabels ? 6.0 : 7.0) + (m_scale - 1) * 0.5;
        const double height = (font == PlotFont::ScaleLabels ? 13.0 : 15.0) + (m_scale - 1);
        return {static_cast<int>(std::ceil(chars * perChar * grow)),
                static_cast<int>(std::ceil(height * grow))};
    }

private:
    bool m_large;
    int m_scale;
};

std::vector<std::int16_t> Sine(std::uint32_t points, double cycles, double amplitude) {
    std::vector<std::int16_t> s(points);
    for (std::uint32_t j = 0; j < points; ++j) {
        s[j] = static_cast<std::int16_t>(
            std::lround(amplitude * std::sin(2 * kPi * cycles * j / points)));
    }
    return s;
}

struct Placed {
    SceneRect rect;
    std::string what;
    int owner = -1;  // a text's readout box (index into the list), or -1
};

std::string Describe(const Placed& p) {
    std::ostringstream out;
    out << '"' << p.what << "\" at " << p.rect.x0 << "," << p.rect.y0 << ".." << p.rect.x1 << ","
        << p.rect.y1;
    return out.str();
}

// Every text and box of the grid and the overlay; a readout's lines belong
// to the box composed just before them.
std::vector<Placed> Collect(const PlotScene& grid, const PlotScene& overlay, const TextMeasure& m) {
    std::vector<Placed> all;
    for (const PlotStroke& s : grid) {
        if (s.kind == PlotStroke::Kind::Text) all.push_back({StrokeRect(s, m), s.text, -1});
    }
    int box = -1;
    for (const PlotStroke& s : overlay) {
        if (s.kind == PlotStroke::Kind::Box) {
            // A box inside the one just before it is a part of it (the zoom
            // bar's part on screen).
            const SceneRect r = StrokeRect(s, m);
            if (box >= 0) {
                const SceneRect& outer = all[static_cast<std::size_t>(box)].rect;
                if (r.x0 >= outer.x0 && r.y0 >= outer.y0 && r.x1 <= outer.x1 && r.y1 <= outer.y1) {
                    all.push_back({r, "box", box});
                    continue;
                }
            }
            box = static_cast<int>(all.size());
            all.push_back({r, "box", -1});
        } else if (s.kind == PlotStroke::Kind::Text) {
            all.push_back({StrokeRect(s, m), s.text, box});
        }
    }
    return all;
}

// Nothing the plot writes hides anything else it writes, and nothing leaves
// the plot, over the sizes a window gives it (the plot of a window 1024,
// 1250 and 1320 px wide, on a short and a tall screen), with and without
// Large Labels, at both densities, at every sweep, in the views that put the
// most on screen: traces with their readouts and the cursors, and the
// decibel spectra with theirs, each while recording, unzoomed and with the
// time plot zoomed (its finer labels and the zoom bar).
TEST(PlotLabelLayout, NoTextOrBoxHidesAnother) {
    struct Screen {
        int window;
        int plotWidth;
    };
    // The plot is the window less the level slider and the frame's borders.
    const Screen screens[] = {{1024, 984}, {1250, 1210}, {1320, 1280}};
    for (const Screen& screen : screens) {
        for (const int plotHeight : {400, 600}) {
            for (const bool large : {false, true}) {
                for (const int scale : {1, 2}) {
                    for (int sweep = 1; sweep < Sim::kSweepCount; ++sweep) {
                        for (const int zoomSteps : {0, 3, 6}) {
                            for (const bool spectra : {false, true}) {
                                SCOPED_TRACE(::testing::Message()
                                             << "window " << screen.window << " x " << plotHeight
                                             << (large ? ", large labels" : "") << ", scale "
                                             << scale << ", sweep " << sweep
                                             << (spectra ? ", dB spectra" : "") << ", zoom steps "
                                             << zoomSteps);
                                Sim::BoardModel board;
                                board.Apply("%H" + std::to_string(sweep) + "\r");
                                const std::uint32_t n = board.Points();
                                FrameHeader header = MakeFrameHeader(n, board.SampleIntervalUs());
                                header.SetUvPerCnt1(11719);
                                header.SetUvPerCnt2(11719);
                                PlotModel model;
                                PlotView view;
                                view.scaleMv = {4800.0f, 200.0f};
                                view.showSpectrum = {spectra, spectra};
                                view.options.spectrumDb = spectra;
                                view.options.measurements = true;
                                view.options.cursors = !spectra;
                                view.options.largeLabels = large;
                                model.SetView(view);
                                model.SetFrame(Sine(n, 7.3, 1800), Sine(n, 3.1, -950), header);
                                TimeZoom zoom;
                                zoom.ZoomAround(0.37, zoomSteps);
                                model.SetZoom(zoom);

                                const FontMeasure measure(large, scale);
                                OverlayState state;
                                state.recording = "REC 01:02:03  1234 frames  12.3 MB  (held)";
                                // An opened recording's frame, under the cursors' readout.
                                state.playback = "Frame 10514 of 10514  2102.60 s";
                                PlotScene grid, overlay;
                                const int w = screen.plotWidth;
                                model.ComposeGrid(w, plotHeight, measure, grid);
                                model.ComposeOverlay(w, plotHeight, measure, state, overlay);
                                const std::vector<Placed> all = Collect(grid, overlay, measure);

                                int texts = 0;
                                for (std::size_t a = 0; a < all.size(); ++a) {
                                    const SceneRect& r = all[a].rect;
                                    texts += all[a].what != "box";
                                    EXPECT_TRUE(r.x0 >= 0 && r.y0 >= 0 && r.x1 <= w &&
                                                r.y1 <= plotHeight)
                                        << Describe(all[a]) << " leaves the plot";
                                    for (std::size_t b = a + 1; b < all.size(); ++b) {
                                        const bool own = all[b].owner == static_cast<int>(a) ||
                                                         all[a].owner == static_cast<int>(b);
                                        if (own) continue;
                                        EXPECT_FALSE(r.Overlaps(all[b].rect))
                                            << Describe(all[a]) << " and " << Describe(all[b]);
                                    }
                                }
                                // The views are full: scale labels of both channels, time
                                // or frequency labels, readouts and the indicator.
                                EXPECT_GT(texts, 30);
                                const bool recording = std::any_of(
                                    all.begin(), all.end(),
                                    [](const Placed& p) { return p.what.rfind("REC ", 0) == 0; });
                                EXPECT_TRUE(recording);
                                const bool bar =
                                    std::any_of(all.begin(), all.end(), [](const Placed& p) {
                                        return p.what.find("measurements: whole frame") !=
                                               std::string::npos;
                                    });
                                EXPECT_EQ(bar, zoomSteps > 0);
                                EXPECT_TRUE(std::any_of(
                                    all.begin(), all.end(),
                                    [&](const Placed& p) { return p.what == state.playback; }));
                            }
                        }
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace Varnel

namespace Varnel {
namespace {

// The run state and the plot's own buttons stand along the bottom edge; a
// spectrum's frequencies and the X-Y figure's volts are set along that edge
// too, and stay readable under them.
TEST(PlotLabelLayout, TheStateAndTheButtonsHideNoLabelOfTheBottomEdge) {
    struct Case {
        const char* name;
        bool spectra;
        bool xy;
    };
    const Case cases[] = {{"spectra", true, false}, {"x-y", false, true}, {"traces", false, false}};
    for (const Case& c : cases) {
        for (const bool large : {false, true}) {
            for (const int scale : {1, 2}) {
                SCOPED_TRACE(::testing::Message()
                             << c.name << (large ? ", large labels" : "") << ", scale " << scale);
                const std::uint32_t n = 4096;
                FrameHeader header = MakeFrameHeader(n, 10);
                header.SetUvPerCnt1(11719);
                header.SetUvPerCnt2(11719);
                PlotModel model;
                PlotView view;
                view.scaleMv = {4800.0f, 200.0f};
                view.showSpectrum = {c.spectra, c.spectra};
                view.xyMode = c.xy;
                view.options.largeLabels = large;
                model.SetView(view);
                model.SetFrame(Sine(n, 7.3, 1800), Sine(n, 3.1, -950), header);

                const FontMeasure measure(large, scale);
                OverlayState state;
                state.status = "WAIT  Normal  Untriggered  Avg 12/64";
                state.plotButtons = true;
                const int w = 1280;
                const int h = 520;
                PlotScene grid, overlay;
                model.ComposeGrid(w, h, measure, grid);
                model.ComposeOverlay(w, h, measure, state, overlay);
                const std::vector<Placed> all = Collect(grid, overlay, measure);
                // The grid's strokes come first: each of its texts against
                // each box of the overlay.
                int boxes = 0;
                for (const Placed& box : all) {
                    if (box.what != "box") continue;
                    ++boxes;
                    EXPECT_LE(box.rect.y1, h);
                    for (const Placed& label : all) {
                        if (label.what == "box" || label.owner >= 0) continue;
                        EXPECT_FALSE(box.rect.Overlaps(label.rect))
                            << Describe(box) << " and " << Describe(label);
                    }
                }
                EXPECT_EQ(boxes, 3);  // the state and the two buttons
            }
        }
    }
}

}  // namespace
}  // namespace Varnel
