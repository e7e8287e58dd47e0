// The fading layer of older traces: how fast each level fades, that a trace
// lights exactly the pixels the rasterizer draws, and how it mixes over the grid.
#include "display/Persistence.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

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

}  // namespace
}  // namespace Varnel
