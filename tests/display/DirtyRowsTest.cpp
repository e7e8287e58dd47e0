/*
 * Checks the per-row column spans that DirtyRows keeps for polylines against the pixels the line
 * raster really writes. The first test draws each shape into a blank buffer and requires every lit
 * pixel to lie within its row's span. That alone would also pass with spans that are far too wide,
 * so the second test bounds them from above and checks that a reset empties them.
 */
#include "display/DirtyRows.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "display/LineRaster.h"

namespace Varnel {
namespace {

constexpr int kW = 40;
constexpr int kH = 30;
// Red must stay nonzero: Lit tells ink from the zeroed background by the red byte alone.
constexpr Rgb kInk{200, 100, 50};

struct Case {
    const char* name;
    std::vector<PlotPoint> points;
    int width;
};

// Draws the case with the raster the screen uses and returns which pixels it lit.
std::vector<bool> Lit(const Case& c) {
    std::vector<std::uint8_t> bytes(kW * kH * 3, 0);
    PixelLayer layer;
    layer.pixels = bytes.data();
    layer.width = kW;
    layer.height = kH;
    layer.stride = kW * 3;
    if (c.width > 1) {
        RasterWidePolyline(layer, c.points.data(), c.points.size(), kInk, c.width);
    } else {
        RasterPolyline(layer, c.points.data(), c.points.size(), kInk);
    }
    std::vector<bool> lit(kW * kH);
    for (int i = 0; i < kW * kH; ++i) lit[i] = bytes[i * 3] == kInk.r;
    return lit;
}

TEST(DirtyRowsTest, EveryPixelALineDrawsLiesInsideItsRowsSpan) {
    const std::vector<Case> cases = {
        {"shallow", {{2, 10}, {37, 14}}, 1},
        {"steep", {{20, 1}, {23, 28}}, 1},
        {"zigzag trace", {{0, 5}, {1, 25}, {2, 6}, {3, 24}, {4, 7}}, 1},
        {"wide even", {{5, 5}, {30, 20}}, 2},
        {"wide odd", {{30, 3}, {8, 26}}, 3},
        {"wide at the edges", {{0, 0}, {39, 29}, {0, 29}}, 4},
        {"far outside", {{-100000, 15}, {100000, 16}, {20, 2000000}}, 1},
        {"one point", {{10, 10}}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DirtyRows dirty;
        dirty.Reset(kW, kH);
        dirty.AddPolyline(c.points.data(), c.points.size(), c.width);
        const std::vector<bool> lit = Lit(c);
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                // Unlit pixels are skipped, so a span may be wider than the drawing but not
                // narrower.
                if (!lit[y * kW + x]) continue;
                EXPECT_LE(dirty.First(y), x) << "row " << y;
                EXPECT_GE(dirty.Last(y), x) << "row " << y;
            }
        }
    }
}

TEST(DirtyRowsTest, RowsAwayFromTheLinesStayClean) {
    // A flat trace and a vertical marker: the rows the trace does not reach
    // keep only the marker's few columns, which is what makes a paint cheap.
    const std::vector<PlotPoint> trace = {{0, 12}, {20, 13}, {39, 12}};
    const std::vector<PlotPoint> marker = {{25, 0}, {25, 29}};
    DirtyRows dirty;
    dirty.Reset(kW, kH);
    dirty.AddPolyline(trace.data(), trace.size(), 2);
    dirty.AddPolyline(marker.data(), marker.size(), 1);
    // These rows lie well clear of the trace at rows 12 and 13, so only the marker at column 25
    // counts, with two columns of slack either side.
    for (int y : {0, 5, 20, 29}) {
        EXPECT_GE(dirty.First(y), 23) << "row " << y;
        EXPECT_LE(dirty.Last(y), 27) << "row " << y;
    }
    // The trace has its ends, columns 0 and 39, on row 12, so one first-to-last span must cover
    // the full width even where the line dips to row 13.
    EXPECT_EQ(dirty.First(12), 0);
    EXPECT_EQ(dirty.Last(12), kW - 1);

    // An empty row reads as first greater than last, so a loop from first to last visits nothing.
    dirty.Reset(kW, kH);
    for (int y = 0; y < kH; ++y) EXPECT_GT(dirty.First(y), dirty.Last(y)) << "row " << y;
}

}  // namespace
}  // namespace Varnel
