// The trigger decision: did the sync source cross the level, in the sync
// polarity, where the position marker stands?
#include "analysis/Trigger.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "BoardModel.h"
#include "protocol/FrameAssembler.h"

namespace Varnel {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr std::size_t kPoints = 4096;

using Shape = std::function<double(double)>;  // counts at sample position i

std::vector<std::int16_t> Samples(const Shape& shape, int noise = 0) {
    std::vector<std::int16_t> s(kPoints);
    std::uint32_t r = 12345;
    for (std::size_t i = 0; i < kPoints; ++i) {
        double v = shape(static_cast<double>(i));
        if (noise > 0) {
            r = r * 1664525u + 1013904223u;
            v += static_cast<int>((r >> 16) % (2 * noise + 1)) - noise;
        }
        s[i] = static_cast<std::int16_t>(std::clamp(std::lround(v), -2048L, 2047L));
    }
    return s;
}

// A sine of `amplitude` counts and `period` samples whose rising crossing of
// `level` is at sample `at`.
Shape SineRisingThrough(double at, double level, double amplitude, double period) {
    const double phase = std::asin(level / amplitude);
    return [=](double i) { return amplitude * std::sin(2 * kPi * (i - at) / period + phase); };
}

// A square between -a and +a, rising at `at` and every `period` after.
Shape SquareRisingAt(double at, double a, double period) {
    return [=](double i) {
        const double p = std::fmod(i - at + 10 * period, period);
        return p < period / 2 ? a : -a;
    };
}

struct Case {
    std::string name;
    Shape shape;
    TriggerSettings settings;
    bool triggered;
    std::optional<double> crossing;  // checked to `within` samples when given
    int noise = 0;
    double within = 0.1;
};

// Position slider 2000 puts the marker on sample 2000 * 4096 / 4096 = 2000.
const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        {"SineRisingAtTheMarker",
         SineRisingThrough(2000.0, 300, 1000, 400),
         {0, 2000, 300},
         true,
         2000.0},
        {"SineRisingAtTheMarkerWithNoise",
         SineRisingThrough(2000.0, 0, 1000, 400),
         {0, 2000, 0},
         true,
         std::nullopt,
         3},
        {"BetweenSamples",
         SineRisingThrough(1500.4, -200, 1500, 250),
         {0, 1500, -200},
         true,
         1500.4},
        {"SameEdgeAskedFalling",
         SineRisingThrough(2000.0, 0, 1000, 400),
         {1, 2000, 0},
         false,
         1800.0},
        {"FallingAtTheMarker",
         [](double i) { return -SineRisingThrough(1000.0, 0, 800, 300)(i); },
         {1, 1000, 0},
         true,
         1000.0},
        {"CrossingTwentySamplesLate",
         SineRisingThrough(2020.0, 0, 1000, 400),
         {0, 2000, 0},
         false,
         2020.0},
        {"CrossingThreeSamplesEarly",
         SineRisingThrough(1997.0, 0, 1000, 400),
         {0, 2000, 0},
         true,
         1997.0},
        {"SquareEdgeAtTheMarker",
         SquareRisingAt(2000.0, 1000, 512),
         {0, 2000, 100},
         true,
         std::nullopt},
        {"ClippedSquareEdge", SquareRisingAt(3000.0, 3000, 1024), {0, 3000, 0}, true, std::nullopt},
        {"FlatLine", [](double) { return 400.0; }, {0, 2000, 400}, false, std::nullopt, 3},
        // Noise a little above the converter's, alone around the level:
        // within the band's floor, so no edge.
        {"NoiseAroundTheLevelIsNoEdge",
         [](double) { return 0.0; },
         {0, 2000, 0},
         false,
         std::nullopt,
         5},
        // 1 V at 4.8 V/div: 4096 / 48 counts a volt, about 85 counts of peak,
        // which the 82-count band of a large signal would not let through
        // at the default level of 50. The converter's noise moves the
        // crossing of so gentle a slope: timed to a sample.
        {"SmallSineAtTheLargestRange",
         SineRisingThrough(2000.0, 50, 4096.0 / 48.0, 400),
         {0, 2000, 50},
         true,
         2000.0,
         3,
         1.0},
        {"SmallSineFallingAtTheLargestRange",
         [](double i) { return -SineRisingThrough(1000.0, 30, 4096.0 / 48.0, 300)(i); },
         {1, 1000, -30},
         true,
         1000.0,
         3,
         1.0},
        {"SmallSquareEdge", SquareRisingAt(2000.0, 30, 512), {0, 2000, 0}, true, std::nullopt, 3},
        // A swing of a few counts is no larger than the band's floor: noise
        // of its own size would fire as often.
        {"SwingWithinTheFloorIsNoEdge",
         SineRisingThrough(2000.0, 0, 4, 400),
         {0, 2000, 0},
         false,
         std::nullopt},
        {"LevelAboveTheSignal",
         SineRisingThrough(2000.0, 0, 500, 400),
         {0, 2000, 1200},
         false,
         std::nullopt},
        // The signal starts inside the band above the level: it may have come
        // from either side, so its rise through the band's top is no edge.
        {"StartInsideTheBandAboveTheLevel",
         [](double i) { return 20 + i * 0.5; },
         {0, 0, 10},
         false,
         std::nullopt},
        // Below the level at the frame's first sample, with the marker near
        // the left edge: the board's own crossing, timed where it passes the level.
        {"StartBelowTheLevelNearTheLeftEdge",
         [](double i) { return -10 + i * 2.0; },
         {0, 5, 0},
         true,
         5.0},
    };
    return cases;
}

class TriggerCases : public ::testing::TestWithParam<std::size_t> {};

TEST_P(TriggerCases, Decides) {
    const Case& c = Cases()[GetParam()];
    const std::vector<std::int16_t> s = Samples(c.shape, c.noise);
    const TriggerDecision d = DecideTrigger(s.data(), s.size(), c.settings);
    EXPECT_EQ(d.triggered, c.triggered);
    if (c.crossing) {
        ASSERT_TRUE(d.crossing.has_value());
        EXPECT_NEAR(*d.crossing, *c.crossing, c.within);
    }
    if (!c.triggered && !c.crossing) {
        EXPECT_FALSE(d.crossing.has_value());
    }
}

INSTANTIATE_TEST_SUITE_P(Table, TriggerCases, ::testing::Range<std::size_t>(0, Cases().size()),
                         [](const auto& info) { return Cases()[info.param].name; });

TEST(TriggerTest, BandFollowsTheSignalsSizeBetweenItsFloorAndTwoPercent) {
    struct Band {
        int peakToPeak;
        double counts;
    };
    const Band bands[] = {
        {4095, 82.0},  // clipped at both ends: 2 % of the plot
        {400, 82.0},   // from a quarter of 328 counts up, the same
        {176, 44.0},   // 1 V at 4.8 V/div with noise: a quarter of it
        {60, 15.0},    //
        {6, 12.0},     // the converter's noise alone: the floor
        {0, 12.0},     // a flat line
        {-5, 12.0},    // nonsense in, the floor out
    };
    for (const Band& b : bands)
        EXPECT_DOUBLE_EQ(TriggerHysteresis(b.peakToPeak), b.counts) << b.peakToPeak;
}

TEST(TriggerTest, LevelTextIsTheLevelInVolts) {
    // 4096 counts are ten divisions: at 400 mV/div, 532 counts are 0.52 V.
    EXPECT_EQ(TriggerLevelText(532, 400.0f), "Trig 0.52 V");
    EXPECT_EQ(TriggerLevelText(-2000, 4800.0f), "Trig -23.44 V");
    EXPECT_EQ(TriggerLevelText(0, 200.0f), "Trig 0.00 V");
}

TEST(TriggerTest, MarkerSampleFollowsThePlotsMarker) {
    // The plot draws the marker at w * P / 4096 of a trace that spans w.
    EXPECT_DOUBLE_EQ(TriggerSample(0, 4096), 0.0);
    EXPECT_DOUBLE_EQ(TriggerSample(4000, 4096), 4000.0);
    EXPECT_DOUBLE_EQ(TriggerSample(50, 512), 6.25);
    EXPECT_DOUBLE_EQ(TriggerSample(2048, 32768), 16384.0);
}

// The simulated board puts its source's crossing half a sample before the
// sample under the marker whenever the signal reaches the level, and runs
// free (SyncPos -1) when it does not: the decision agrees with it.
TEST(TriggerTest, AgreesWithTheSimulatedBoardsSync) {
    struct Run {
        Sim::Waveform wave;
        int polarity, position, level;
        bool locked;
        // An outside signal at the largest range instead of the generator
        // at 0.8 V/div.
        std::optional<Sim::InputSignal> input = std::nullopt;
    };
    const Run runs[] = {
        {Sim::Waveform::Sine, 0, 2000, 50, true},
        {Sim::Waveform::Sine, 1, 1000, -300, true},
        {Sim::Waveform::Square, 0, 50, 0, true},
        {Sim::Waveform::Triangle, 1, 3900, 200, true},
        {Sim::Waveform::Sine, 0, 2000, 1900, false},  // the level is above the sine's peak
        // The window's first picture: a 1 V sine at 4.8 V/div, level 50.
        {Sim::Waveform::Sine, 0, 2000, 50, true, Sim::InputSignal{Sim::Waveform::Sine, 1000, 1}},
        {Sim::Waveform::Sine, 1, 1000, -20, true, Sim::InputSignal{Sim::Waveform::Sine, 1000, 0.5}},
        {Sim::Waveform::Sine, 0, 3000, 0, true, Sim::InputSignal{Sim::Waveform::Square, 250, 0.4}},
        {Sim::Waveform::Sine, 0, 2000, 50, false,  // 0.5 V peak: 43 counts, below the level
         Sim::InputSignal{Sim::Waveform::Sine, 1000, 0.5}},
        {Sim::Waveform::Sine, 0, 2000, 0, true,  // clipped at both ends
         Sim::InputSignal{Sim::Waveform::Sine, 300, 40}},
    };
    for (const Run& run : runs) {
        Sim::BoardModel board(3);
        board.SetGenerator(0, {run.wave, 700.0, 0.8});
        board.SetInput(0, run.input);
        ASSERT_TRUE(board.Apply(run.input ? "%X0\r" : "%X5\r"));
        ASSERT_TRUE(board.Apply("%H3\r"));
        char sync[32];
        std::snprintf(sync, sizeof sync, "%%S0%d%5d%5d\r", run.polarity, run.position / 2,
                      run.level);
        ASSERT_TRUE(board.Apply(sync));
        std::vector<std::uint8_t> bytes;
        board.BuildFrame(bytes);
        FrameAssembler assembler;
        DecodedFrame frame;
        ASSERT_EQ(assembler.Append(bytes.data(), bytes.size()), FrameAssembler::Status::FrameReady);
        assembler.TakeFrame(frame);
        ASSERT_EQ(frame.header.SyncPos() >= 0, run.locked);
        const TriggerDecision d = DecideTrigger(frame.channel1.data(), frame.channel1.size(),
                                                {run.polarity, run.position, run.level});
        EXPECT_EQ(d.triggered, run.locked)
            << "position " << run.position << (run.input ? " outside signal" : "");
        if (run.locked) {
            ASSERT_TRUE(d.crossing.has_value());
            EXPECT_NEAR(*d.crossing, frame.header.SyncPos() - 0.5, 1.0);
        }
    }
}

}  // namespace
}  // namespace Varnel
