/*
 * Checks where FitWindow puts a window, given a stored geometry, the default size of 1320 x 800
 * and the work areas of the displays. One table drives the test: each result must equal an exact
 * rectangle and, where a display is known, lie wholly on one. All rectangles share one desktop
 * coordinate space.
 */
#include "app/WindowFit.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace Varnel {

// Lets a failed EXPECT_EQ print a rectangle as 0,32 1280x768. It stands outside the unnamed
// namespace because GoogleTest finds it by argument-dependent lookup, which does not search there.
std::ostream& operator<<(std::ostream& out, const ScreenRect& r) {
    return out << r.x << "," << r.y << " " << r.width << "x" << r.height;
}

namespace {

// A 1280 x 800 laptop (a 32 px panel at the top) with a 1920 x 1080 monitor
// to its right; and the same laptop alone, as it is after the monitor has gone.
const ScreenRect kLaptop{0, 32, 1280, 768};
const ScreenRect kMonitor{1280, 0, 1920, 1080};
// A 2560 x 1600 screen at twice the density: 1280 x 800 logical pixels.
const ScreenRect kDense{0, 0, 1280, 800};

TEST(WindowFit, SizeAndPositionStayInsideTheWorkArea) {
    struct Case {
        const char* name;
        StoredGeometry stored;
        std::vector<ScreenRect> areas;
        ScreenRect expected;
    };
    // A window that overruns is pulled back: 2000 + 1320 passes the monitor's right edge at 3200,
    // so x becomes 1880. One that is on no display is centred: x = (1280 - 1000) / 2 = 140, y = 32
    // + (768 - 700) / 2 = 66. A -1 marks a value that was not stored.
    const Case cases[] = {
        {"first start fits the laptop, centred", {}, {kLaptop}, {0, 32, 1280, 768}},
        {"first start at scale 2", {}, {kDense}, {0, 0, 1280, 800}},
        {"first start on a big screen keeps its size", {}, {kMonitor}, {1580, 140, 1320, 800}},
        {"stored geometry that fits is kept",
         {200, 150, 900, 600},
         {kLaptop},
         {200, 150, 900, 600}},
        {"stored size larger than the screen",
         {100, 100, 2000, 1500},
         {kLaptop},
         {0, 32, 1280, 768}},
        {"stored position runs off the right",
         {900, 100, 800, 600},
         {kLaptop},
         {480, 100, 800, 600}},
        {"above the work area: title bar under the panel",
         {100, 0, 800, 600},
         {kLaptop},
         {100, 32, 800, 600}},
        {"on the second monitor",
         {2000, 300, 1320, 800},
         {kLaptop, kMonitor},
         {1880, 280, 1320, 800}},
        {"monitor gone: centred on what is left",
         {2000, 300, 1000, 700},
         {kLaptop},
         {140, 66, 1000, 700}},
        {"far off every display",
         {-30000, 90000, 900, 600},
         {kLaptop, kMonitor},
         {190, 116, 900, 600}},
        {"size stored, position not", {-1, -1, 1000, 600}, {kLaptop}, {140, 116, 1000, 600}},
        {"position stored, size not", {10, 40, -1, -1}, {kLaptop}, {0, 32, 1280, 768}},
        {"a screen narrower than the window",
         {0, 0, 1320, 800},
         {{0, 0, 800, 600}},
         {0, 0, 800, 600}},
        {"no display known: left as stored", {5, 6, 700, 500}, {}, {5, 6, 700, 500}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScreenRect got = FitWindow(c.stored, 1320, 800, c.areas);
        EXPECT_EQ(got, c.expected);
        if (!c.areas.empty()) {
            // Whatever the case, the whole window is on one display.
            bool inside = false;
            for (const ScreenRect& a : c.areas) {
                // One area must hold all four edges, so a window spanning two displays fails.
                // Touching edges pass: 1880 + 1320 = 3200.
                inside =
                    inside || (got.x >= a.x && got.y >= a.y && got.x + got.width <= a.x + a.width &&
                               got.y + got.height <= a.y + a.height);
            }
            EXPECT_TRUE(inside);
        }
    }
}

}  // namespace
}  // namespace Varnel
