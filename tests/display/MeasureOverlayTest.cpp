/*
 * Pins the arithmetic behind the plot's cursors, readout boxes and spectrum trace to figures
 * worked out by hand. Cursor positions are fractions of the plot, which the code under test turns
 * into seconds and volts for text and into pixels for picking and moving. The spectrum cases start
 * from a synthetic sine at a known bin, so the peak's frequency, level and place on screen can be
 * predicted. Nothing is shared between the cases except the sine builder and kPi.
 */
#include "display/MeasureOverlay.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/Fft.h"
#include "analysis/SpectrumPeak.h"

namespace Varnel {
namespace {

constexpr double kPi = 3.14159265358979323846;

TEST(MeasureOverlay, CursorTimesCountFromTheGridOrigin) {
    // 4000 samples of 5 us across the width, origin at P / 2048 = a quarter.
    struct Case {
        double fraction;
        int syncPosition;
        double seconds;
    };
    // The span is 4000 * 5 us = 20 ms, so 0.75 with the origin at 0.25 gives 15 ms - 5 ms = 10 ms.
    // Left of the origin the time is negative.
    const Case cases[] = {
        {0.25, 512, 0.0},
        {0.75, 512, 0.010},
        {0.0, 512, -0.005},
        {0.5, 0, 0.010},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(CursorSeconds(c.fraction, 4000, 5e-6, c.syncPosition), c.seconds, 1e-12)
            << c.fraction << " " << c.syncPosition;
    }
    CursorSet cursors;
    cursors.timeX = {0.25, 0.30};  // 200 samples, 1 ms apart
    cursors.voltY = {0.4, 0.6};    // +409.6 and -409.6 counts
    // Channels count from zero here and from one in the text, so 1 reads as CH2.
    const std::vector<std::string> lines = CursorLines(cursors, 1, 4000, 5e-6, 512, 1e-3);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "t1 0.000s  t2 1.000ms");
    EXPECT_EQ(lines[1], "\xCE\x94t 1.000ms  1/\xCE\x94t 1.000kHz");
    EXPECT_EQ(lines[2], "CH2 V1 409.6mV  V2 -409.6mV");
    EXPECT_EQ(lines[3], "CH2 \xCE\x94V 819.2mV");
    // Before the first frame nothing can be read.
    EXPECT_EQ(CursorLines(cursors, 1, 0, 0, 512, 0.0)[1],
              "\xCE\x94t \xE2\x80\x94  1/\xCE\x94t \xE2\x80\x94");
}

TEST(MeasureOverlay, CursorsArePickedAndMovedInsideThePlot) {
    CursorSet c;  // time at 30 % and 70 %, voltage at 30 % and 70 %
    // Indices 0 and 1 are the time cursors, 2 and 3 the voltage cursors. The time cursor at x =
    // 300 is 2 pixels away, within the reach of 4.
    EXPECT_EQ(CursorAt(c, 302, 500, 1000, 800, 4), 0);
    EXPECT_EQ(CursorAt(c, 500, 558, 1000, 800, 4), 3);
    EXPECT_EQ(CursorAt(c, 500, 400, 1000, 800, 4), -1);
    // A pixel beyond the plot is clamped to its edge. For a voltage cursor the same argument is a
    // y.
    PlaceCursor(c, 1, 1200, 1000, 800);
    EXPECT_DOUBLE_EQ(c.timeX[1], 1.0);
    PlaceCursor(c, 2, -5, 1000, 800);
    EXPECT_DOUBLE_EQ(c.voltY[0], 0.0);
    NudgeCursor(c, 0, -10, 1000, 800);
    EXPECT_EQ(CursorPixel(c.timeX[0], 1000), 290);
    NudgeCursor(c, 3, 10, 1000, 800);
    EXPECT_EQ(CursorPixel(c.voltY[1], 800), 570);
}

TEST(MeasureOverlay, ReadoutsSitInTheCornersClearOfTheLabels) {
    EXPECT_EQ(ReadoutPos(Corner::TopLeft, 1000, 800, 200, 60), (PlotPoint{48, 36}));
    EXPECT_EQ(ReadoutPos(Corner::TopRight, 1000, 800, 200, 60), (PlotPoint{752, 36}));
    EXPECT_EQ(ReadoutPos(Corner::BottomLeft, 1000, 800, 200, 60), (PlotPoint{48, 704}));
    EXPECT_EQ(ReadoutPos(Corner::BottomRight, 1000, 800, 200, 60), (PlotPoint{752, 704}));
}

// Windowing has to come before the transform, since both work in place on x.
std::vector<ComplexF> SineSpectrum(int n, double bin, double amplitude) {
    std::vector<ComplexF> x(n);
    for (int j = 0; j < n; ++j) {
        x[j] = ComplexF(static_cast<float>(amplitude * std::sin(2 * kPi * bin * j / n)), 0.0f);
    }
    ApplyWindow(x.data(), n);
    ComputeFft(x.data(), n);
    return x;
}

TEST(MeasureOverlay, SpectrumPeakIsInterpolatedBetweenBins) {
    // 1024 samples of 10 us: 97.66 Hz per bin. Amplitude 1000 counts at
    // 1 mV per count is 0.707 V RMS, -3.01 dBV.
    for (const double bin : {16.0, 40.3, 100.5, 200.8}) {
        SCOPED_TRACE(bin);
        std::vector<std::int16_t> x(1024);
        for (int j = 0; j < 1024; ++j)
            x[j] =
                static_cast<std::int16_t>(std::lround(1000.0 * std::sin(2 * kPi * bin * j / 1024)));
        const std::optional<SpectrumPeak> peak = FrameSpectrumPeak(x.data(), x.size(), 10e-6, 1e-3);
        ASSERT_TRUE(peak);
        // Bin 40.3 lies between two bins, so the strongest bin alone would miss by 0.3.
        EXPECT_NEAR(peak->bin, bin, 0.01);
        EXPECT_NEAR(peak->frequencyHz, bin / (1024 * 10e-6), 0.01 / (1024 * 10e-6));
        EXPECT_NEAR(peak->levelDbV, -3.01, 0.1);
    }
    // A constant 300 counts is pure offset, which must not be reported as a peak.
    const std::vector<std::int16_t> silence(1024, 300);
    EXPECT_FALSE(FrameSpectrumPeak(silence.data(), silence.size(), 10e-6, 1e-3));
    EXPECT_EQ(SpectrumPeakLine(1, std::nullopt), "CH2 peak \xE2\x80\x94");
}

TEST(MeasureOverlay, ZoomedSpectrumSpreadsItsFirstBinsOverTheWidth) {
    const std::vector<ComplexF> x = SineSpectrum(1024, 16.0, 1000.0);  // B = 512 bins
    std::vector<PlotPoint> points;
    SpectrumStyle style;
    style.zoom = 10;
    style.bottomMargin = 20;
    StyledSpectrumPoints(x.data(), x.size(), 1000, 800, style, points);
    // Bin 51 lands at x = 996 and bin 52 at 1015, so the trace reaches the edge without a gap.
    ASSERT_EQ(points.size(), 53u);  // bins 0..52, the last one past the right edge
    EXPECT_EQ(points[16].x, 312);   // 1000 * 16 * 10 / 512
    EXPECT_EQ(points[16].y, 780 - static_cast<int>(780 * 0.8f));
    for (const PlotPoint& p : points) EXPECT_LE(p.y, 780) << "clear of the labels";

    style.decibels = true;
    style.voltsPerCount = 1e-3;
    StyledSpectrumPoints(x.data(), x.size(), 1000, 800, style, points);
    // -3 dBV lies 3.3 divisions below +30 dBV.
    EXPECT_NEAR(points[16].y, DbRow(-3.01, 800, 20), 1);
    // A division is a tenth of the full 800 rows, so 3.301 * 80 = 264; the margin only limits the
    // lowest row.
    EXPECT_NEAR(points[16].y, 264, 1);
    EXPECT_EQ(DbRow(-200.0, 800, 20), 780);
    EXPECT_EQ(DbRow(100.0, 800, 20), 0);
}

TEST(MeasureOverlay, DecibelAndZoomedFrequencyLabels) {
    EXPECT_EQ(DbLabel(0), "+30dBV");
    EXPECT_EQ(DbLabel(3), "0dBV");
    EXPECT_EQ(DbLabel(10), "-70dBV");
    // 10 us per sample: 50 kHz at half the sample rate.
    EXPECT_EQ(ZoomedFrequencyLabel(10, 1e5, 1), "50kHz");
    // Half the rate, 50 kHz, over zoom 20 leaves 2.5 kHz across ten divisions.
    EXPECT_EQ(ZoomedFrequencyLabel(1, 1e5, 20), "250Hz");
    EXPECT_EQ(ZoomedFrequencyLabel(3, 1e5, 10), "1.5kHz");
    EXPECT_EQ(ZoomedFrequencyLabel(0, 1e5, 5), "0Hz");
}

}  // namespace
}  // namespace Varnel
