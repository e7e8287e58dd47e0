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

// "x0,y0-x1,y1" of each rectangle, so a whole list compares and prints at once.
std::vector<std::string> Ends(const std::vector<PixelRect>& rects) {
    std::vector<std::string> out;
    for (const PixelRect& r : rects) {
        out.push_back(std::to_string(r.x0) + "," + std::to_string(r.y0) + "-" +
                      std::to_string(r.x1) + "," + std::to_string(r.y1));
    }
    return out;
}

PlotStroke Stroke(PlotStroke::Kind kind, int x0, int y0, int x1, int y1) {
    PlotStroke s;
    s.kind = kind;
    s.x0 = x0;
    s.y0 = y0;
    s.x1 = x1;
    s.y1 = y1;
    return s;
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
    EXPECT_EQ(Ends(region.Rects()), Ends({{5, 10, 20, 10}, {30, 15, 30, 15}}));
}

TEST(DirtyRegion, ARectangleIsCoveredOnlyWhenTheDisjointOnesHoldAllOfIt) {
    // Two halves of a band, as a paint's clip gives them.
    const std::vector<PixelRect> clip = {{0, 0, 49, 9}, {50, 0, 99, 9}};
    struct Case {
        PixelRect r;
        bool covered;
    };
    const Case cases[] = {
        {{10, 2, 20, 5}, true},    // inside one
        {{40, 2, 60, 5}, true},    // across the seam
        {{40, 2, 100, 5}, false},  // a column beyond the right
        {{10, 8, 20, 10}, false},  // a row below
        {{5, 5, 4, 4}, true},      // empty
    };
    for (const Case& c : cases) EXPECT_EQ(CoveredBy(clip, c.r), c.covered) << Ends({c.r})[0];
    EXPECT_FALSE(CoveredBy({}, {0, 0, 0, 0}));
}

class FixedMeasure : public TextMeasure {
public:
    TextSize Measure(const std::string& text, PlotFont) const override {
        return {7 * static_cast<int>(text.size()), 12};
    }
};

TEST(OverlayExtents, EachStrokeWithAPixelRound) {
    PlotScene scene;
    scene.push_back(Stroke(PlotStroke::Kind::Box, 40, 30, 200, 90));
    AddTextStroke(scene, "Vpp 1.012V", {44, 32}, {0, 255, 255}, PlotFont::Labels);
    scene.push_back(Stroke(PlotStroke::Kind::DashedLine, 500, 480, 500, 0));
    // The text: 10 characters of 7 pixels, 12 high, from its corner.
    EXPECT_EQ(Ends(OverlayExtents(scene, FixedMeasure())),
              Ends({{39, 29, 201, 91}, {43, 31, 115, 45}, {499, -1, 501, 481}}));
}

TEST(ChangedOverlay, OnlyTheStrokesThatCameOrWentWhereTheyLay) {
    PlotScene before;
    before.push_back(Stroke(PlotStroke::Kind::Box, 40, 30, 200, 90));
    AddTextStroke(before, "Vpp 1.012V", {44, 32}, {0, 255, 255}, PlotFont::Labels);
    before.push_back(Stroke(PlotStroke::Kind::Line, 300, 0, 300, 480));
    const std::vector<PixelRect> beforeAt = OverlayExtents(before, FixedMeasure());

    // The same overlay: nothing to paint again.
    EXPECT_TRUE(ChangedOverlay(before, beforeAt, before, beforeAt).empty());

    // A figure changed and the box grew: the old and new text, the old and
    // new box; the cursor line stays where it was and is left alone.
    PlotScene after;
    after.push_back(Stroke(PlotStroke::Kind::Box, 40, 30, 215, 90));
    AddTextStroke(after, "Vpp 1.0125V", {44, 32}, {0, 255, 255}, PlotFont::Labels);
    after.push_back(before[2]);
    const std::vector<PixelRect> afterAt = OverlayExtents(after, FixedMeasure());
    EXPECT_EQ(Ends(ChangedOverlay(before, beforeAt, after, afterAt)),
              Ends({beforeAt[0], beforeAt[1], afterAt[0], afterAt[1]}));

    // The same text in another colour is another stroke; two equal strokes
    // are matched one to one.
    PlotScene recoloured = before;
    recoloured[1].colour = {255, 255, 0};
    recoloured.push_back(before[2]);
    const std::vector<PixelRect> recolouredAt = OverlayExtents(recoloured, FixedMeasure());
    EXPECT_EQ(Ends(ChangedOverlay(before, beforeAt, recoloured, recolouredAt)),
              Ends({beforeAt[1], recolouredAt[1], recolouredAt[3]}));
}

}  // namespace
}  // namespace Varnel
