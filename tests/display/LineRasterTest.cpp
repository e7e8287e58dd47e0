#include "display/LineRaster.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace Varnel {
namespace {

constexpr Rgb kInk{10, 20, 30};

// A small RGB layer with its own storage; Lit(x, y) tells whether the ink is there.
struct Canvas {
    Canvas(int w, int h, int bytesPerPixel = 3)
        : bytes(static_cast<std::size_t>(w) * h * bytesPerPixel) {
        layer.pixels = bytes.data();
        layer.width = w;
        layer.height = h;
        layer.stride = static_cast<std::ptrdiff_t>(w) * bytesPerPixel;
        layer.bytesPerPixel = bytesPerPixel;
    }
    bool Lit(int x, int y) const {
        const std::uint8_t* p = bytes.data() + y * layer.stride + x * layer.bytesPerPixel;
        return p[layer.redOffset] == kInk.r && p[layer.greenOffset] == kInk.g &&
               p[layer.blueOffset] == kInk.b;
    }
    int Count() const {
        int n = 0;
        for (int y = 0; y < layer.height; ++y) {
            for (int x = 0; x < layer.width; ++x) n += Lit(x, y);
        }
        return n;
    }
    std::vector<std::uint8_t> bytes;
    PixelLayer layer;
};

TEST(LineRaster, HorizontalAndVerticalRunsIncludeBothEndsAndClip) {
    Canvas c(40, 30);
    RasterLine(c.layer, 20, 5, 10, 5, kInk);     // drawn right to left
    RasterLine(c.layer, 3, 25, 3, 8, kInk);      // bottom to top
    RasterLine(c.layer, -50, 29, 90, 29, kInk);  // beyond both edges
    RasterLine(c.layer, 7, -3, 7, -1, kInk);     // wholly above
    for (int x = 10; x <= 20; ++x) EXPECT_TRUE(c.Lit(x, 5)) << x;
    for (int y = 8; y <= 25; ++y) EXPECT_TRUE(c.Lit(3, y)) << y;
    for (int x = 0; x < 40; ++x) EXPECT_TRUE(c.Lit(x, 29)) << x;
    EXPECT_EQ(c.Count(), 11 + 18 + 40);
}

TEST(LineRaster, DiagonalsLightOnePixelPerStepOnTheRoundedLine) {
    struct Case {
        int x0, y0, x1, y1;
    };
    const Case cases[] = {
        {2, 3, 30, 12}, {30, 12, 2, 3}, {5, 40, 9, 1}, {0, 0, 45, 45}, {40, 2, 3, 39}};
    for (const Case& l : cases) {
        Canvas c(50, 50);
        RasterLine(c.layer, l.x0, l.y0, l.x1, l.y1, kInk);
        const int dx = l.x1 - l.x0, dy = l.y1 - l.y0;
        const int steps = std::max(std::abs(dx), std::abs(dy));
        EXPECT_EQ(c.Count(), steps + 1);
        EXPECT_TRUE(c.Lit(l.x0, l.y0));
        EXPECT_TRUE(c.Lit(l.x1, l.y1));
        for (int i = 0; i <= steps; ++i) {
            // Along the longer axis every step has its pixel within half a
            // pixel of the ideal line.
            const double x = l.x0 + static_cast<double>(dx) * i / steps;
            const double y = l.y0 + static_cast<double>(dy) * i / steps;
            bool found = false;
            for (int yy = static_cast<int>(std::floor(y - 0.5)); yy <= std::ceil(y + 0.5); ++yy) {
                for (int xx = static_cast<int>(std::floor(x - 0.5)); xx <= std::ceil(x + 0.5);
                     ++xx) {
                    if (std::abs(xx - x) <= 0.5 && std::abs(yy - y) <= 0.5 && xx >= 0 && yy >= 0 &&
                        xx < 50 && yy < 50)
                        found = found || c.Lit(xx, yy);
                }
            }
            EXPECT_TRUE(found) << l.x0 << "," << l.y0 << " -> " << l.x1 << "," << l.y1 << " step "
                               << i;
        }
    }
}

TEST(LineRaster, ClippingKeepsExactlyThePixelsOfTheWholeLine) {
    // Lines with ends far outside a small layer light the same pixels there as
    // the whole line drawn on a layer large enough to hold it.
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> coord(-300, 300);
    for (int n = 0; n < 300; ++n) {
        const int x0 = coord(rng), y0 = coord(rng), x1 = coord(rng), y1 = coord(rng);
        Canvas small(100, 80), large(700, 700);
        RasterLine(small.layer, x0, y0, x1, y1, kInk);
        RasterLine(large.layer, x0 + 300, y0 + 300, x1 + 300, y1 + 300, kInk);
        for (int y = 0; y < 80; ++y) {
            for (int x = 0; x < 100; ++x) {
                ASSERT_EQ(small.Lit(x, y), large.Lit(x + 300, y + 300))
                    << x0 << "," << y0 << " -> " << x1 << "," << y1 << " at " << x << "," << y;
            }
        }
    }
}

TEST(LineRaster, PolylineLightsExactlyTheUnionOfItsSegments) {
    // Many points per column, as a trace of more samples than pixels, with
    // some ends beyond the layer.
    std::mt19937 rng(8);
    std::uniform_int_distribution<int> row(-20, 100);
    std::vector<PlotPoint> points;
    for (int k = 0; k < 2000; ++k) points.push_back({k * 130 / 2000 - 5, row(rng)});
    Canvas polyline(120, 80), segments(120, 80);
    RasterPolyline(polyline.layer, points.data(), points.size(), kInk);
    for (std::size_t k = 1; k < points.size(); ++k) {
        RasterLine(segments.layer, points[k - 1].x, points[k - 1].y, points[k].x, points[k].y,
                   kInk);
    }
    EXPECT_EQ(polyline.bytes, segments.bytes);
    EXPECT_GT(polyline.Count(), 1000);
}

// The wide polyline as it used to be drawn: every segment's one-pixel line,
// once for each pixel of the square pen.
void StampedPolyline(const PixelLayer& layer, const std::vector<PlotPoint>& points, int width) {
    const int first = -(width - 1) / 2;
    for (std::size_t k = 1; k < points.size(); ++k) {
        for (int dy = first; dy < first + width; ++dy) {
            for (int dx = first; dx < first + width; ++dx) {
                RasterLine(layer, points[k - 1].x + dx, points[k - 1].y + dy, points[k].x + dx,
                           points[k].y + dy, kInk);
            }
        }
    }
}

TEST(LineRaster, WidePolylineMatchesThePenStampedLinesAndNotesWhatItDrew) {
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> row(-10, 70);
    std::vector<PlotPoint> dense;  // many samples per column, as a long frame
    for (int k = 0; k < 600; ++k) dense.push_back({k * 90 / 600 - 3, row(rng)});
    const std::vector<std::vector<PlotPoint>> shapes = {
        {{3, 4}, {70, 20}},                        // shallow
        {{10, 2}, {16, 55}},                       // steep
        {{30, 55}, {27, 3}, {28, 40}, {26, 41}},   // steep upwards, left and right
        {{50, 50}, {8, 9}},                        // diagonal, drawn backwards
        {{20, 30}, {20, 30}},                      // a single point
        {{5, 10}, {5, 40}, {60, 40}, {60, 12}},    // flat runs and a column
        {{-7, -5}, {30, 70}, {85, -3}, {-2, 33}},  // ends beyond every edge
        {{-1, 10}, {-1, 50}},
        {{0, -1}, {79, -1}},                            // just outside, reaching in
        {{-40, 20}, {-4, 25}},                          // outside, out of reach of the widest pen
        {{1, 5}, {2, 6}, {2, 40}, {3, 12}, {4, 58}},    // columns visited twice
        {{0, 1000000000}, {40, 30}, {2000000000, 31}},  // far beyond the layer
        // A square wave's edge: a step into a column, a second sample in it,
        // and the fall from there, whose run down the column once got lost.
        {{4, 9}, {5, 8}, {5, 9}, {6, 50}, {7, 50}},
        dense,
    };
    for (int width = 1; width <= 6; ++width) {
        for (std::size_t n = 0; n < shapes.size(); ++n) {
            Canvas fast(80, 60, 4), stamped(80, 60, 4);
            std::vector<PixelRect> drawn;
            fast.layer.touched = &drawn;
            RasterWidePolyline(fast.layer, shapes[n].data(), shapes[n].size(), kInk, width);
            StampedPolyline(stamped.layer, shapes[n], width);
            ASSERT_EQ(fast.bytes, stamped.bytes) << "shape " << n << " width " << width;
            // What the layer's next paint restores must cover every pixel written.
            for (int y = 0; y < 60; ++y) {
                for (int x = 0; x < 80; ++x) {
                    if (!fast.Lit(x, y)) continue;
                    bool covered = false;
                    for (const PixelRect& r : drawn) {
                        covered = covered || (x >= r.x0 && x <= r.x1 && y >= r.y0 && y <= r.y1);
                    }
                    ASSERT_TRUE(covered)
                        << "shape " << n << " width " << width << " at " << x << "," << y;
                }
            }
        }
    }
}

TEST(LineRaster, LayersWithoutRowsOrColumnsAreNeverAddressed) {
    // A plot squeezed to no height or width has no pixel memory; runs in one
    // column (a trace of more samples than pixels) used to form an address
    // from its null pointer. Nothing is written either way: it is the
    // sanitizer build (undefined behaviour is fatal there) that fails on it.
    const std::vector<PlotPoint> points = {{3, 0}, {3, 5}, {3, -2}, {8, 4}, {9, 4}};
    for (const auto& [w, h] : {std::pair{30, 0}, std::pair{0, 30}}) {
        PixelLayer empty;
        empty.width = w;
        empty.height = h;
        empty.stride = static_cast<std::ptrdiff_t>(w) * 3;
        RasterPolyline(empty, points.data(), points.size(), kInk);
        RasterLine(empty, 3, 0, 3, 10, kInk);
        RasterLine(empty, 0, 0, 10, 0, kInk);
    }
}

TEST(LineRaster, HugeCoordinatesFinishAndStayNearTheLine) {
    Canvas c(200, 100);
    // A spectrum's constant bin far above the top edge, then back on screen.
    RasterLine(c.layer, 0, -1000000000, 10, 90, kInk);
    RasterLine(c.layer, -2000000000, 50, 2000000000, 50, kInk);
    RasterLine(c.layer, -2000000000, -2000000000, 2000000000, 2000000000, kInk);
    for (int x = 0; x < 200; ++x) EXPECT_TRUE(c.Lit(x, 50));
    for (int i = 0; i < 100; ++i) {
        bool near = false;
        for (int d = -1; d <= 1; ++d) near = near || (i + d >= 0 && i + d < 200 && c.Lit(i + d, i));
        EXPECT_TRUE(near) << i;
    }
    EXPECT_TRUE(c.Lit(10, 90));
    EXPECT_TRUE(c.Lit(9, 0) || c.Lit(10, 0));
}

TEST(LineRaster, FourBytePixelsKeepTheirFourthByteAndChannelOrder) {
    Canvas c(8, 4, 4);
    c.layer.redOffset = 2;
    c.layer.greenOffset = 1;
    c.layer.blueOffset = 0;
    for (std::size_t k = 3; k < c.bytes.size(); k += 4) c.bytes[k] = 0xAB;
    const PlotPoint points[] = {{0, 1}, {7, 1}, {7, 3}};
    RasterPolyline(c.layer, points, 3, kInk);
    EXPECT_TRUE(c.Lit(3, 1));
    EXPECT_TRUE(c.Lit(7, 3));
    EXPECT_EQ(c.bytes[(1 * 8 + 3) * 4 + 2], kInk.r);
    EXPECT_EQ(c.bytes[(1 * 8 + 3) * 4 + 0], kInk.b);
    for (std::size_t k = 3; k < c.bytes.size(); k += 4) ASSERT_EQ(c.bytes[k], 0xAB);
    EXPECT_EQ(c.Count(), 8 + 2);

    Canvas single(8, 4);
    RasterPolyline(single.layer, points, 1, kInk);
    EXPECT_EQ(single.Count(), 0);
}

}  // namespace
}  // namespace Varnel
