/*
 * Follows a measured response through the Bode plot: LayoutBode picks the axis ranges and plot
 * rectangles, ComposeBode uses that layout to turn points into lines, markers and labels, and
 * ReadBodeAt goes back from a pixel to interpolated values. The points are made by hand or from an
 * ideal filter, so no window is needed. Most expected pixels come from the layout's own mapping
 * functions, so the tests do not depend on exact margins.
 */
#include "response/BodePlot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace Varnel {
namespace {

// An invalid point keeps the gain and phase passed in, so a test can give it values that must not
// be used.
ResponsePoint Point(double hz, double db, double deg, bool valid = true) {
    ResponsePoint p;
    p.frequencyHz = hz;
    p.gainDb = db;
    p.phaseDeg = deg;
    p.valid = valid;
    if (!valid) p.reason = "no signal on channel 2";
    return p;
}

// A first-order low-pass at 1 kHz, as measured.
std::vector<ResponsePoint> LowPass() {
    std::vector<ResponsePoint> points;
    for (const double f : {20.0, 100.0, 1000.0, 10000.0, 20000.0}) {
        // x is the frequency relative to the corner. At 20 kHz x = 20, which gives -10 log10(401)
        // = -26.03 dB and -87.1 degrees.
        const double x = f / 1000.0;
        points.push_back(
            Point(f, -10 * std::log10(1 + x * x), -std::atan(x) * 180 / 3.14159265358979));
    }
    return points;
}

TEST(BodePlot, AxesSpanWholeDecadesAndTheMeasuredValues) {
    const BodeLayout l = LayoutBode(800, 600, 20, 20000, LowPass());
    EXPECT_DOUBLE_EQ(l.minHz, 10);
    EXPECT_DOUBLE_EQ(l.maxHz, 100000);
    EXPECT_DOUBLE_EQ(l.maxDb, 10);
    EXPECT_DOUBLE_EQ(l.minDb, -30);  // -26 dB at 20 kHz
    EXPECT_DOUBLE_EQ(l.maxDeg, 45);  // room above -1 degree for the title
    EXPECT_DOUBLE_EQ(l.minDeg, -90);
    // Gain above phase, side by side in x, within the window.
    EXPECT_EQ(l.gain.x, l.phase.x);
    EXPECT_EQ(l.gain.width, l.phase.width);
    EXPECT_LT(l.gain.y + l.gain.height, l.phase.y);
    EXPECT_LE(l.phase.y + l.phase.height, 600);
    EXPECT_LE(l.gain.x + l.gain.width, 800);
    // Decades are equally wide: log axis.
    EXPECT_NEAR(l.XOf(100) - l.XOf(10), l.XOf(10000) - l.XOf(1000), 1e-9);
    EXPECT_NEAR(l.HzAt(l.XOf(1234.5)), 1234.5, 1e-6);
    // Window y grows downwards, so the largest gain is at the top edge of its plot and the
    // smallest phase at the bottom edge.
    EXPECT_DOUBLE_EQ(l.YOfDb(l.maxDb), l.gain.y);
    EXPECT_DOUBLE_EQ(l.YOfDeg(l.minDeg), l.phase.y + l.phase.height);
    // Before any point: the sweep's span and a usual range.
    const BodeLayout empty = LayoutBode(800, 600, 50, 5000, {});
    EXPECT_DOUBLE_EQ(empty.minHz, 10);
    EXPECT_DOUBLE_EQ(empty.maxHz, 10000);
    EXPECT_GE(empty.maxDb - empty.minDb, 30);
}

TEST(BodePlot, TicksAndLabelsInHertzAndKilohertz) {
    const std::vector<double> ticks = BodeFrequencyTicks(10, 1000);
    EXPECT_EQ(ticks, (std::vector<double>{10, 20, 50, 100, 200, 500, 1000}));
    EXPECT_EQ(BodeFrequencyLabel(20), "20 Hz");
    EXPECT_EQ(BodeFrequencyLabel(1000), "1 kHz");
    EXPECT_EQ(BodeFrequencyLabel(20000), "20 kHz");
    const BodeScene s = ComposeBode(LayoutBode(800, 600, 20, 20000, LowPass()), LowPass());
    auto has = [&](const std::string& text) {
        return std::any_of(s.labels.begin(), s.labels.end(),
                           [&](const BodeScene::Label& l) { return l.text == text; });
    };
    EXPECT_TRUE(has("1 kHz"));
    EXPECT_TRUE(has("100 Hz"));
    EXPECT_TRUE(has("-20 dB"));
    // The two escaped bytes are the degree sign in UTF-8.
    EXPECT_TRUE(has("-45\xC2\xB0"));
}

TEST(BodePlot, AnInvalidPointLeavesAGapInBothTraces) {
    std::vector<ResponsePoint> points = LowPass();
    const BodeLayout l = LayoutBode(800, 600, 20, 20000, points);
    auto traced = [](const BodeScene& s) {
        return std::count_if(s.lines.begin(), s.lines.end(), [](const BodeScene::Line& line) {
            return line.ink == BodeScene::Ink::Gain;
        });
    };
    // Five valid points join into four gain segments, and each point has one marker in either
    // plot, hence 10.
    EXPECT_EQ(traced(ComposeBode(l, points)), 4);
    EXPECT_EQ(ComposeBode(l, points).markers.size(), 10u);
    // Losing the middle point removes both segments that touch it, leaving 20 to 100 Hz and 10 to
    // 20 kHz. The layout is still the one made with all points valid, so only the composition
    // differs.
    points[2].valid = false;
    const BodeScene gap = ComposeBode(l, points);
    EXPECT_EQ(traced(gap), 2);
    EXPECT_EQ(gap.markers.size(), 8u);
    // The marker of 1 kHz at -3 dB sits where the axes put it.
    const BodeScene whole = ComposeBode(l, LowPass());
    // Markers come in pairs per point, gain before phase, so index 4 is the gain marker of the
    // third point. Its gain is -10 log10(2) = -3.0103 dB.
    EXPECT_EQ(whole.markers[4].x, std::lround(l.XOf(1000)));
    EXPECT_EQ(whole.markers[4].y, std::lround(l.YOfDb(-3.0103)));
}

TEST(BodePlot, TheCursorReadsBetweenTheValidPoints) {
    const std::vector<ResponsePoint> points = {Point(100, 0, -10), Point(1000, -20, -170),
                                               Point(10000, -40, 170, false)};
    const BodeLayout l = LayoutBode(800, 600, 100, 10000, points);
    // Just inside the top of the gain plot; the cursor must be within a plot to get a reading.
    const int y = l.gain.y + 5;
    // Half way between 100 Hz and 1 kHz in log frequency.
    const auto mid = ReadBodeAt(l, points, static_cast<int>(std::lround(l.XOf(316.2278))), y);
    ASSERT_TRUE(mid);
    // 316.2278 is 100 * sqrt(10), so both values are plain averages: (0 - 20) / 2 = -10 dB and
    // (-10 - 170) / 2 = -90 degrees. The tolerances allow for rounding to a whole pixel.
    EXPECT_NEAR(mid->hz, 316.2, 2.0);
    EXPECT_NEAR(mid->gainDb, -10, 0.1);
    EXPECT_NEAR(mid->phaseDeg, -90, 0.5);
    EXPECT_EQ(BodeReadingText({1000, -3.0103, -45.04}), "1 kHz: -3.01 dB, -45.0\xC2\xB0");
    // Past the last valid point, before the first, and outside the plots.
    EXPECT_FALSE(ReadBodeAt(l, points, static_cast<int>(l.XOf(3000)), y));
    EXPECT_FALSE(ReadBodeAt(l, points, static_cast<int>(l.XOf(50)), y));
    EXPECT_FALSE(ReadBodeAt(l, points, static_cast<int>(l.XOf(300)), 0));
    // The phase wraps the short way: from 170 to -170 passes 180.
    const std::vector<ResponsePoint> wrap = {Point(100, 0, 170), Point(1000, 0, -170)};
    const auto w = ReadBodeAt(
        LayoutBode(800, 600, 100, 1000, wrap), wrap,
        static_cast<int>(std::lround(LayoutBode(800, 600, 100, 1000, wrap).XOf(316.2278))), y);
    ASSERT_TRUE(w);
    // The reading may land on either side of the wrap, near 180 or near -180, so only the
    // magnitude is compared. A plain average of 170 and -170 would give 0.
    EXPECT_NEAR(std::fabs(w->phaseDeg), 180, 0.6);
}

}  // namespace
}  // namespace Varnel
