#include "display/PlotGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/Fft.h"
#include "support/LocaleSupport.h"

namespace Varnel {
namespace {

PlotPoint TracePoint(std::int16_t sample, int width, int height) {
    std::vector<PlotPoint> out;
    TracePoints(&sample, 1, 4096, true, width, height, out);
    return out.at(0);
}

TEST(TraceGeometry, SampleRowsFollowHalfHeightMinusScaledSample) {
    struct Case {
        std::int16_t sample;
        int height;
        int row;
    };
    const Case cases[] = {
        {0, 800, 400},    {0, 801, 400},       // the centre line's row
        {2048, 800, 0},   {-2048, 800, 800},   // full scale: top row and row h
        {32767, 800, 0},  {-32768, 800, 800},  // beyond full scale: held at the edges
        {1000, 801, 205}, {-1, 800, 400},      // truncation toward zero
        {-6, 800, 401},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TracePoint(c.sample, 1320, c.height).y, c.row)
            << c.sample << " at height " << c.height;
    }
}

TEST(TraceGeometry, PointsSpreadOverTheWidthAndCollapseWithoutChannel1) {
    const std::vector<std::int16_t> samples(1000, 0);
    std::vector<PlotPoint> out;
    TracePoints(samples.data(), samples.size(), 1000, true, 1320, 800, out);
    ASSERT_EQ(out.size(), 1000u);
    EXPECT_EQ(out[0].x, 0);
    EXPECT_EQ(out[1].x, 1);  // 1320 / 1000 truncates
    EXPECT_EQ(out[500].x, 660);
    EXPECT_EQ(out[999].x, 1318);  // one sample short of the right edge

    TracePoints(samples.data(), samples.size(), 1000, false, 1320, 800, out);
    for (const PlotPoint& p : out) ASSERT_EQ(p.x, 0);
}

TEST(TraceGeometry, XIsTheTruncatedQuotientForEverySampleAndSize) {
    for (std::uint32_t n : {128u, 1000u, 4096u, 32768u}) {
        for (int w : {1, 641, 1320, 5000}) {
            const std::vector<std::int16_t> samples(n, 0);
            std::vector<PlotPoint> out;
            TracePoints(samples.data(), n, n, true, w, 800, out);
            for (std::uint32_t k = 0; k < n; ++k) {
                ASSERT_EQ(out[k].x, static_cast<int>(static_cast<std::int64_t>(k) * w / n))
                    << "k " << k << " n " << n << " w " << w;
            }
        }
    }
}

TEST(SyncMarkerGeometry, MarkersUse4096UnitsAndHeightMinusHalfHeight) {
    EXPECT_EQ(SyncMarkerX(1320, 50), 16);
    EXPECT_EQ(SyncMarkerX(1320, 4000), 1289);
    EXPECT_EQ(SyncMarkerY(800, 0), 400);
    EXPECT_EQ(SyncMarkerY(800, 2000), 10);
    EXPECT_EQ(SyncMarkerY(800, -2000), 790);
    // Small levels truncate toward zero, negative ones too.
    EXPECT_EQ(SyncMarkerY(800, -5), 400);
    EXPECT_EQ(SyncMarkerY(800, 5), 400);
    // Odd height: the marker uses h - h / 2, the trace h / 2, so the marker for
    // level L lies one row below the trace point of a sample of value L.
    for (int level : {0, 1000, -1000, 2000}) {
        EXPECT_EQ(SyncMarkerY(801, level),
                  TracePoint(static_cast<std::int16_t>(level), 1320, 801).y + 1)
            << level;
    }
}

TEST(XYGeometry, CentredUnclampedAndEmptyWithEitherChannelEmpty) {
    const std::vector<std::int16_t> ch1 = {0, 2048, -2048, 4096};
    const std::vector<std::int16_t> ch2 = {0, 1024, -4096};
    std::vector<PlotPoint> out;
    XYPoints(ch1.data(), ch1.size(), ch2.data(), ch2.size(), 1320, 800, out);
    const std::vector<PlotPoint> expected = {{660, 400}, {1320, 200}, {0, 1200}};
    EXPECT_EQ(out, expected);

    XYPoints(ch1.data(), ch1.size(), nullptr, 0, 1320, 800, out);
    EXPECT_TRUE(out.empty());
    XYPoints(nullptr, 0, ch2.data(), ch2.size(), 1320, 800, out);
    EXPECT_TRUE(out.empty());
}

GridGeometry Grid(std::uint32_t points, std::uint32_t interval, int width = 1000,
                  int syncPosition = 0) {
    GridGeometry g;
    g.width = width;
    g.height = 800;
    g.points = points;
    g.sampleInterval = interval;
    g.syncPosition = syncPosition;
    g.haveChannel1Samples = points != 0;
    return g;
}

TEST(GridGeometry, DerivedSteps) {
    struct Case {
        std::uint32_t points, interval, samplesPerDivision, frequencyStep;
    };
    const Case cases[] = {
        {4096, 4, 400, 12500},   {1000, 5, 100, 10000}, {499, 10, 0, 5000},
        {32768, 1, 3250, 50000}, {0, 0, 0, 5000},       {4096, 0, 400, 5000},
    };
    for (const Case& c : cases) {
        const GridGeometry g = Grid(c.points, c.interval);
        EXPECT_EQ(g.SamplesPerDivision(), c.samplesPerDivision) << c.points;
        EXPECT_EQ(g.FrequencyStep(), c.frequencyStep) << c.interval;
    }
}

TEST(GridGeometry, VerticalLinesCountDivisionsFromTheSyncOrigin) {
    // N = 1000: S = 100, exactly a tenth of the width apart.
    GridGeometry g = Grid(1000, 5, 1320, 0);
    for (int i = -10; i <= 10; ++i) EXPECT_EQ(g.LineX(i), 132 * i) << i;
    // N = 4096: S = 400, 400/4096 of the width apart; origin at twice the
    // marker's distance (w * P / 2048).
    g = Grid(4096, 4, 1320, 1024);
    EXPECT_EQ(g.OriginX(), 660);
    EXPECT_EQ(g.LineX(1), 660 + 128);
    EXPECT_EQ(g.LineX(-3), 660 - 386);
    // Before the first frame every line lies on the origin.
    g = Grid(0, 0, 1320, 50);
    for (int i = -10; i <= 10; ++i) EXPECT_EQ(g.LineX(i), g.OriginX());
    EXPECT_EQ(g.RowY(10), 800);
    EXPECT_EQ(g.RowY(3), 240);
}

TEST(GridGeometry, TimeAndFrequencyLabels) {
    // S * T = 1500 us: millisecond labels truncate, negative ones toward zero.
    GridGeometry g = Grid(1000, 15);
    const char* const ms[] = {"0mSec", "1mSec", "3mSec", "4mSec", "6mSec", "7mSec"};
    for (int i = 0; i <= 5; ++i) EXPECT_EQ(g.TimeLabel(i), ms[i]);
    EXPECT_EQ(g.TimeLabel(-1), "-1mSec");
    EXPECT_EQ(g.TimeLabel(-10), "-15mSec");

    g = Grid(1000, 5);  // S * T = 500 us
    EXPECT_EQ(g.TimeLabel(-1), "-500uSec");
    EXPECT_EQ(g.TimeLabel(2), "1000uSec");  // the unit follows S * T, not its product with i
    g = Grid(1000, 2);                      // S * T = 200 us
    EXPECT_EQ(g.TimeLabel(3), "600uSec");

    g = Grid(0, 0);  // before the first frame
    for (int i = -10; i <= 10; ++i) EXPECT_EQ(g.TimeLabel(i), "0uSec");
    EXPECT_EQ(g.FrequencyLabel(-10), "-50000Hz");
    EXPECT_EQ(g.FrequencyLabel(-5), "-25000Hz");
    EXPECT_EQ(g.FrequencyLabel(0), "0Hz");
    EXPECT_EQ(g.FrequencyLabel(10), "50000Hz");
}

TEST(GridGeometry, HostileHeaderValuesNeitherOverflowNorWrap) {
    // S * T = 3250 * 2000000 exceeds 32 bits.
    GridGeometry g = Grid(32768, 2000000u);
    EXPECT_EQ(g.TimeLabel(1), "6500000mSec");
    EXPECT_EQ(g.TimeLabel(-1), "-6500000mSec");
    // A huge N: S * w * i still keeps its sign for negative i.
    g = Grid(4000000000u, 1, 1320, 0);
    EXPECT_EQ(g.LineX(-10), -1320);
    EXPECT_EQ(g.LineX(10), 1320);
}

TEST(LabelGeometry, PositionsAroundLinesAndEdges) {
    // Time labels: centred on their line one text line down, under the top
    // scale labels; the first and last stay whole inside the width.
    EXPECT_EQ(TimeLabelPos(100, 41, 13, 1320), (PlotPoint{80, 16}));
    EXPECT_EQ(TimeLabelPos(25, 41, 13, 1320), (PlotPoint{5, 16}));
    EXPECT_EQ(TimeLabelPos(5, 41, 13, 1320), (PlotPoint{0, 16}));
    EXPECT_EQ(TimeLabelPos(1320, 41, 13, 1320), (PlotPoint{1279, 16}));
    EXPECT_TRUE(TimeLabelShown(0, 1320));
    EXPECT_TRUE(TimeLabelShown(1320, 1320));
    EXPECT_FALSE(TimeLabelShown(-1, 1320));
    EXPECT_FALSE(TimeLabelShown(1321, 1320));
    EXPECT_EQ(FrequencyLabelPos(100, 41, 13, 1320, 800), (PlotPoint{80, 785}));
    // The labels at the two edges are pushed inside rather than cut in half.
    EXPECT_EQ(FrequencyLabelPos(0, 41, 13, 1320, 800), (PlotPoint{0, 785}));
    EXPECT_EQ(FrequencyLabelPos(1320, 41, 13, 1320, 800), (PlotPoint{1279, 785}));
    // Channel 1: left column, or along the bottom edge in X-Y mode with the
    // two end labels whole.
    EXPECT_EQ(Channel1ScaleLabelPos(1320, 800, 3, 30, 12, false), (PlotPoint{5, 242}));
    EXPECT_EQ(Channel1ScaleLabelPos(1320, 800, 0, 30, 12, true), (PlotPoint{1290, 786}));
    EXPECT_EQ(Channel1ScaleLabelPos(1320, 800, 5, 30, 12, true), (PlotPoint{645, 786}));
    EXPECT_EQ(Channel1ScaleLabelPos(1320, 800, 10, 30, 12, true), (PlotPoint{0, 786}));
    // Channel 2: right-aligned in every mode.
    EXPECT_EQ(Channel2ScaleLabelPos(1320, 800, 10, 30), (PlotPoint{1285, 802}));
}

// The corner where the top scale label of channel 1 and the first time label
// met ("0mSec" over "24.0V"): their boxes no longer share a pixel, whatever
// the sync position puts the first line at.
TEST(LabelGeometry, CornerLabelsDoNotOverlap) {
    const int w = 1100, h = 600, th = 13;
    const PlotPoint scale = Channel1ScaleLabelPos(w, h, 0, 34, th, false);
    for (int lineX : {0, 10, 26, 40}) {
        const PlotPoint time = TimeLabelPos(lineX, 38, th, w);
        const bool apart = time.y >= scale.y + th || time.x >= scale.x + 34;
        EXPECT_TRUE(apart) << lineX;
    }
}

TEST(VoltLabels, FormatVoltsAndRowTexts) {
    struct Case {
        float mv;
        const char* text;
    };
    const Case cases[] = {
        {12000.0f, "12.0V"}, {800.0f, "800mV"}, {999.9f, "1000mV"},  {-1000.0f, "-1.0V"},
        {0.0f, "0mV"},       {1000.0f, "1.0V"}, {-200.0f, "-200mV"}, {9600.0f, "9.6V"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatVolts(c.mv), c.text) << c.mv;

    const char* const at2400[] = {"12.0V", "9.6V", "7.2V", "4.8V", "2.4V", "0mV", "-2.4V"};
    for (int row = 0; row < 7; ++row) EXPECT_EQ(ScaleLabelText(2400.0f, row), at2400[row]);
    const char* const at200[] = {"1.0V",   "800mV",  "600mV",  "400mV",  "200mV", "0mV",
                                 "-200mV", "-400mV", "-600mV", "-800mV", "-1.0V"};
    for (int row = 0; row <= 10; ++row) EXPECT_EQ(ScaleLabelText(200.0f, row), at200[row]);
}

TEST(VoltLabels, CommaDecimalLocaleStillGivesAFullStop) {
    Testing::ScopedCommaLocale comma;
    ASSERT_TRUE(comma.Active())
        << "no locale with a decimal comma (scripts/install-deps test makes de_DE.UTF-8)";
    EXPECT_EQ(FormatVolts(2400.0f), "2.4V");
}

TEST(SpectrumGeometry, SixteenPeriodsIn1024SamplesPeakAtBin16) {
    const int n = 1024;
    const double pi = 3.14159265358979323846;
    std::vector<ComplexF> spectrum(n);
    for (int j = 0; j < n; ++j) {
        const double s = std::round(1500.0 * std::sin(2.0 * pi * 16.0 * j / n));
        spectrum[j] = ComplexF(static_cast<float>(s), 0.0f);
    }
    ApplyWindow(spectrum.data(), n);
    ComputeFft(spectrum.data(), n);

    const int w = 1320, h = 800;
    std::vector<PlotPoint> out;
    SpectrumPoints(spectrum.data(), spectrum.size(), w, h, out);
    ASSERT_EQ(out.size(), 512u);
    EXPECT_EQ(out[16].x, w * 16 / 512);
    EXPECT_EQ(out[16].y, h - static_cast<int>(static_cast<float>(h) * 0.8f));  // 80 % up
    EXPECT_NEAR(out[15].y, h - h * 4 / 10, 1);  // the window's neighbours at half height
    EXPECT_NEAR(out[17].y, h - h * 4 / 10, 1);
    for (int k : {0, 5, 30, 200, 511}) EXPECT_GE(out[k].y, h - 2) << k;
    EXPECT_EQ(out[511].x, 1317);  // x = w * k / B: one bin short of the right edge
}

// A pure sine through the same window and transform as the panel, at any frame
// length: the drawn peak stands where the frequency labels put its frequency,
// and nothing else rises (no mirror image, no raw samples past the transform).
TEST(SpectrumGeometry, ASinePeaksUnderTheLabelOfItsFrequencyAtEveryFrameLength) {
    const double pi = 3.14159265358979323846;
    const int w = 1320, h = 800;
    GridGeometry grid;
    grid.width = w;
    grid.height = h;
    grid.sampleInterval = 4;  // 250 kHz: labels every 12500 Hz
    grid.syncPosition = 3000;
    struct Case {
        int points;
        double hertz;
        std::size_t bins;  // half the transform actually computed
        int label;         // the label that stands under the peak
    };
    const Case cases[] = {
        {1000, 37500.0, 256, 3},   {1024, 37500.0, 512, 3},  {4096, 37500.0, 2048, 3},
        {32768, 37500.0, 2048, 3}, {1000, 100000.0, 256, 8}, {32768, 12500.0, 2048, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.points << " points, " << c.hertz << " Hz");
        grid.points = static_cast<std::uint32_t>(c.points);
        grid.haveChannel1Samples = true;
        std::vector<ComplexF> spectrum(static_cast<std::size_t>(c.points));
        for (int j = 0; j < c.points; ++j) {
            const double s = std::round(1500.0 * std::sin(2.0 * pi * c.hertz * j * 4e-6));
            spectrum[static_cast<std::size_t>(j)] = ComplexF(static_cast<float>(s), 0.0f);
        }
        ApplyWindow(spectrum.data(), c.points);
        ComputeFft(spectrum.data(), c.points);
        std::vector<PlotPoint> out;
        SpectrumPoints(spectrum.data(), spectrum.size(), w, h, out);

        ASSERT_EQ(out.size(), c.bins);
        const int binWidth = w / static_cast<int>(out.size()) + 1;
        EXPECT_GE(out.back().x, w - binWidth);  // half the sample rate at the right edge

        std::size_t top = 1;
        for (std::size_t k = 1; k < out.size(); ++k) {
            if (out[k].y < out[top].y) top = k;
        }
        const int peakX = out[top].x;
        EXPECT_NEAR(peakX, static_cast<int>(w * c.hertz / 125000.0), binWidth);
        EXPECT_EQ(out[top].y, h - static_cast<int>(static_cast<float>(h) * 0.8f));
        for (std::size_t k = 1; k < out.size(); ++k) {
            if (std::abs(out[k].x - peakX) > 3 * binWidth) {
                ASSERT_GT(out[k].y, h - h / 10) << "second peak at x " << out[k].x;
            }
        }

        int nearest = 0;
        for (int i = 0; i <= 10; ++i) {
            if (std::abs(grid.FrequencyLabelX(i) - peakX) <
                std::abs(grid.FrequencyLabelX(nearest) - peakX)) {
                nearest = i;
            }
        }
        EXPECT_EQ(nearest, c.label);
        EXPECT_NEAR(grid.FrequencyLabelX(nearest), peakX, binWidth);
        EXPECT_EQ(grid.FrequencyLabel(nearest), std::to_string(static_cast<int>(c.hertz)) + "Hz");
    }
}

TEST(GridGeometry, FrequencyLabelsStandAtTenthsOfTheWidthWhateverTheSyncPosition) {
    for (int position : {0, 50, 2048, 4000}) {
        GridGeometry g = Grid(4096, 4, 1320, position);
        for (int i = 0; i <= 10; ++i) EXPECT_EQ(g.FrequencyLabelX(i), 132 * i) << position;
    }
}

TEST(SpectrumGeometry, PeakFloorOfOneAndEntryZeroLeftOutOfThePeak) {
    std::vector<ComplexF> spectrum(8, ComplexF(0.3f, 0.4f));  // magnitude 0.5
    spectrum[0] = ComplexF(1.0e12f, 0.0f);                    // far above any peak
    std::vector<PlotPoint> out;
    SpectrumPoints(spectrum.data(), spectrum.size(), 400, 100, out);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[1].y, 100 - 40);  // 0.5 / 1.0 * 100 * 0.8: not stretched to the top
    EXPECT_LT(out[0].y, -1000000);  // far above the top edge, without overflowing
    EXPECT_EQ(out[2].x, 200);

    SpectrumPoints(spectrum.data(), 1, 400, 100, out);
    EXPECT_TRUE(out.empty());
}

}  // namespace
}  // namespace Varnel
