#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "display/PlotModel.h"
#include "protocol/FrameEncoder.h"

namespace Varnel {
namespace {

constexpr int kW = 800;
constexpr int kH = 500;

// 5 px a character in the scale labels' font, 7 in the others; 12 px a line.
class CharMeasure : public TextMeasure {
public:
    TextSize Measure(const std::string& text, PlotFont font) const override {
        return {static_cast<int>(text.size()) * (font == PlotFont::ScaleLabels ? 5 : 7), 12};
    }
};

bool SameColour(Rgb a, Rgb b) {
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

std::vector<std::int16_t> Square(int points) {
    std::vector<std::int16_t> s(points);
    for (int j = 0; j < points; ++j) s[j] = (j / 64) % 2 ? 1000 : -1000;
    return s;
}

PlotModel ModelShowing(const PlotView& view) {
    PlotModel model;
    model.SetView(view);
    model.SetFrame(Square(1024), Square(1024), MakeFrameHeader(1024, 4));
    return model;
}

// The box framed in `colour` and the texts that follow it.
struct Readout {
    const PlotStroke* box = nullptr;
    std::vector<const PlotStroke*> lines;
};

Readout FindReadout(const PlotScene& scene, Rgb colour) {
    Readout r;
    for (const PlotStroke& s : scene) {
        if (!r.box) {
            if (s.kind == PlotStroke::Kind::Box && SameColour(s.colour, colour)) r.box = &s;
        } else if (s.kind == PlotStroke::Kind::Text) {
            r.lines.push_back(&s);
        } else {
            break;
        }
    }
    return r;
}

// 5 px a character in the scale labels' font, 7 in the others, 12 px a line,
// all times `factor` (a projector's larger labels).
class ScaledMeasure : public TextMeasure {
public:
    explicit ScaledMeasure(double factor) : m_factor(factor) {}
    TextSize Measure(const std::string& text, PlotFont font) const override {
        const int perChar = font == PlotFont::ScaleLabels ? 5 : 7;
        return {static_cast<int>(std::lround(static_cast<int>(text.size()) * perChar * m_factor)),
                static_cast<int>(std::lround(12 * m_factor))};
    }

private:
    double m_factor;
};

// A rectangle of the plot, x1 and y1 just past its right and bottom edges.
struct Box {
    int x0, y0, x1, y1;
};
Box BoxOf(const PlotStroke& box) {
    return {box.x0, box.y0, box.x1, box.y1};
}
Box TextBox(const PlotStroke& text, const TextMeasure& measure) {
    const TextSize size = measure.Measure(text.text, text.font);
    return {text.x0, text.y0, text.x0 + size.width, text.y0 + size.height};
}
bool Inside(const Box& inner, const Box& outer) {
    return inner.x0 >= outer.x0 && inner.y0 >= outer.y0 && inner.x1 <= outer.x1 &&
           inner.y1 <= outer.y1;
}
bool Overlap(const Box& a, const Box& b) {
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

// What a student needs of the readouts, whatever the plot's size and the
// labels' size: every box lies inside the plot, none hides another or any of
// the grid's labels (scales, time, frequency), each holds its lines, and the lines are the
// measurements, the cursors' values and the spectrum's peak.
TEST(PlotOverlay, ReadoutsStayInsideThePlotClearOfEachOtherAndOfTheLabels) {
    // Large labels need the wider plots: below about 730 pixels the two
    // channels' boxes meet in the middle.
    struct Case {
        int width, height;
        bool large;
        bool spectra;
    } cases[] = {
        {kW, kH, false, true},    {kW, kH, true, true},    {1320, 800, false, true},
        {1320, 800, true, false}, {640, 400, false, true}, {560, 360, false, false},
    };
    for (const Case& c : cases) {
        const std::string at = std::to_string(c.width) + "x" + std::to_string(c.height) +
                               (c.large ? " large" : "") + (c.spectra ? " spectra" : "");
        PlotView view;
        view.showSpectrum = {c.spectra, c.spectra};
        view.options.measurements = true;
        view.options.cursors = true;
        view.options.largeLabels = c.large;
        PlotModel model = ModelShowing(view);
        const ScaledMeasure measure(c.large ? 1.5 : 1.0);
        PlotScene grid;
        model.ComposeGrid(c.width, c.height, measure, grid);
        PlotScene scene;
        model.ComposeOverlay(c.width, c.height, measure, OverlayState(), scene);

        std::vector<Box> labels;
        for (const PlotStroke& s : grid) {
            if (s.kind == PlotStroke::Kind::Text) labels.push_back(TextBox(s, measure));
        }
        ASSERT_GE(labels.size(), 18u) << at;  // nine scale labels a side, the time labels

        const std::vector<std::string> cursorLines =
            CursorLines(OverlayState().cursors, 0, 1024, 4e-6, view.syncPosition,
                        VoltsPerCount(model.Header(), 0));
        struct Wanted {
            Rgb colour;
            std::vector<std::string> lines;
        } wanted[] = {
            {Channel1Colour, MeasurementLines(model.Measurements().channel[0], 0)},
            {Channel2Colour, MeasurementLines(model.Measurements().channel[1], 1)},
            {CursorColour, cursorLines},
        };
        std::vector<Box> boxes;
        for (const Wanted& w : wanted) {
            const Readout r = FindReadout(scene, w.colour);
            ASSERT_NE(r.box, nullptr) << at;
            ASSERT_EQ(r.lines.size(), w.lines.size()) << at;
            for (std::size_t i = 0; i < w.lines.size(); ++i) {
                EXPECT_EQ(r.lines[i]->text, w.lines[i]) << at;
                EXPECT_TRUE(Inside(TextBox(*r.lines[i], measure), BoxOf(*r.box)))
                    << at << ": " << w.lines[i];
            }
            EXPECT_TRUE(SameColour(r.box->fill, BackgroundColour)) << at;
            boxes.push_back(BoxOf(*r.box));
        }
        // The spectra's peaks, in a box of their own, framed in the first's colour.
        std::size_t peakBoxes = 0;
        for (std::size_t k = 0; k < scene.size(); ++k) {
            if (scene[k].kind != PlotStroke::Kind::Box || k + 1 >= scene.size() ||
                scene[k + 1].text.find(" peak ") == std::string::npos) {
                continue;
            }
            ++peakBoxes;
            EXPECT_EQ(scene[k + 1].text.rfind("CH1 peak ", 0), 0u) << at;
            EXPECT_EQ(scene[k + 2].text.rfind("CH2 peak ", 0), 0u) << at;
            boxes.push_back(BoxOf(scene[k]));
        }
        EXPECT_EQ(peakBoxes, c.spectra ? 1u : 0u) << at;

        const Box plot{0, 0, c.width, c.height};
        for (std::size_t a = 0; a < boxes.size(); ++a) {
            EXPECT_TRUE(Inside(boxes[a], plot)) << at << " box " << a;
            for (std::size_t b = a + 1; b < boxes.size(); ++b) {
                EXPECT_FALSE(Overlap(boxes[a], boxes[b])) << at << " boxes " << a << ", " << b;
            }
            for (const Box& label : labels) {
                EXPECT_FALSE(Overlap(boxes[a], label))
                    << at << " box " << a << " over a label at " << label.x0 << "," << label.y0;
            }
        }
    }
}

// A box goes to the screen with the texts after it that start inside it, as
// one picture: those and no others.
TEST(PlotOverlay, ABoxHoldsTheTextsAfterItThatStartInsideIt) {
    const auto box = [](int x0, int y0, int x1, int y1) {
        PlotStroke s;
        s.kind = PlotStroke::Kind::Box;
        s.x0 = x0, s.y0 = y0, s.x1 = x1, s.y1 = y1;
        return s;
    };
    const auto text = [](int x, int y) {
        PlotStroke s;
        s.kind = PlotStroke::Kind::Text;
        s.x0 = x, s.y0 = y;
        s.text = "f 1.000 kHz";
        return s;
    };
    PlotStroke line;
    line.kind = PlotStroke::Kind::Line;
    const PlotScene scene = {
        box(10, 10, 60, 40),   text(13, 13),  text(13, 25),
        text(70, 13),                                         // 0: two lines, then one beside
        box(100, 10, 150, 40), text(150, 13),                 // 4: its right edge is outside
        box(100, 50, 150, 80), line,          text(103, 53),  // 6: a line ends it
        box(0, 0, 20, 20),     text(0, 0),    text(19, 19),   // 9: its corners are inside
        box(0, 100, 20, 120),                                 // 12: the last stroke
    };
    struct Case {
        std::size_t at, lines;
    } cases[] = {{0, 2}, {1, 0}, {4, 0}, {6, 0}, {9, 2}, {12, 0}, {13, 0}};
    for (const Case& c : cases) EXPECT_EQ(BoxLineCount(scene, c.at), c.lines) << "at " << c.at;

    // Every line of the readouts, the status, the buttons and the banner goes
    // with its box.
    PlotView view;
    view.showSpectrum = {true, true};
    view.options.measurements = true;
    view.options.cursors = true;
    PlotModel model = ModelShowing(view);
    OverlayState state;
    state.notice = "Lost COM3";
    state.staleFrame = true;
    state.status = "RUN  Auto  Trig'd";
    state.plotButtons = true;
    state.recording = "REC 00:01";
    state.remote = true;
    const CharMeasure measure;
    PlotScene overlay;
    model.ComposeOverlay(kW, kH, measure, state, overlay);
    std::size_t boxes = 0, held = 0, texts = 0;
    for (std::size_t i = 0; i < overlay.size(); ++i) {
        texts += overlay[i].kind == PlotStroke::Kind::Text;
        if (overlay[i].kind != PlotStroke::Kind::Box) continue;
        ++boxes;
        const std::size_t n = BoxLineCount(overlay, i);
        EXPECT_GE(n, 1u) << "box " << i;
        for (std::size_t k = i + 1; k <= i + n; ++k) {
            EXPECT_TRUE(Inside(TextBox(overlay[k], measure), BoxOf(overlay[i]))) << overlay[k].text;
        }
        held += n;
    }
    EXPECT_GE(boxes,
              9u);  // both channels, cursors, peaks, remote, status, two buttons, banner, REC
    EXPECT_EQ(held, texts);
}

// The banner's box sits above the frequency labels and left of channel 2's
// scale, drawn last, with the stale line under the notice when there is one.
TEST(PlotOverlay, BannerHoldsTheNoticeAndTheStaleLine) {
    const std::string stale = kStaleFrameLine;
    struct Case {
        std::string notice;
        bool staleFrame;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"Lost COM3", false, {"Lost COM3"}},
        {"Lost COM3", true, {"Lost COM3", stale}},
        {"", true, {stale}},
        {"", false, {}},
    };
    const PlotModel model = ModelShowing(PlotView());
    for (const Case& c : cases) {
        OverlayState state;
        state.notice = c.notice;
        state.staleFrame = c.staleFrame;
        PlotScene scene;
        model.ComposeOverlay(kW, kH, CharMeasure(), state, scene);
        ASSERT_EQ(scene.size(), c.lines.empty() ? 0 : c.lines.size() + 1) << c.notice;
        if (c.lines.empty()) continue;
        std::size_t longest = 0;
        for (const std::string& line : c.lines) longest = std::max(longest, line.size());
        const PlotStroke& box = scene.front();
        EXPECT_EQ(box.kind, PlotStroke::Kind::Box);
        EXPECT_TRUE(SameColour(box.colour, NoticeColour));
        EXPECT_EQ(box.x1, kW - 48);
        EXPECT_EQ(box.y1, kH - 18);
        EXPECT_EQ(box.x1 - box.x0, static_cast<int>(longest) * 7 + 8);
        EXPECT_EQ(box.y1 - box.y0, 12 * static_cast<int>(c.lines.size()) + 8);
        for (std::size_t i = 0; i < c.lines.size(); ++i) {
            const PlotStroke& text = scene[i + 1];
            EXPECT_EQ(text.text, c.lines[i]);
            EXPECT_EQ(text.font, PlotFont::Banner);
            EXPECT_EQ(text.x0, box.x0 + 4);
            EXPECT_EQ(text.y0, box.y0 + 4 + 12 * static_cast<int>(i));
        }
    }
}

// The cursors are drawn where the mouse and keys find them: each line crosses
// the whole plot, and grabbing it anywhere along it picks that cursor; the
// active pair is solid, the others dashed. The X-Y figure has no time axis,
// so no cursors at all.
TEST(PlotOverlay, EachCursorLineIsTheOneTheMouseFindsThere) {
    PlotView view;
    view.options.cursors = true;
    OverlayState state;
    state.cursors.timeX = {0.25, 0.9};
    state.cursors.voltY = {0.1, 0.5};
    state.cursors.activeTime = 1;
    state.cursors.activeVolt = 2;
    PlotModel model = ModelShowing(view);
    PlotScene scene;
    model.ComposeOverlay(kW, kH, CharMeasure(), state, scene);
    ASSERT_GE(scene.size(), 5u);
    for (int i = 0; i < kCursorCount; ++i) {
        const PlotStroke& s = scene[static_cast<std::size_t>(i)];
        const bool active = i == state.cursors.activeTime || i == state.cursors.activeVolt;
        EXPECT_EQ(s.kind, active ? PlotStroke::Kind::Line : PlotStroke::Kind::DashedLine) << i;
        EXPECT_TRUE(SameColour(s.colour, CursorColour));
        const bool time = i < 2;
        // From edge to edge, across the other axis.
        EXPECT_EQ(time ? s.x0 : s.y0, time ? s.x1 : s.y1) << i;
        EXPECT_EQ(time ? std::min(s.y0, s.y1) : std::min(s.x0, s.x1), 0) << i;
        EXPECT_EQ(time ? std::max(s.y0, s.y1) : std::max(s.x0, s.x1), time ? kH : kW) << i;
        // Grabbed at a third, a half and near the end of its length.
        for (const double along : {0.33, 0.5, 0.97}) {
            const int x = time ? s.x0 : static_cast<int>(along * kW);
            const int y = time ? static_cast<int>(along * kH) : s.y0;
            EXPECT_EQ(CursorAt(state.cursors, x, y, kW, kH, 0), i) << i << " at " << along;
        }
    }
    const Readout r = FindReadout(scene, CursorColour);
    ASSERT_NE(r.box, nullptr);
    const std::vector<std::string> lines = CursorLines(
        state.cursors, 0, 1024, 4e-6, view.syncPosition, VoltsPerCount(model.Header(), 0));
    ASSERT_EQ(r.lines.size(), lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(r.lines[i]->text, lines[i]);

    view.xyMode = true;
    model.SetView(view);
    model.ComposeOverlay(kW, kH, CharMeasure(), state, scene);
    EXPECT_TRUE(scene.empty());
}

// While a script is connected the plot's bottom-right corner says so: a box
// of its own, or the last line of the spectra's peaks when they are there.
TEST(PlotOverlay, RemoteSitsInTheBottomRightCorner) {
    struct Case {
        bool measurements;
        bool spectrum;
        bool remote;
        std::size_t lines;  // in the corner's box; 0: no box
        Rgb frame;
    };
    const Case cases[] = {
        {false, false, false, 0, NoticeColour}, {false, false, true, 1, NoticeColour},
        {true, false, true, 1, NoticeColour},   {true, true, false, 1, Channel1Colour},
        {true, true, true, 2, Channel1Colour},
    };
    for (const Case& c : cases) {
        PlotView view;
        view.options.measurements = c.measurements;
        view.showSpectrum[0] = c.spectrum;
        OverlayState state;
        state.remote = c.remote;
        PlotModel model = ModelShowing(view);
        PlotScene scene;
        model.ComposeOverlay(kW, kH, CharMeasure(), state, scene);
        const PlotStroke* remote = nullptr;
        for (const PlotStroke& s : scene)
            if (s.kind == PlotStroke::Kind::Text && s.text == kRemoteCornerText) remote = &s;
        EXPECT_EQ(remote != nullptr, c.remote);
        // The box in the bottom-right quarter and the texts after it.
        const PlotStroke* box = nullptr;
        std::vector<const PlotStroke*> lines;
        for (const PlotStroke& s : scene) {
            if (s.kind == PlotStroke::Kind::Box) {
                if (box) break;
                if (s.x0 > kW / 2 && s.y0 > kH / 2) box = &s;
            } else if (box && s.kind == PlotStroke::Kind::Text) {
                lines.push_back(&s);
            }
        }
        ASSERT_EQ(box != nullptr, c.lines > 0) << c.measurements << c.spectrum << c.remote;
        if (!box) continue;
        EXPECT_TRUE(SameColour(box->colour, c.frame));
        EXPECT_EQ(lines.size(), c.lines);
        if (remote) {
            EXPECT_EQ(lines.back(), remote);
            EXPECT_TRUE(SameColour(remote->colour, NoticeColour));
            // Inside the box, in the plot.
            EXPECT_GE(remote->x0, std::min(box->x0, box->x1));
            EXPECT_LE(std::max(box->x0, box->x1), kW);
            EXPECT_LE(std::max(box->y0, box->y1), kH);
        }
    }
}

}  // namespace
}  // namespace Varnel

namespace Varnel {
namespace {

// The acquisition's state sits along the bottom in the middle, and the level
// line crosses the plot where the level marker is, with its voltage.
TEST(PlotOverlay, StatusAlongTheBottomAndTheLevelLineAtTheMarker) {
    PlotView view;
    view.syncLevel = 1024;  // a quarter of the height above the middle
    const PlotModel model = ModelShowing(view);
    OverlayState state;
    state.status = "RUN  Auto  Trig'd";
    state.levelLine = "Trig 0.52 V";
    PlotScene scene;
    model.ComposeOverlay(kW, kH, CharMeasure(), state, scene);

    const PlotStroke* line = nullptr;
    const PlotStroke* label = nullptr;
    const PlotStroke* status = nullptr;
    for (const PlotStroke& s : scene) {
        if (s.kind == PlotStroke::Kind::DashedLine && SameColour(s.colour, LevelLineColour))
            line = &s;
        if (s.kind == PlotStroke::Kind::Text && s.text == "Trig 0.52 V") label = &s;
        if (s.kind == PlotStroke::Kind::Text && s.text == "RUN  Auto  Trig'd") status = &s;
    }
    ASSERT_TRUE(line && label && status);
    // y = h - h / 2 - h * L / 4096, as the marker.
    EXPECT_EQ(line->y0, kH - kH / 2 - kH * 1024 / 4096);
    EXPECT_EQ(line->y1, line->y0);
    EXPECT_EQ(line->x0, 0);
    EXPECT_EQ(line->x1, kW);
    EXPECT_LT(label->y0, line->y0);  // just above it
    EXPECT_GT(label->y0 + 12, line->y0 - 4);
    // Centred along the bottom, inside the plot.
    const int width = static_cast<int>(status->text.size()) * 5;
    EXPECT_NEAR(status->x0 + width / 2, kW / 2, 4);
    EXPECT_GT(status->y0, kH - 30);
    EXPECT_LE(status->y0 + 12, kH);
    const int statusLeft = status->x0;  // the scene is composed again below

    // The buttons, when asked for, sit left of the status, each with its label
    // inside its box, and nothing of the status box lies in them.
    state.plotButtons = true;
    model.ComposeOverlay(kW, kH, CharMeasure(), state, scene);
    const auto buttons = LayOutPlotButtons(kW, kH, CharMeasure());
    EXPECT_EQ(buttons[0].label, "Autoset");
    EXPECT_EQ(buttons[1].label, "Single");
    EXPECT_LE(buttons[0].x1, buttons[1].x0);
    EXPECT_LT(buttons[1].x1, statusLeft);
    EXPECT_LE(buttons[1].y1, kH);
    for (const PlotButton& b : buttons) {
        bool labelled = false;
        for (const PlotStroke& s : scene) {
            if (s.kind == PlotStroke::Kind::Text && s.text == b.label)
                labelled = b.Contains(s.x0, s.y0) &&
                           b.Contains(s.x0 + 5 * int(b.label.size()) - 1, s.y0 + 11);
        }
        EXPECT_TRUE(labelled) << b.label;
    }
    state.plotButtons = false;

    // Neither when not asked for; no level line on the X-Y figure.
    model.ComposeOverlay(kW, kH, CharMeasure(), OverlayState{}, scene);
    for (const PlotStroke& s : scene) EXPECT_FALSE(SameColour(s.colour, LevelLineColour));
    view.xyMode = true;
    const PlotModel xy = ModelShowing(view);
    state.status.clear();
    xy.ComposeOverlay(kW, kH, CharMeasure(), state, scene);
    for (const PlotStroke& s : scene) EXPECT_NE(s.kind, PlotStroke::Kind::DashedLine);
}

}  // namespace
}  // namespace Varnel
