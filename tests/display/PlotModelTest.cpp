#include "display/PlotModel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <random>

#include "protocol/FrameEncoder.h"

namespace Varnel {
namespace {

// M_PI is not standard: the Windows build of these tests does not have it.
constexpr double kPi = 3.14159265358979323846;

// A whole number of cycles fills the frame, so the frequency is exact: 16 cycles in 1024 samples
// of 4 us is 16 / 4.096 ms = 3906.25 Hz.
std::vector<std::int16_t> Sine(int cycles, int points = 1024) {
    std::vector<std::int16_t> s(points);
    for (int j = 0; j < points; ++j) {
        s[j] = static_cast<std::int16_t>(
            std::lround(1500.0 * std::sin(2 * kPi * cycles * j / points)));
    }
    return s;
}

// Window first, then transform, on samples widened to complex values with a zero imaginary part.
// The tests compare with exact equality, so the model has to perform the same steps in the same
// order.
std::vector<ComplexF> SpectrumOf(const std::vector<std::int16_t>& samples) {
    std::vector<ComplexF> s(samples.begin(), samples.end());
    ApplyWindow(s.data(), static_cast<int>(s.size()));
    ComputeFft(s.data(), static_cast<int>(s.size()));
    return s;
}

PlotView WithSpectra(bool first, bool second) {
    PlotView view;
    view.showSpectrum = {first, second};
    return view;
}

// FFT ticked off while frames come, then on again with the frame held: the
// spectrum is the held frame's, however the ticks and frames interleave.
TEST(PlotModel, SpectrumIsAlwaysOfTheFrameOnScreen) {
    const FrameHeader header = MakeFrameHeader(1024, 4);
    PlotModel model;
    model.SetView(WithSpectra(true, true));
    model.SetFrame(Sine(16), Sine(16), header);
    EXPECT_EQ(model.Spectrum(0), SpectrumOf(Sine(16)));

    model.SetView(WithSpectra(false, true));
    EXPECT_TRUE(model.Spectrum(0).empty());
    // The new frame has 100 cycles instead of 16, so a spectrum left over from the earlier frame
    // can't pass for the current one.
    model.SetFrame(Sine(100), Sine(100), header);
    EXPECT_TRUE(model.Spectrum(0).empty());
    EXPECT_EQ(model.Spectrum(1), SpectrumOf(Sine(100)));

    model.SetView(WithSpectra(true, true));  // ticked again under Hold
    // No SetFrame comes between the tick and this check, so SetView itself has to transform the
    // samples already held.
    EXPECT_EQ(model.Spectrum(0), SpectrumOf(Sine(100)));

    model.ClearFrame();
    EXPECT_TRUE(model.Spectrum(0).empty());
    model.SetView(WithSpectra(true, false));  // nothing on screen to transform
    EXPECT_TRUE(model.Spectrum(0).empty());
}

TEST(PlotModel, MeasurementsFollowTheFrameOnlyWhileShown) {
    const FrameHeader header = MakeFrameHeader(1024, 4);
    PlotModel model;
    model.SetFrame(Sine(16), Sine(16), header);
    EXPECT_FALSE(model.Measurements().channel[0].frequencyHz);
    PlotView view;
    view.options.measurements = true;
    model.SetView(view);  // turned on with a frame held: measured at once
    // Asserted rather than expected, because the next line dereferences the optional.
    ASSERT_TRUE(model.Measurements().channel[0].frequencyHz);
    EXPECT_NEAR(*model.Measurements().channel[0].frequencyHz, 16 / (1024 * 4e-6), 5.0);
}

// Fixed character sizes keep the layout independent of installed fonts: "1.0V" in the scale font
// measures 20 by 12 pixels.
class CharMeasure : public TextMeasure {
public:
    TextSize Measure(const std::string& text, PlotFont font) const override {
        return {static_cast<int>(text.size()) * (font == PlotFont::ScaleLabels ? 5 : 7), 12};
    }
};

std::vector<std::string> Texts(const PlotScene& scene) {
    std::vector<std::string> texts;
    for (const PlotStroke& s : scene) {
        if (s.kind == PlotStroke::Kind::Text) texts.push_back(s.text);
    }
    return texts;
}

TEST(PlotModel, GridSceneHoldsTheLabelsOfWhatIsShown) {
    PlotModel model;
    model.SetFrame(Sine(16), Sine(16), MakeFrameHeader(1024, 4));
    PlotScene scene;
    PlotView view;
    view.showTrace = {true, false};
    // Different scales make the top labels tell the channels apart: five divisions above centre
    // give 5 * 200 mV = "1.0V" for channel 1 and 5 * 1000 mV = "5.0V" for channel 2.
    view.scaleMv = {200.0f, 1000.0f};
    model.SetView(view);
    model.ComposeGrid(800, 500, CharMeasure(), scene);
    // 11 rows, 21 columns and the centre line; channel 1's eleven scale labels.
    int dotted = 0, solid = 0;
    for (const PlotStroke& s : scene) {
        dotted += s.kind == PlotStroke::Kind::DottedLine;
        solid += s.kind == PlotStroke::Kind::Line;
    }
    EXPECT_EQ(dotted, 11 + 21);
    EXPECT_EQ(solid, 1);
    const std::vector<std::string> texts = Texts(scene);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "1.0V"), 1);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "5.0V"), 0);  // channel 2 is hidden
    const PlotStroke& top = *std::find_if(scene.begin(), scene.end(),
                                          [](const PlotStroke& s) { return s.text == "1.0V"; });
    EXPECT_EQ(top.colour.g, Channel1Colour.g);
    EXPECT_EQ(top.font, PlotFont::ScaleLabels);

    // Channel 2's trace stays hidden; its spectrum alone is enough to bring its scale labels back.
    view.showSpectrum = {false, true};  // frequency labels, channel 2's scale
    model.SetView(view);
    model.ComposeGrid(800, 500, CharMeasure(), scene);
    const std::vector<std::string> withSpectrum = Texts(scene);
    EXPECT_EQ(std::count(withSpectrum.begin(), withSpectrum.end(), "5.0V"), 1);
    EXPECT_EQ(std::count(withSpectrum.begin(), withSpectrum.end(), "0Hz"), 1);
}

// A wide pen thickens traces across their run and leaves the markers alone.
TEST(PlotModel, TraceWidthThickensTracesNotMarkers) {
    constexpr int w = 200, h = 100;
    // Draws a constant channel 1 level, so the trace is a flat line whose thickness can be read
    // down a single column. The layer only points into the pixel vector, which must therefore
    // outlive the RasterPlot call; rows are packed at three bytes per pixel without padding.
    auto render = [&](int traceWidth) {
        PlotModel model;
        PlotView view;
        view.showTrace = {true, false};
        view.options.traceWidth = traceWidth;
        model.SetView(view);
        model.SetFrame(std::vector<std::int16_t>(400, 1024), std::vector<std::int16_t>(400, 0),
                       MakeFrameHeader(400, 10));
        std::vector<std::uint8_t> pixels(w * h * 3, 0);
        PixelLayer layer;
        layer.pixels = pixels.data();
        layer.width = w;
        layer.height = h;
        layer.stride = w * 3;
        model.RasterPlot(layer);
        return pixels;
    };
    auto lit = [](const std::vector<std::uint8_t>& p, int x, int y, Rgb c) {
        const std::uint8_t* px = &p[(y * w + x) * 3];
        return px[0] == c.r && px[1] == c.g && px[2] == c.b;
    };
    // 50 - 1024 * 100 / 4096 = row 25. The marker for level 50 falls on row 50 - 1 = 49, far
    // enough below that even the thick trace can't touch it. The view sets no sync level, so the
    // 50 has to match PlotView's default.
    const int row = h / 2 - 1024 * h / 4096;
    const int markerY = SyncMarkerY(h, 50);
    const auto one = render(1);
    const auto three = render(3);
    for (int x = 20; x < 180; x += 40) {
        EXPECT_TRUE(lit(one, x, row, Channel1Colour));
        EXPECT_FALSE(lit(one, x, row - 1, Channel1Colour));
        EXPECT_FALSE(lit(one, x, row + 1, Channel1Colour));
        // Width 3 grows by one row to each side of the centre, covering rows 24 to 26, so row 27
        // must stay clear.
        for (int dy = -1; dy <= 1; ++dy) EXPECT_TRUE(lit(three, x, row + dy, Channel1Colour));
        EXPECT_FALSE(lit(three, x, row + 2, Channel1Colour));
        EXPECT_FALSE(lit(three, x, markerY - 1, MarkerColour));
        EXPECT_TRUE(lit(three, x, markerY, MarkerColour));
    }
}

// A 500 Hz square as the board sends it at 1 ms/div (2048 samples 5 us
// apart, so 400 a period) on the 4.8 V/div range: +-424 counts with the few
// counts of noise every real frame has (a fixed generator, so the same frame
// on every machine), the sync crossing at sample 25.
std::vector<std::int16_t> SquareFrame() {
    std::mt19937 noise(500);
    std::vector<std::int16_t> s(2048);
    for (int k = 0; k < 2048; ++k) {
        const int level = ((k + 375) % 400) < 200 ? 424 : -424;
        s[k] = static_cast<std::int16_t>(level + static_cast<int>(noise() % 7) - 3);
    }
    return s;
}

// Every edge of the square is drawn over its whole height: between two
// samples on either side of an edge each row is inked in one of their
// columns, at the widths a window gives the plot, every trace width, on a
// screen of normal and of twice the density.
TEST(PlotModel, ASquareWavesEdgesAreDrawnWhole) {
    const std::vector<std::int16_t> square = SquareFrame();
    const FrameHeader header = MakeFrameHeader(2048, 5);
    for (const int plotWidth : {880, 1000, 1118, 1180, 1250}) {
        for (const int scale : {1, 2}) {
            for (int traceWidth = 1; traceWidth <= 3; ++traceWidth) {
                SCOPED_TRACE(::testing::Message() << plotWidth << " px, scale " << scale
                                                  << ", trace width " << traceWidth);
                const int w = plotWidth * scale;
                const int h = 600 * scale;
                PlotModel model;
                PlotView view;
                view.showTrace = {true, false};
                view.scaleMv = {4800.0f, 4800.0f};
                view.options.traceWidth = traceWidth;
                model.SetView(view);
                model.SetFrame(square, std::vector<std::int16_t>(2048, 0), header);
                std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h * 3, 0);
                PixelLayer layer;
                layer.pixels = pixels.data();
                layer.width = w;
                layer.height = h;
                layer.stride = w * 3;
                model.RasterPlot(layer, scale);
                const auto inked = [&](int x, int y) {
                    if (x < 0 || x >= w || y < 0 || y >= h) return false;
                    const std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * w + x) * 3];
                    return p[0] == Channel1Colour.r && p[1] == Channel1Colour.g &&
                           p[2] == Channel1Colour.b;
                };
                // Where the samples land: x = k * w / N, y = h / 2 - s * h / 4096.
                int edges = 0;
                for (int k = 1; k < 2048; ++k) {
                    if ((square[k - 1] > 0) == (square[k] > 0)) continue;
                    ++edges;
                    const int x0 = (k - 1) * w / 2048;
                    const int x1 = k * w / 2048;
                    const int y0 = h / 2 - square[k - 1] * h / 4096;
                    const int y1 = h / 2 - square[k] * h / 4096;
                    int missing = 0;
                    for (int y = std::min(y0, y1); y <= std::max(y0, y1); ++y) {
                        bool any = false;
                        for (int x = x0; x <= x1 && !any; ++x) any = inked(x, y);
                        missing += !any;
                    }
                    EXPECT_EQ(missing, 0) << "edge after sample " << k - 1;
                }
                EXPECT_EQ(edges, 11);
            }
        }
    }
}

}  // namespace
}  // namespace Varnel
