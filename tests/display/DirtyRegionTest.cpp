#include "display/DirtyRegion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Varnel {
namespace {

bool Covers(const std::vector<PixelRect>& rects, int x, int y) {
    for (const PixelRect& r : rects) {
        if (x >= r.x0 && x <= r.x1 && y >= r.y0 && y <= r.y1) return true;
    }
    return false;
}

// Every pixel added is covered, nothing outside the plot is handed on, and
// the rectangles do not overlap (the toolkit would paint a pixel twice).
TEST(DirtyRegion, CoversWhatWasAddedInsideThePlotOnly) {
    struct Case {
        std::string name;
        int width, height;
        std::vector<PixelRect> added;
    };
    const Case cases[] = {
        {"a trace's thin spans",
         1320,
         700,
         {{10, 300, 10, 340}, {11, 338, 11, 350}, {700, 5, 701, 6}}},
        {"across the edges", 200, 100, {{-30, -4, 20, 3}, {190, 90, 260, 140}}},
        {"a plot that is not whole tiles", 131, 17, {{0, 0, 130, 16}}},
        {"ends given the wrong way round", 300, 300, {{80, 90, 40, 20}}},
        {"the whole plot", 640, 480, {{0, 0, 639, 479}}},
    };
    for (const Case& c : cases) {
        DirtyRegion region(c.width, c.height);
        for (const PixelRect& r : c.added) region.Add(r);
        const std::vector<PixelRect> rects = region.Rects();
        for (const PixelRect& r : rects) {
            EXPECT_GE(r.x0, 0) << c.name;
            EXPECT_GE(r.y0, 0) << c.name;
            EXPECT_LT(r.x1, c.width) << c.name;
            EXPECT_LT(r.y1, c.height) << c.name;
            EXPECT_LE(r.x0, r.x1) << c.name;
            EXPECT_LE(r.y0, r.y1) << c.name;
        }
        for (std::size_t i = 0; i < rects.size(); ++i) {
            for (std::size_t j = i + 1; j < rects.size(); ++j) {
                const PixelRect& a = rects[i];
                const PixelRect& b = rects[j];
                const bool apart = a.x1 < b.x0 || b.x1 < a.x0 || a.y1 < b.y0 || b.y1 < a.y0;
                EXPECT_TRUE(apart) << c.name << ": rectangles " << i << " and " << j;
            }
        }
        for (const PixelRect& r : c.added) {
            for (int y = std::min(r.y0, r.y1); y <= std::max(r.y0, r.y1); ++y) {
                for (int x = std::min(r.x0, r.x1); x <= std::max(r.x0, r.x1); ++x) {
                    if (x < 0 || y < 0 || x >= c.width || y >= c.height) continue;
                    ASSERT_TRUE(Covers(rects, x, y)) << c.name << " at " << x << "," << y;
                }
            }
        }
    }
}

TEST(DirtyRegion, ABandOfTraceIsOneRectangleAndTheRestIsLeftAlone) {
    // A fast signal across the plot, drawn as one span a column, each a
    // little off its neighbours.
    DirtyRegion region(1320, 700);
    EXPECT_TRUE(region.Empty());
    for (int x = 0; x < 1320; ++x) region.Add({x, 300 + (x % 3), x, 339 + (x % 3)});
    EXPECT_FALSE(region.Empty());
    const std::vector<PixelRect> rects = region.Rects();
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0].x0, 0);
    EXPECT_EQ(rects[0].x1, 1319);
    EXPECT_LE(rects[0].y0, 300);
    EXPECT_GE(rects[0].y1, 341);
    // Within a tile of the band (8 rows): the rest of the plot is not
    // painted again.
    EXPECT_GE(rects[0].y0, 300 - 8);
    EXPECT_LE(rects[0].y1, 341 + 8);
}

TEST(DirtyRegion, AFramesLinesComeBackToThePlotsPixelsAndSpanTheirRowOfTiles) {
    // Tiles of one pixel: each row of the plot from its first line to its
    // last, the layer's pixels of a dense screen (scale 2) halved.
    DirtyRegion region(100, 100, 0, 0);
    region.AddScaled({{10, 20, 13, 21}, {40, 20, 41, 21}, {60, 30, 61, 31}}, 2);
    const std::vector<PixelRect> rects = region.Rects();
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[0].x0, 5);
    EXPECT_EQ(rects[0].y0, 10);
    EXPECT_EQ(rects[0].x1, 20);
    EXPECT_EQ(rects[0].y1, 10);
    EXPECT_EQ(rects[1].x0, 30);
    EXPECT_EQ(rects[1].y0, 15);
    EXPECT_EQ(rects[1].x1, 30);
    EXPECT_EQ(rects[1].y1, 15);
}

class FixedMeasure : public TextMeasure {
public:
    TextSize Measure(const std::string& text, PlotFont) const override {
        return {7 * static_cast<int>(text.size()), 12};
    }
};

TEST(OverlayExtents, EachStrokeWithAPixelRound) {
    PlotScene scene;
    PlotStroke box;
    box.kind = PlotStroke::Kind::Box;
    box.x0 = 40;
    box.y0 = 30;
    box.x1 = 200;
    box.y1 = 90;
    scene.push_back(box);
    AddTextStroke(scene, "Vpp 1.012V", {44, 32}, {0, 255, 255}, PlotFont::Labels);
    PlotStroke line;
    line.kind = PlotStroke::Kind::DashedLine;
    line.x0 = 500;
    line.y0 = 480;
    line.x1 = 500;
    line.y1 = 0;
    scene.push_back(line);

    const std::vector<PixelRect> extents = OverlayExtents(scene, FixedMeasure());
    ASSERT_EQ(extents.size(), 3u);
    const PixelRect want[] = {
        {39, 29, 201, 91}, {43, 31, 44 + 70 + 1, 32 + 12 + 1}, {499, -1, 501, 481}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(extents[i].x0, want[i].x0) << i;
        EXPECT_EQ(extents[i].y0, want[i].y0) << i;
        EXPECT_EQ(extents[i].x1, want[i].x1) << i;
        EXPECT_EQ(extents[i].y1, want[i].y1) << i;
    }
}

}  // namespace
}  // namespace Varnel
