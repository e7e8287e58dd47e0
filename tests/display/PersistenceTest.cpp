// The fading layer of older traces: how fast each level fades, that a trace
// lights exactly the pixels the rasterizer draws, and how it mixes over the grid.
#include "display/Persistence.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "display/GridRestore.h"

namespace Varnel {
namespace {

constexpr int kW = 64;
constexpr int kH = 32;

const std::vector<PlotPoint> kDiagonal = {{0, 0}, {20, 10}, {40, 30}, {63, 2}};

// After `frames` frames without a new trace, the brightness left of a pixel lit
// at full, as a share of full.
double LeftAfter(PersistenceLevel level, int frames) {
    PersistenceLayer p;
    p.SetLevel(level);
    p.Resize(kW, kH);
    p.AddTrace(0, kDiagonal);
    for (int k = 0; k < frames; ++k) p.Fade();
    return p.Brightness(0, 0, 0) / 255.0;
}

TEST(PersistenceLayer, EachLevelFadesAtItsPace) {
    // At 20 frames a second: Short nearly gone in half a second, Long in three,
    // Infinite never.
    EXPECT_GT(LeftAfter(PersistenceLevel::Short, 1), 0.6);
    EXPECT_LT(LeftAfter(PersistenceLevel::Short, 10), 0.03);
    EXPECT_GT(LeftAfter(PersistenceLevel::Long, 10), 0.5);
    EXPECT_LT(LeftAfter(PersistenceLevel::Long, 60), 0.05);
    EXPECT_EQ(LeftAfter(PersistenceLevel::Long, 400), 0.0);  // gone, not stuck at a count
    EXPECT_EQ(LeftAfter(PersistenceLevel::Infinite, 1000), 1.0);
    // Fading follows keep^frames (truncated each frame, so at most that).
    for (int k : {1, 5, 20})
        EXPECT_LE(LeftAfter(PersistenceLevel::Long, k), std::pow(243.0 / 256.0, k) + 1e-9);
}

TEST(PersistenceLayer, ATraceLightsThePixelsTheRasterizerDraws) {
    std::vector<std::uint8_t> rgb(kW * kH * 3, 0);
    PixelLayer reference{rgb.data(), kW, kH, kW * 3};
    RasterPolyline(reference, kDiagonal.data(), kDiagonal.size(), Rgb{1, 1, 1});
    PersistenceLayer p;
    p.SetLevel(PersistenceLevel::Infinite);
    p.Resize(kW, kH);
    p.AddTrace(1, kDiagonal);
    int lit = 0;
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            const bool drawn = rgb[(y * kW + x) * 3] == 1;
            EXPECT_EQ(p.Brightness(1, x, y), drawn ? 255 : 0) << x << "," << y;
            EXPECT_EQ(p.Brightness(0, x, y), 0);
            lit += drawn;
        }
    }
    EXPECT_GT(lit, 60);
    p.Clear();
    EXPECT_EQ(p.Brightness(1, 0, 0), 0);
    p.AddTrace(0, kDiagonal);
    p.Resize(kW + 1, kH);  // a new size starts empty
    EXPECT_EQ(p.Brightness(0, 0, 0), 0);
}

// Over the grid each pixel is mixed with what is under it by its brightness:
// full gives the trace's colour, none leaves the grid, half is halfway.
TEST(PersistenceLayer, MixesOverTheGridInTheTracesColours) {
    PersistenceLayer p;
    p.SetLevel(PersistenceLevel::Long);
    p.Resize(kW, kH);
    p.AddTrace(0, {{0, 5}, {kW - 1, 5}});  // a row of channel 1
    p.AddTrace(1, {{0, 9}, {kW - 1, 9}});  // a row of channel 2
    std::vector<std::uint8_t> before(kW * kH * 4);
    for (std::size_t i = 0; i < before.size(); ++i) before[i] = static_cast<std::uint8_t>(i * 37);
    for (int faded : {0, 1}) {
        std::vector<std::uint8_t> px = before;
        PixelLayer layer{px.data(), kW, kH, kW * 4, 4, 2, 1, 0};  // BGRA, as Cairo holds it
        p.Compose(layer);
        const unsigned a = p.Brightness(0, 3, 5);
        EXPECT_EQ(a, faded ? 243u * 255u >> 8 : 255u);
        auto at = [&](const std::vector<std::uint8_t>& v, int x, int y, int offset) {
            return static_cast<unsigned>(v[(y * kW + x) * 4 + offset]);
        };
        auto mixed = [&](unsigned under, unsigned over) {
            return (under * (255 - a) + over * a + 127) / 255;
        };
        EXPECT_EQ(at(px, 3, 5, 2), mixed(at(before, 3, 5, 2), Channel1Colour.r));
        EXPECT_EQ(at(px, 3, 5, 1), mixed(at(before, 3, 5, 1), Channel1Colour.g));
        EXPECT_EQ(at(px, 3, 5, 0), mixed(at(before, 3, 5, 0), Channel1Colour.b));
        EXPECT_EQ(at(px, 3, 9, 2), mixed(at(before, 3, 9, 2), Channel2Colour.r));
        EXPECT_EQ(at(px, 3, 9, 0), mixed(at(before, 3, 9, 0), Channel2Colour.b));
        EXPECT_EQ(at(px, 3, 7, 0), at(before, 3, 7, 0));  // unlit: the grid as it was
        EXPECT_EQ(at(px, 3, 7, 3), at(before, 3, 7, 3));  // the fourth byte is left alone
        EXPECT_EQ(at(px, 3, 5, 3), at(before, 3, 5, 3));
        p.Fade();
    }
}

// The window paints over the layer's kept composition, copied back only where
// it or the last paint's lines changed: after every frame, through a Clear, a
// change of colours, a new grid and the fading out of everything, the screen
// is what mixing the whole layer over the grid and drawing the live line over
// that gives.
class ComposedScreen : public ::testing::TestWithParam<PersistenceLevel> {};

TEST_P(ComposedScreen, IsTheWholeMixOverTheGrid) {
    constexpr int kBytes = 4;
    auto gridOf = [](int seed) {
        std::vector<std::uint8_t> g(kW * kH * kBytes);
        for (std::size_t i = 0; i < g.size(); ++i)
            g[i] = static_cast<std::uint8_t>((i * 37 + seed * 11) ^ (i >> 5));
        return g;
    };
    std::vector<std::uint8_t> grid = gridOf(0);
    const PixelLayer shape{nullptr, kW, kH, kW * kBytes, kBytes, 2, 1, 0};
    std::vector<std::uint8_t> screen(grid.size(), 0);
    PixelLayer screenLayer = shape;
    screenLayer.pixels = screen.data();
    std::vector<PixelRect> lines;  // where the last paint's live line lay

    PersistenceLayer p;
    p.SetLevel(GetParam());
    p.Resize(kW, kH);
    std::size_t changedTotal = 0;
    for (int frame = 0; frame < 150; ++frame) {
        const bool traces = frame < 30;
        std::vector<PlotPoint> t0, t1;
        for (int x = 0; x < kW; x += 3) {
            t0.push_back({x, static_cast<int>(16 + 12 * std::sin(x / 7.0 + frame * 0.4))});
            t1.push_back({x, static_cast<int>(16 + 10 * std::cos(x / 5.0 - frame * 0.3))});
        }
        bool gridChanged = frame == 0;
        if (frame == 12) p.Clear();
        if (frame == 18) p.SetColours(Rgb{10, 200, 30}, Rgb{250, 20, 90});
        if (frame == 24) {
            grid = gridOf(1);
            gridChanged = true;
        }
        p.Fade();
        if (traces) {
            p.AddTrace(0, t0);
            p.AddTrace(1, t1, frame % 2 ? 3 : 1);
        }
        std::vector<PixelRect> changed = lines;
        const std::size_t before = changed.size();
        p.ComposeOver(grid.data(), shape, gridChanged, changed);
        changedTotal += changed.size() - before;

        std::vector<std::uint8_t> expected = grid;
        PixelLayer expectedLayer = shape;
        expectedLayer.pixels = expected.data();
        p.Compose(expectedLayer);
        ASSERT_EQ(std::vector<std::uint8_t>(p.ComposedPixels(), p.ComposedPixels() + grid.size()),
                  expected)
            << "frame " << frame;

        RestoreGrid(screenLayer, p.ComposedPixels(),
                    frame == 0 ? GridRestore::Whole : GridRestore::Drawn, changed);
        lines.clear();
        screenLayer.touched = &lines;
        const std::vector<PlotPoint> live = traces ? t0 : std::vector<PlotPoint>{{0, 3}, {kW, 3}};
        RasterPolyline(screenLayer, live.data(), live.size(), Rgb{1, 2, 3});
        screenLayer.touched = nullptr;
        expectedLayer.touched = nullptr;
        RasterPolyline(expectedLayer, live.data(), live.size(), Rgb{1, 2, 3});
        ASSERT_EQ(screen, expected) << "frame " << frame;
    }
    // Everything faded out by the end, but for Infinite.
    EXPECT_EQ(p.Empty(), GetParam() != PersistenceLevel::Infinite);
    EXPECT_GT(changedTotal, 0u);
}

INSTANTIATE_TEST_SUITE_P(Levels, ComposedScreen,
                         ::testing::Values(PersistenceLevel::Short, PersistenceLevel::Long,
                                           PersistenceLevel::Infinite));

// Infinite never dims: a frame only mixes again the columns its traces ran
// through, not the whole lit screen.
TEST(PersistenceLayer, InfiniteChangesOnlyWhereTheNewTraceRan) {
    std::vector<std::uint8_t> grid(kW * kH * 4, 7);
    const PixelLayer shape{nullptr, kW, kH, kW * 4, 4, 2, 1, 0};
    PersistenceLayer p;
    p.SetLevel(PersistenceLevel::Infinite);
    p.Resize(kW, kH);
    std::vector<PixelRect> changed;
    for (int y = 0; y < kH; ++y) p.AddTrace(0, {{0, y}, {kW - 1, y}});  // the whole screen lit
    p.ComposeOver(grid.data(), shape, true, changed);
    changed.clear();
    p.Fade();
    p.AddTrace(1, {{10, 4}, {20, 4}});
    p.ComposeOver(grid.data(), shape, false, changed);
    ASSERT_FALSE(changed.empty());
    for (const PixelRect& r : changed) {
        EXPECT_GE(r.x0, 10);
        EXPECT_LE(r.x1, 20);
        EXPECT_EQ(r.y0, 4);
        EXPECT_EQ(r.y1, 4);
    }
}

}  // namespace
}  // namespace Varnel
