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

// Each channel's readout in its top corner, clear of the label columns (48 px,
// half as much again for a projector's labels), its lines one under the other
// inside a 3 px margin; the spectrum's peak line at the bottom right.
TEST(PlotOverlay, MeasurementReadoutsSitInTheirCornersAndHoldTheLines) {
    for (const bool large : {false, true}) {
        PlotView view;
        view.showSpectrum = {true, false};
        view.options.measurements = true;
        view.options.largeLabels = large;
        const PlotModel model = ModelShowing(view);
        PlotScene scene;
        model.ComposeOverlay(kW, kH, CharMeasure(), OverlayState(), scene);
        const int insetX = large ? 72 : 48;
        const int insetY = large ? 54 : 36;

        for (int c = 0; c < 2; ++c) {
            const Readout r = FindReadout(scene, c == 0 ? Channel1Colour : Channel2Colour);
            ASSERT_NE(r.box, nullptr) << c;
            const std::vector<std::string> expected =
                MeasurementLines(model.Measurements().channel[c], c);
            ASSERT_EQ(r.lines.size(), expected.size());
            std::size_t longest = 0;
            for (const std::string& line : expected) longest = std::max(longest, line.size());
            EXPECT_EQ(r.box->x1 - r.box->x0, static_cast<int>(longest) * 5 + 6);
            EXPECT_EQ(r.box->y1 - r.box->y0, 12 * static_cast<int>(expected.size()) + 6);
            EXPECT_EQ(r.box->y0, insetY);
            EXPECT_EQ(c == 0 ? r.box->x0 : kW - r.box->x1, insetX);
            EXPECT_TRUE(SameColour(r.box->fill, BackgroundColour));
            for (std::size_t i = 0; i < expected.size(); ++i) {
                EXPECT_EQ(r.lines[i]->text, expected[i]);
                EXPECT_EQ(r.lines[i]->x0, r.box->x0 + 3);
                EXPECT_EQ(r.lines[i]->y0, r.box->y0 + 3 + 12 * static_cast<int>(i));
                EXPECT_EQ(r.lines[i]->font, PlotFont::ScaleLabels);
            }
        }
        // Channel 1's spectrum is on: its peak is named in the bottom right corner.
        const PlotStroke& last = scene.back();
        EXPECT_EQ(last.text.rfind("CH1 peak ", 0), 0u) << last.text;
        EXPECT_EQ(last.y0 + 12 + 3, kH - insetY);
    }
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

// The four cursors cross the whole plot at their fractions of it, the active
// pair solid and the others dashed, with their readout at the bottom left;
// the X-Y figure has no time axis, so no cursors at all.
TEST(PlotOverlay, CursorsAreLinesAtTheirPixels) {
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
    struct Expected {
        PlotStroke::Kind kind;
        int x0, y0, x1, y1;
    };
    const Expected expected[] = {
        {PlotStroke::Kind::DashedLine, 200, 0, 200, kH},
        {PlotStroke::Kind::Line, 720, 0, 720, kH},
        {PlotStroke::Kind::Line, 0, 50, kW, 50},
        {PlotStroke::Kind::DashedLine, 0, 250, kW, 250},
    };
    for (int i = 0; i < 4; ++i) {
        const PlotStroke& s = scene[i];
        EXPECT_EQ(s.kind, expected[i].kind) << i;
        EXPECT_TRUE(SameColour(s.colour, CursorColour));
        EXPECT_EQ(s.x0, expected[i].x0) << i;
        EXPECT_EQ(s.y0, expected[i].y0) << i;
        EXPECT_EQ(s.x1, expected[i].x1) << i;
        EXPECT_EQ(s.y1, expected[i].y1) << i;
    }
    const Readout r = FindReadout(scene, CursorColour);
    ASSERT_NE(r.box, nullptr);
    EXPECT_EQ(r.box->x0, 48);
    EXPECT_EQ(r.box->y1, kH - 36);
    const std::vector<std::string> lines =
        CursorLines(state.cursors, 1024, 4e-6, view.syncPosition, VoltsPerCount(model.Header(), 0));
    ASSERT_EQ(r.lines.size(), lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(r.lines[i]->text, lines[i]);

    view.xyMode = true;
    model.SetView(view);
    model.ComposeOverlay(kW, kH, CharMeasure(), state, scene);
    EXPECT_TRUE(scene.empty());
}

}  // namespace
}  // namespace Varnel
