// The plot's colours: the scope's own unless the View menu asks otherwise,
// and the other palettes readable and told apart, checked by the standard
// formulas (WCAG contrast, colour-vision simulation, CIELAB distance).
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "display/PlotModel.h"
#include "protocol/FrameEncoder.h"

namespace Varnel {
namespace {

using Vec = std::array<double, 3>;

double Linear(unsigned char c) {
    const double v = c / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

Vec LinearRgb(Rgb c) {
    return {Linear(c.r), Linear(c.g), Linear(c.b)};
}

double Luminance(const Vec& v) {
    return 0.2126 * v[0] + 0.7152 * v[1] + 0.0722 * v[2];
}

double Contrast(Rgb a, Rgb b) {
    const double la = Luminance(LinearRgb(a));
    const double lb = Luminance(LinearRgb(b));
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Machado, Oliveira and Fernandes (2009), severity 1, on linear RGB.
using Matrix = std::array<Vec, 3>;
const Matrix kProtanopia{{{0.152286, 1.052583, -0.204868},
                          {0.114503, 0.786281, 0.099216},
                          {-0.003882, -0.048116, 1.051998}}};
const Matrix kDeuteranopia{{{0.367322, 0.860646, -0.227968},
                            {0.280085, 0.672501, 0.047413},
                            {-0.011820, 0.042940, 0.968881}}};
const Matrix kTritanopia{{{1.255528, -0.076749, -0.178779},
                          {-0.078411, 0.930809, 0.147602},
                          {0.004733, 0.691367, 0.303900}}};

Vec Seen(Rgb c, const Matrix& m) {
    const Vec v = LinearRgb(c);
    Vec out{};
    for (int i = 0; i < 3; ++i) {
        out[i] = std::clamp(m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2], 0.0, 1.0);
    }
    return out;
}

Vec Lab(const Vec& rgb) {
    const double x = (0.4124 * rgb[0] + 0.3576 * rgb[1] + 0.1805 * rgb[2]) / 0.95047;
    const double y = 0.2126 * rgb[0] + 0.7152 * rgb[1] + 0.0722 * rgb[2];
    const double z = (0.0193 * rgb[0] + 0.1192 * rgb[1] + 0.9505 * rgb[2]) / 1.08883;
    const auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116; };
    return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

double Distance(Rgb a, Rgb b, const Matrix& m) {
    const Vec la = Lab(Seen(a, m));
    const Vec lb = Lab(Seen(b, m));
    return std::sqrt(std::pow(la[0] - lb[0], 2) + std::pow(la[1] - lb[1], 2) +
                     std::pow(la[2] - lb[2], 2));
}

struct Named {
    const char* name;
    bool safe, light;
};
const Named kChoices[] = {
    {"safe", true, false}, {"light", false, true}, {"light+safe", true, true}};

TEST(PlotPalette, BothOptionsOffIsTheScopesOwnPalette) {
    const PlotPalette& p = PaletteOf(false, false);
    EXPECT_EQ(p.background, BackgroundColour);
    EXPECT_EQ(p.grid, GridColour);
    EXPECT_EQ(p.channel1, Channel1Colour);
    EXPECT_EQ(p.channel2, Channel2Colour);
    EXPECT_EQ(p.marker, MarkerColour);
    EXPECT_EQ(p.notice, NoticeColour);
    EXPECT_EQ(p.cursor, CursorColour);
}

TEST(PlotPalette, TheSafeChannelsAreOkabeItosOrangeAndSkyBlueOnBlack) {
    const PlotPalette& p = PaletteOf(true, false);
    EXPECT_EQ(p.background, (Rgb{0, 0, 0}));
    EXPECT_EQ(p.channel1, (Rgb{0xE6, 0x9F, 0x00}));
    EXPECT_EQ(p.channel2, (Rgb{0x56, 0xB4, 0xE9}));
    EXPECT_EQ(PaletteOf(false, true).background, (Rgb{255, 255, 255}));
    EXPECT_EQ(PaletteOf(true, true).background, (Rgb{255, 255, 255}));
}

TEST(PlotPalette, EveryPaletteIsReadableAndItsChannelsApartForEveryEye) {
    for (const Named& n : kChoices) {
        const PlotPalette& p = PaletteOf(n.safe, n.light);
        // Lines and labels on the plot: at least WCAG's 3:1 for graphics.
        for (const Rgb c : {p.channel1, p.channel2, p.grid, p.cursor, p.notice, p.marker}) {
            EXPECT_GE(Contrast(c, p.background), 3.0) << n.name;
        }
        // No aid in a channel's colour.
        for (const Rgb c : {p.cursor, p.marker, p.notice, p.grid}) {
            EXPECT_NE(c, p.channel1) << n.name;
            EXPECT_NE(c, p.channel2) << n.name;
        }
        // The two channels far apart as people with each common deficiency see them.
        for (const Matrix* m : {&kProtanopia, &kDeuteranopia, &kTritanopia}) {
            EXPECT_GE(Distance(p.channel1, p.channel2, *m), 50.0) << n.name;
        }
    }
}

std::vector<std::int16_t> Ramp(int points, int from) {
    std::vector<std::int16_t> s(points);
    for (int j = 0; j < points; ++j) s[j] = static_cast<std::int16_t>(from + j);
    return s;
}

class CharMeasure : public TextMeasure {
public:
    TextSize Measure(const std::string& text, PlotFont) const override {
        return {static_cast<int>(text.size()) * 6, 10};
    }
};

PlotModel ModelWith(bool safe, bool light) {
    PlotView view;
    view.options.safeColours = safe;
    view.options.lightPlot = light;
    view.options.measurements = true;
    PlotModel model;
    model.SetView(view);
    model.SetFrame(Ramp(1024, 1000), Ramp(1024, -1000), MakeFrameHeader(1024, 4));
    return model;
}

TEST(PlotPalette, EveryLayerDrawsInTheChosenPalette) {
    for (const Named& n : kChoices) {
        PlotModel model = ModelWith(n.safe, n.light);
        const PlotPalette& p = PaletteOf(n.safe, n.light);
        PlotScene grid;
        model.ComposeGrid(800, 500, CharMeasure(), grid);
        for (const PlotStroke& s : grid) {
            EXPECT_TRUE(s.colour == p.grid || s.colour == p.channel1 || s.colour == p.channel2)
                << n.name;
        }
        std::vector<Rgb> lines;
        model.ForEachLine(800, 500,
                          [&](Rgb c, const std::vector<PlotPoint>&, bool) { lines.push_back(c); });
        EXPECT_EQ(lines, (std::vector<Rgb>{p.marker, p.marker, p.channel1, p.channel2})) << n.name;
        PlotScene overlay;
        model.ComposeOverlay(800, 500, CharMeasure(), OverlayState{}, overlay);
        for (const PlotStroke& s : overlay) {
            if (s.kind == PlotStroke::Kind::Box) {
                EXPECT_EQ(s.fill, p.background) << n.name;
            }
        }
    }
}

// The label at the trace's left end, or none (the readouts' "CH1" is in a box
// further right).
const PlotStroke* StartLabel(const PlotScene& overlay, const std::string& name) {
    for (const PlotStroke& s : overlay) {
        if (s.kind == PlotStroke::Kind::Text && s.text == name && s.x0 < 100) return &s;
    }
    return nullptr;
}

bool Overlap(const PlotStroke& a, const PlotStroke& b, int width, int height) {
    return a.x0 < b.x0 + width && b.x0 < a.x0 + width && a.y0 < b.y0 + height &&
           b.y0 < a.y0 + height;
}

TEST(PlotPalette, WithOtherColoursEachTraceIsNamedWhereItStarts) {
    PlotView view;
    view.options.safeColours = true;
    PlotModel model;
    model.SetView(view);
    // Channel 1 starts above the middle, channel 2 at the very top.
    std::vector<std::int16_t> top(1024, 2047);
    model.SetFrame(Ramp(1024, 1000), top, MakeFrameHeader(1024, 4));
    PlotScene overlay;
    model.ComposeOverlay(800, 500, CharMeasure(), OverlayState{}, overlay);
    const PlotStroke* ch1 = StartLabel(overlay, "CH1");
    const PlotStroke* ch2 = StartLabel(overlay, "CH2");
    ASSERT_NE(ch1, nullptr);
    ASSERT_NE(ch2, nullptr);
    EXPECT_EQ(ch1->colour, PaletteOf(true, false).channel1);
    EXPECT_EQ(ch2->colour, PaletteOf(true, false).channel2);
    // Clear of channel 1's scale labels ("-4.0V" is 5 characters of 6 px).
    EXPECT_GE(ch1->x0, 5 * 6 + 1);
    EXPECT_GE(ch2->x0, 5 * 6 + 1);
    // h / 2 - s * h / 4096 at the first sample: just above it.
    const int y1 = 250 - 1000 * 500 / 4096;
    EXPECT_EQ(ch1->y0, y1 - 10 - 1);
    // No room above the top: just below it, inside the plot.
    const int y2 = std::max(0, 250 - 2047 * 500 / 4096);
    EXPECT_EQ(ch2->y0, y2 + 2);

    // Two traces that start at one height get their names side by side.
    model.SetFrame(Ramp(1024, 1000), Ramp(1024, 1010), MakeFrameHeader(1024, 4));
    model.ComposeOverlay(800, 500, CharMeasure(), OverlayState{}, overlay);
    ASSERT_NE(StartLabel(overlay, "CH1"), nullptr);
    ASSERT_NE(StartLabel(overlay, "CH2"), nullptr);
    EXPECT_FALSE(Overlap(*StartLabel(overlay, "CH1"), *StartLabel(overlay, "CH2"), 3 * 6, 10));

    // The scope's own colours name no trace (its picture stays as it was);
    // neither does X-Y, which has no left end, nor a hidden trace.
    for (const auto& change :
         std::vector<void (*)(PlotView&)>{[](PlotView& v) { v.options.safeColours = false; },
                                          [](PlotView& v) { v.xyMode = true; },
                                          [](PlotView& v) {
                                              v.showTrace = {false, false};
                                          }}) {
        PlotView other = view;
        change(other);
        model.SetView(other);
        model.ComposeOverlay(800, 500, CharMeasure(), OverlayState{}, overlay);
        EXPECT_EQ(StartLabel(overlay, "CH1"), nullptr);
        EXPECT_EQ(StartLabel(overlay, "CH2"), nullptr);
    }
}

}  // namespace
}  // namespace Varnel
