#include "display/GridRestore.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace Varnel {
namespace {

constexpr int kW = 100;
constexpr int kH = 80;

PixelLayer LayerOver(std::vector<std::uint8_t>& pixels, int stride = kW * 3) {
    pixels.assign(static_cast<std::size_t>(stride) * kH, 0);
    PixelLayer layer;
    layer.pixels = pixels.data();
    layer.width = kW;
    layer.height = kH;
    layer.stride = stride;
    return layer;
}

// Only the very layer the last paint drew on, over the grid held now, may get
// the grid back under that paint's rectangles alone, and only while they cost
// less than half a whole copy.
TEST(GridRestore, RectanglesOnlyOnTheSameLayerAndWhileTheyAreCheaper) {
    std::vector<std::uint8_t> pixels;
    std::vector<std::uint8_t> other;
    const PixelLayer target = LayerOver(pixels);
    PixelLayer otherMemory = LayerOver(other);
    PixelLayer otherForm = target;
    otherForm.redOffset = 2;
    otherForm.blueOffset = 0;
    PixelLayer otherSize = target;
    otherSize.height = kH - 1;
    // Half the layer's 24000 bytes is 12000; a row of a rectangle costs 64
    // bytes beyond its own pixels.
    const std::vector<PixelRect> few = {{10, 10, 19, 29}, {50, 0, 50, 79}};  // 20*94 + 80*67
    const std::vector<PixelRect> many = {{0, 0, 99, 39}};  // 40 * (64 + 300) = 14560
    struct Case {
        const char* what;
        const PixelLayer* last;
        const std::vector<PixelRect>* drawn;
        GridRestore expected;
    } cases[] = {
        {"same layer, few lines", &target, &few, GridRestore::Drawn},
        {"same layer, nothing drawn", &target, nullptr, GridRestore::Drawn},
        {"same layer, lines over half of it", &target, &many, GridRestore::Whole},
        {"no last paint over this grid", nullptr, &few, GridRestore::Whole},
        {"another layer's memory", &otherMemory, &few, GridRestore::Whole},
        {"another pixel form", &otherForm, &few, GridRestore::Whole},
        {"another size", &otherSize, &few, GridRestore::Whole},
    };
    const std::vector<PixelRect> none;
    for (const Case& c : cases) {
        EXPECT_EQ(ChooseGridRestore(c.last, target, c.drawn ? *c.drawn : none), c.expected)
            << c.what;
    }
}

// The grid comes back under the rectangles, along each row from the first
// rectangle that reaches it to the last, or everywhere, into a layer whose
// rows are longer than the grid's; nothing else is written.
TEST(GridRestore, PutsTheGridBackUnderTheRectanglesOrEverywhere) {
    const int stride = kW * 3 + 8;
    std::vector<std::uint8_t> grid(static_cast<std::size_t>(kW) * 3 * kH);
    for (std::size_t i = 0; i < grid.size(); ++i) grid[i] = static_cast<std::uint8_t>(1 + i % 251);
    // Two columns of a trace in rows 5-6 with a gap between, a pixel in the
    // last corner, a span that alone reaches row 40.
    const std::vector<PixelRect> drawn = {
        {10, 5, 12, 6}, {30, 6, 31, 8}, {99, 79, 99, 79}, {50, 40, 52, 40}};
    auto inside = [&](int x, int y) {
        int first = kW, last = -1;
        for (const PixelRect& r : drawn) {
            if (y < r.y0 || y > r.y1) continue;
            first = std::min(first, r.x0);
            last = std::max(last, r.x1);
        }
        return x >= first && x <= last;
    };
    EXPECT_TRUE(inside(20, 6));   // between two rectangles of its row
    EXPECT_FALSE(inside(20, 5));  // beyond the last one of its row
    EXPECT_FALSE(inside(49, 40));
    for (const GridRestore how : {GridRestore::Drawn, GridRestore::Whole}) {
        std::vector<std::uint8_t> pixels;
        const PixelLayer layer = LayerOver(pixels, stride);
        RestoreGrid(layer, grid.data(), how, drawn);
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                const bool restored = how == GridRestore::Whole || inside(x, y);
                for (int b = 0; b < 3; ++b) {
                    const std::uint8_t got =
                        pixels[static_cast<std::size_t>(y) * stride + x * 3 + b];
                    const std::uint8_t want = grid[(static_cast<std::size_t>(y) * kW + x) * 3 + b];
                    ASSERT_EQ(got, restored ? want : 0) << x << "," << y;
                }
            }
        }
        // The bytes past each row's pixels are never the grid's.
        for (int y = 0; y < kH; ++y) {
            for (int k = kW * 3; k < stride; ++k) {
                ASSERT_EQ(pixels[static_cast<std::size_t>(y) * stride + k], 0) << y;
            }
        }
    }
}

}  // namespace
}  // namespace Varnel
