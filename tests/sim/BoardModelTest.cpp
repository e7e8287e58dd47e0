/*
 * Drives the simulated board with command strings and checks the frames it builds. A test makes a
 * BoardModel, sets it up through Apply or its setters and calls Build, which decodes the bytes of
 * BuildFrame into a header and two channels of counts. The model's clock moves on with each frame,
 * so a second Build on the same model sees a later stretch of the signal. Because noise is added
 * to the samples, many checks use means, extremes or shares of samples with a tolerance.
 */
#include "BoardModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>

#include "sim/FrameBytes.h"

namespace Varnel::Sim {
namespace {

using Test::FrameBytes;

// The size is checked with EXPECT because ASSERT returns without a value and so cannot be used in
// a function that returns one.
FrameBytes Build(BoardModel& model) {
    std::vector<std::uint8_t> bytes;
    model.BuildFrame(bytes);
    EXPECT_EQ(bytes.size(), FrameBytes::Size(model.Points()));
    return FrameBytes(bytes);
}

// The app's time division: S = (N / 10 / 50) * 50 samples, each T microseconds.
std::uint32_t AppDivisionUs(const FrameHeader& h) {
    // The integer divisions round down to whole steps of 50 samples. For 2048 points at 5
    // microseconds: 204, then 4, then 200 samples, which is 1000 microseconds. Below 500 points
    // the result is 0.
    return (h.Points() / 10 / 50) * 50 * h.SampleInterval();
}

double Mean(const std::vector<int>& v) {
    return std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
}

// Samples that lie exactly on the level do not count as above it.
double FractionAbove(const std::vector<int>& v, int level) {
    return std::count_if(v.begin(), v.end(), [&](int s) { return s > level; }) /
           static_cast<double>(v.size());
}

// Share of sample pairs ten apart that go up: ten samples apart so a slow
// ramp stands out from the noise.
double FractionRising(const std::vector<int>& v) {
    // Each comparison adds 0 or 1. The vector must hold more than ten samples, because size() - 10
    // is unsigned and would be zero or wrap round.
    int up = 0;
    for (std::size_t k = 10; k < v.size(); ++k) up += v[k] > v[k - 10];
    return up / static_cast<double>(v.size() - 10);
}

TEST(BoardModel, PowerUpFrameIsWellFormedAndQuiet) {
    BoardModel model;
    const FrameBytes f = Build(model);
    EXPECT_EQ(f.header.Magic(), FrameHeader::kMagic);
    EXPECT_TRUE(FrameHeader::IsValidStart(f.header.bytes.data()));
    EXPECT_EQ(f.header.Points(), 2048u);
    EXPECT_EQ(f.header.SampleInterval(), 5u);
    EXPECT_EQ(AppDivisionUs(f.header), 1000u);  // 1 mSec/div at power-up
    EXPECT_EQ(f.header.Range1(), 3u);
    EXPECT_EQ(f.header.UvPerCnt1(), 5859u);
    EXPECT_EQ(f.Sequence(), 1u);
    // Both generators off: a flat line with a little noise, nothing to sync on.
    EXPECT_FALSE(f.Locked());
    // Without a lock the header carries -1 as the sync position, which cannot be mistaken for a
    // sample index.
    EXPECT_EQ(f.header.SyncPos(), -1);
    for (int c = 0; c < 2; ++c) {
        ASSERT_EQ(f.ch[c].size(), 2048u);
        const auto [lo, hi] = std::minmax_element(f.ch[c].begin(), f.ch[c].end());
        EXPECT_GE(*lo, -kNoiseCounts);
        EXPECT_LE(*hi, kNoiseCounts);
        EXPECT_LT(*lo, *hi) << "noise expected";
    }
}

TEST(BoardModel, ScaleCommandsSetHeaderAndCountScale) {
    // 4096 counts span ten divisions; a 1 V level clips beyond 2047.
    const std::uint32_t uvPerCount[8] = {11718, 9765, 7812, 5859, 3906, 1953, 976, 488};
    for (int n = 0; n < 8; ++n) {
        BoardModel model;
        model.SetGenerator(0, {Waveform::Dc, 1000.0, 1.0});
        model.SetGenerator(1, {Waveform::Dc, 1000.0, 1.0});
        ASSERT_TRUE(model.Apply("%X" + std::to_string(n) + "\r"));
        // The second channel gets the mirrored range. As n and 7 - n are never equal, swapped
        // channels cannot go unnoticed.
        ASSERT_TRUE(model.Apply("%Y" + std::to_string(7 - n) + "\r"));
        const FrameBytes f = Build(model);
        EXPECT_EQ(f.header.Range1(), std::uint32_t(n));
        EXPECT_EQ(f.header.Range2(), std::uint32_t(7 - n));
        EXPECT_EQ(f.header.UvPerCnt1(), uvPerCount[n]);
        EXPECT_EQ(f.header.UvPerCnt2(), uvPerCount[7 - n]);
        // At range 5, 1 V is 4096 / 8 = 512 counts. At range 7 it would be 2048, one more than the
        // converter can give, hence the limit.
        const double counts1 = std::min(4096.0 / (10 * kVoltsPerDivision[n]), 2047.0);
        const double counts2 = std::min(4096.0 / (10 * kVoltsPerDivision[7 - n]), 2047.0);
        // The noise averages out over the frame, so the mean can be held to 1.5 counts.
        EXPECT_NEAR(Mean(f.ch[0]), counts1, 1.5) << "range " << n;
        EXPECT_NEAR(Mean(f.ch[1]), counts2, 1.5) << "range " << 7 - n;
    }
}

TEST(BoardModel, SweepSetsPointsAndIntervalNearTheSelectedDivision) {
    struct Case {
        int sweep;
        std::uint32_t points, intervalUs, appDivisionUs;
    };
    // The last column follows from the two before it: 4096 points make 400 samples a division, and
    // at 10 microseconds that is 4000. Sweeps 0 and 3 give the same points and interval, so only
    // the sweep number in the header tells them apart.
    const Case cases[] = {
        {0, 2048, 5, 1000}, {1, 512, 1, 50},     {2, 512, 5, 250},
        {3, 2048, 5, 1000}, {4, 4096, 10, 4000}, {5, 4096, 40, 16000},
    };
    for (const Case& c : cases) {
        BoardModel model;
        ASSERT_TRUE(model.Apply("%H" + std::to_string(c.sweep) + "\r"));
        const FrameBytes f = Build(model);
        EXPECT_EQ(f.header.Points(), c.points) << c.sweep;
        EXPECT_EQ(f.header.SampleInterval(), c.intervalUs) << c.sweep;
        EXPECT_EQ(AppDivisionUs(f.header), c.appDivisionUs) << c.sweep;
        EXPECT_EQ(FrameHeader::ReadU32(&f.header.bytes[kSweepOffset]), std::uint32_t(c.sweep));
    }
}

TEST(BoardModel, ForcedPointsTakeTheIntervalFromTheSweep) {
    struct Case {
        int points, sweep;
        std::uint32_t intervalUs;
    };
    const Case cases[] = {
        {4096, 3, 3},   // S = 400: 1000 / 400 rounds to 3
        {1000, 4, 40},  // S = 100
        {128, 1, 5},    // S = 0, so N / 10 = 12 samples stand for a division
        {32768, 2, 1},  // never below one microsecond
    };
    for (const Case& c : cases) {
        BoardModel model;
        // The forced count replaces the one the sweep would choose, such as 4096 instead of 2048
        // at sweep 3. The sweep then decides only the interval.
        model.SetForcedPoints(c.points);
        ASSERT_TRUE(model.Apply("%H" + std::to_string(c.sweep) + "\r"));
        const FrameBytes f = Build(model);
        EXPECT_EQ(f.header.Points(), std::uint32_t(c.points));
        EXPECT_EQ(f.header.SampleInterval(), c.intervalUs) << c.points;
        EXPECT_EQ(f.ch[0].size(), std::size_t(c.points));
    }
}

TEST(BoardModel, SyncPutsTheCrossingAtThePosition) {
    struct Case {
        int source, polarity, position, level;
        Waveform wave;
        double hz;
    };
    // Each level lies inside the swing of 1536 counts, so a crossing exists. The positions begin
    // at 1 because the check below also reads the sample before the crossing.
    const Case cases[] = {
        {0, 0, 1024, 0, Waveform::Sine, 1000},       {0, 1, 500, 300, Waveform::Sine, 1000},
        {1, 0, 2000, -700, Waveform::Triangle, 700}, {1, 1, 100, 0, Waveform::SawRise, 300},
        {0, 0, 1, 1000, Waveform::Square, 1234},     {0, 1, 1500, -1400, Waveform::Square10, 200},
        {1, 0, 700, 0, Waveform::Y, 2000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(WaveformName(c.wave)) + " pos " + std::to_string(c.position));
        BoardModel model;
        model.SetGenerator(c.source, {c.wave, c.hz, 1.5});
        // The other channel runs at 333 Hz, a frequency no case uses, so syncing on the wrong
        // source would put the crossing elsewhere.
        model.SetGenerator(1 - c.source, {Waveform::Sine, 333.0, 1.5});
        ASSERT_TRUE(model.Apply("%X6\r"));  // 0.4 V/div: 1.5 V peak is 1536 counts
        ASSERT_TRUE(model.Apply("%Y6\r"));
        char command[32];
        // Source and polarity take one character each, position and level five each, padded on the
        // left. Position 1024 with level 0 gives "%S00 1024    0".
        std::snprintf(command, sizeof command, "%%S%c%c%5d%5d\r", '0' + c.source, '0' + c.polarity,
                      c.position, c.level);
        ASSERT_TRUE(model.Apply(command));
        for (int frame = 0; frame < 2; ++frame) {  // also once the clock has moved on
            const FrameBytes f = Build(model);
            // The frame has 2048 points, so the factor is one and the position is the sample index
            // itself.
            const int k = c.position * 2048 / 2048;
            ASSERT_TRUE(f.Locked());
            ASSERT_EQ(f.header.SyncPos(), k);
            const std::vector<int>& s = f.ch[c.source];
            // Polarity 0 asks for a rising crossing: the sample before is below the level and the
            // one at the position has reached it. Polarity 1 is the mirror image.
            if (c.polarity == 0) {
                EXPECT_LT(s[k - 1], c.level);
                EXPECT_GE(s[k], c.level);
            } else {
                EXPECT_GT(s[k - 1], c.level);
                EXPECT_LE(s[k], c.level);
            }
        }
    }
}

TEST(BoardModel, SignalThatNeverCrossesTheLevelFreeRuns) {
    struct Case {
        Waveform wave;
        const char* sync;
    };
    // The power-up range of 2.4 V/div makes 0.5 V about 85 counts. The level field is full in
    // "1000-2000", so no blank parts it from the position.
    const Case cases[] = {
        {Waveform::Off, "%S00 1000    0\r"},   // flat: the noise does not count
        {Waveform::Dc, "%S00 1000   50\r"},    // constant, even across the level
        {Waveform::Sine, "%S00 1000 2000\r"},  // 85 counts peak, level far above
        {Waveform::Sine, "%S01 1000-2000\r"},
    };
    for (const Case& c : cases) {
        BoardModel model;
        model.SetGenerator(0, {c.wave, 1000.0, 0.5});
        ASSERT_TRUE(model.Apply(c.sync));
        const FrameBytes f = Build(model);
        EXPECT_FALSE(f.Locked()) << c.sync;
        EXPECT_EQ(f.header.SyncPos(), -1) << c.sync;
    }
}

TEST(BoardModel, GeneratorCommandSetsTheWaveform) {
    // 500 Hz at 0.8 V/div and 1 V peak: five periods of +-512 counts per frame.
    struct Case {
        char wave;
        int min, max;
        double above, rising;  // rising < 0: not checked
    };
    // The waves at 0.98 and 0.02 are ramps. A rising ramp loses about ten pairs at each drop, and
    // five drops among 2038 pairs come to some 0.02.
    const Case cases[] = {
        {'0', 0, 0, 0.0, -1},        {'1', -512, 512, 0.5, 0.5},  {'2', -512, 512, 0.5, 0.5},
        {'3', -512, 512, 0.5, 0.98}, {'4', -512, 512, 0.5, 0.02}, {'5', -512, 512, 0.5, 0.5},
        {'6', -512, 512, 0.5, -1},   {'7', -512, 512, 0.1, -1},   {'8', -512, 512, 0.9, -1},
        {'9', 512, 512, 1.0, -1},    {':', -512, 512, 0.5, 0.5},  {';', -512, 512, 0.5, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("waveform ") + c.wave);
        BoardModel model;
        ASSERT_TRUE(model.Apply("%X5\r"));
        ASSERT_TRUE(model.Apply(std::string("%G0") + c.wave + " 500.000, 1.000\r"));
        // ':' and ';' follow '9' in ASCII, so the subtraction carries on to 10 and 11.
        EXPECT_EQ(model.Generator(0).wave, static_cast<Waveform>(c.wave - '0'));
        const FrameBytes f = Build(model);
        const auto [lo, hi] = std::minmax_element(f.ch[0].begin(), f.ch[0].end());
        EXPECT_NEAR(*lo, c.min, 8);
        EXPECT_NEAR(*hi, c.max, 8);
        // With the generator off the samples are only noise around zero, and the share above zero
        // would say nothing about the wave.
        if (c.wave != '0') {
            EXPECT_NEAR(FractionAbove(f.ch[0], 0), c.above, 0.02);
        }
        // On the flat parts of a wave only the noise decides whether a pair rises, so those cases
        // carry -1 and are left out.
        if (c.rising >= 0) {
            EXPECT_NEAR(FractionRising(f.ch[0]), c.rising, 0.03);
        }
        // Generator 1 was not touched.
        EXPECT_LE(*std::max_element(f.ch[1].begin(), f.ch[1].end()), kNoiseCounts);
    }
}

TEST(BoardModel, GeneratorFrequencySetsThePeriodsPerFrame) {
    struct Case {
        int sweep;
        const char* command;
        int periods;  // frequency * N * T
    };
    // The frequency follows the wave character directly: "%G111000.000" is generator 1, wave 1,
    // 1000 Hz.
    const Case cases[] = {
        {4, "%G11 100.000, 1.000\r", 4},    // 40 ms frame
        {3, "%G111000.000, 1.000\r", 10},   // 10 ms
        {2, "%G1120000.000, 1.000\r", 51},  // 2.56 ms: 51.2 periods
        {1, "%G1140000.000, 1.000\r", 20},  // 0.512 ms: 20.5 periods
    };
    for (const Case& c : cases) {
        BoardModel model;
        ASSERT_TRUE(model.Apply("%H" + std::to_string(c.sweep) + "\r"));
        ASSERT_TRUE(model.Apply(c.command));
        const FrameBytes f = Build(model);
        // Upward passes through zero, with hysteresis against the noise.
        int upward = 0;
        // A pass counts only when the signal has been below -40 and then exceeds 40. The sine
        // peaks at about 170 counts here, well outside that band, while noise around zero cannot
        // add passes.
        bool low = f.ch[1][0] < 0;
        for (int s : f.ch[1]) {
            if (low && s > 40) {
                ++upward;
                low = false;
            } else if (s < -40) {
                low = true;
            }
        }
        // One period of tolerance covers the part periods at the two ends of the frame.
        EXPECT_NEAR(upward, c.periods, 1) << c.command;
    }
}

// Both channels run at 0.8 V/div, where 1 V is 512 counts, so each pair of samples must lie at
// that radius. Generators that did not share one clock would break the circle.
TEST(BoardModel, QuadraturePairsDrawACircle) {
    const std::pair<char, char> pairs[] = {{':', ';'}, {'1', '2'}};
    for (const auto& [x, y] : pairs) {
        BoardModel model;
        ASSERT_TRUE(model.Apply("%X5\r"));
        ASSERT_TRUE(model.Apply("%Y5\r"));
        ASSERT_TRUE(model.Apply(std::string("%G0") + x + " 700.000, 1.000\r"));
        ASSERT_TRUE(model.Apply(std::string("%G1") + y + " 700.000, 1.000\r"));
        const FrameBytes f = Build(model);
        for (std::size_t k = 0; k < f.ch[0].size(); ++k) {
            const double r = std::hypot(f.ch[0][k], f.ch[1][k]);
            ASSERT_NEAR(r, 512.0, 6.0) << x << y << " sample " << k;
        }
    }
}

TEST(BoardModel, LargeSignalsClipAtTheConverterLimits) {
    BoardModel model;
    ASSERT_TRUE(model.Apply("%X7\r"));  // 0.2 V/div: 1.5 V is 3072 counts
    ASSERT_TRUE(model.Apply("%G06 500.000, 1.500\r"));
    const FrameBytes f = Build(model);
    const auto [lo, hi] = std::minmax_element(f.ch[0].begin(), f.ch[0].end());
    // Compared exactly: the noise must not carry a clipped sample past the limits.
    EXPECT_EQ(*lo, kCountMin);
    EXPECT_EQ(*hi, kCountMax);
}

TEST(BoardModel, MalformedCommandsAreRecordedAndChangeNothing) {
    // Many of these miss by one step: range 8, sweep 6, position 2001, level -2001, the character
    // after ';', or a sync field one blank short. The frame request "%z" is refused as well, since
    // it is not a setting for Apply.
    const char* commands[] = {
        "%X8\r",
        "%X\r",
        "%X 3\r",
        "%Y-1\r",
        "%H6\r",
        "%H1x\r",
        "X3\r",
        "%Q5\r",
        "%z\r",
        "\r",
        "%S20   25   50\r",
        "%S00 2001   50\r",
        "%S00   25-2001\r",
        "%S00  25   50\r",
        "%S00   2a   50\r",
        "%G2110.000, 0.500\r",
        "%G0<10.000, 0.500\r",
        "%G0110.000 0.500\r",
        "%G01 0.500, 0.500\r",
        "%G0150000.000, 0.500\r",
        "%G0110.000, 1.600\r",
        "%G0110.000,-0.500\r",
        "%G01x.000, 0.500\r",
    };
    for (const char* command : commands) {
        // A new model for each command, so the checks below compare with the power-up values. A
        // command with one bad field must not be applied in part: "%G0110.000, 1.600" has a good
        // wave and frequency, yet the wave stays off.
        BoardModel model;
        EXPECT_FALSE(model.Apply(command)) << command;
        ASSERT_EQ(model.Malformed().size(), 1u);
        EXPECT_EQ(model.Malformed().back(), command);
        EXPECT_EQ(model.Range(0), 3);
        EXPECT_EQ(model.Range(1), 3);
        EXPECT_EQ(model.Sweep(), kPowerUpSweep);
        EXPECT_EQ(model.Sync().position, 25);
        EXPECT_EQ(model.Sync().level, 50);
        EXPECT_EQ(model.Generator(0).wave, Waveform::Off);
        EXPECT_EQ(model.Generator(1).frequencyHz, 1000.0);
    }
}

TEST(BoardModel, CommandsParseTheirFullRange) {
    BoardModel model;
    EXPECT_TRUE(model.Apply("%X7"));  // without its CR
    // These are the outermost values accepted. The level fills its five characters, so it follows
    // the position without a blank.
    EXPECT_TRUE(model.Apply("%S11 2000-2000\r"));
    EXPECT_TRUE(model.Apply("%G1;40000.000, 1.500\r"));
    EXPECT_TRUE(model.Apply("%G00 1.000, 0.000\r"));
    EXPECT_TRUE(model.Malformed().empty());
    EXPECT_EQ(model.Range(0), 7);
    EXPECT_EQ(model.Sync().source, 1);
    EXPECT_EQ(model.Sync().polarity, 1);
    EXPECT_EQ(model.Sync().position, 2000);
    EXPECT_EQ(model.Sync().level, -2000);
    EXPECT_EQ(model.Generator(1).wave, Waveform::Y);
    EXPECT_EQ(model.Generator(1).frequencyHz, 40000.0);
    EXPECT_EQ(model.Generator(1).amplitudeV, 1.5);
    EXPECT_EQ(model.Generator(0).frequencyHz, 1.0);
    EXPECT_EQ(model.Generator(0).amplitudeV, 0.0);
}

TEST(BoardModel, SameSeedGivesTheSameFrames) {
    // Two frames are built so that the noise has to repeat beyond the first. Both seeds get the
    // same command, so the frames for 7 and 8 can differ only through the seed.
    auto frames = [](std::uint32_t seed) {
        BoardModel model(seed);
        model.Apply("%G011234.000, 0.700\r");
        std::vector<std::uint8_t> bytes;
        model.BuildFrame(bytes);
        model.BuildFrame(bytes);
        return bytes;
    };
    EXPECT_EQ(frames(7), frames(7));
    EXPECT_NE(frames(7), frames(8));
}

TEST(BoardModel, WaveformNamesAndIndicesParse) {
    struct Case {
        const char* text;
        std::optional<Waveform> wave;
    };
    // A wave may be given by name in either case, by its number, or by its command character,
    // where ':' stands for 10. Shortened names and numbers past 11 are refused.
    const Case cases[] = {
        {"sine", Waveform::Sine}, {"SQ10", Waveform::Square10}, {"9", Waveform::Dc},
        {"11", Waveform::Y},      {":", Waveform::X},           {"off", Waveform::Off},
        {"12", std::nullopt},     {"sin", std::nullopt},        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseWaveform(c.text), c.wave) << c.text;
}

}  // namespace
}  // namespace Varnel::Sim

namespace Varnel::Sim {
namespace {

TEST(BoardModelInput, ParsesTheCommandLinesSignal) {
    struct Row {
        const char* text;
        std::optional<InputSignal> want;
    };
    // Wave, frequency and amplitude are required, and the offset is 0 when left out. An input may
    // go beyond what a generator command accepts, such as 0.5 Hz or 3 V. A number followed by
    // other text is refused, and so is nan, which compares false with any bound and so slips past
    // a test for too small or too large.
    const Row rows[] = {
        {"sine,1000,0.5", InputSignal{Waveform::Sine, 1000.0, 0.5, 0.0}},
        {"square,50,2,1.5", InputSignal{Waveform::Square, 50.0, 2.0, 1.5}},
        {"triangle,0.5,3,-2", InputSignal{Waveform::Triangle, 0.5, 3.0, -2.0}},
        {"sine,1000", std::nullopt},
        {"sine,1000,0.5,0,1", std::nullopt},
        {"hum,50,1", std::nullopt},
        {"sine,0,1", std::nullopt},
        {"sine,1e7,1", std::nullopt},
        {"sine,1000,-1", std::nullopt},
        {"sine,1000,1,", std::nullopt},
        {"sine,1k,1", std::nullopt},
        {"sine,nan,1", std::nullopt},
    };
    for (const Row& r : rows) {
        const auto got = ParseInputSignal(r.text);
        // Stops the test on a mismatch, so that past the next line both optionals hold a value and
        // may be dereferenced.
        ASSERT_EQ(got.has_value(), r.want.has_value()) << r.text;
        if (!got) continue;
        EXPECT_EQ(got->wave, r.want->wave) << r.text;
        EXPECT_DOUBLE_EQ(got->frequencyHz, r.want->frequencyHz) << r.text;
        EXPECT_DOUBLE_EQ(got->amplitudeV, r.want->amplitudeV) << r.text;
        EXPECT_DOUBLE_EQ(got->offsetV, r.want->offsetV) << r.text;
    }
}

// An outside signal replaces the generator's loopback: its level, swing and
// frequency are the ones given whatever the generator does, the board syncs
// on it, and the noise is what was asked for.
TEST(BoardModelInput, AnOutsideSignalReplacesTheLoopback) {
    BoardModel model;
    ASSERT_TRUE(model.Apply("%G011000.000, 1.000\r"));  // would be a 1 V sine on input 1
    // The square swings 0.3 V around 0.2 V, from -0.1 to 0.5 V, which is -102 to 512 counts at
    // 1024 per volt. With the noise at 0 the extremes can be compared exactly.
    model.SetInput(0, InputSignal{Waveform::Square, 250.0, 0.3, 0.2});
    model.SetNoise(0);
    ASSERT_TRUE(model.Apply("%X6\r"));  // 0.4 V/div: 1024 counts per volt
    ASSERT_TRUE(model.Apply("%H3\r"));  // 1 mSec/div: 10 ms, 2.5 periods
    // Level 205 is 0.2 V, the middle of the swing, so the square crosses it on each edge.
    ASSERT_TRUE(model.Apply("%S00 1000  205\r"));
    const FrameBytes f = Build(model);
    const auto [lo, hi] = std::minmax_element(f.ch[0].begin(), f.ch[0].end());
    EXPECT_EQ(*hi, std::lround(0.5 * 1024));
    EXPECT_EQ(*lo, std::lround(-0.1 * 1024));
    EXPECT_NEAR(FractionAbove(f.ch[0], 205), 0.5, 0.02);
    EXPECT_TRUE(f.Locked());
    EXPECT_EQ(f.header.SyncPos(), 1000 * 2048 / 2048);
    // The edge is at the marker: below the level before it, above after.
    EXPECT_LT(f.ch[0][999], 205);
    EXPECT_GT(f.ch[0][1000], 205);

    model.SetNoise(40);
    // A constant 0 V leaves nothing but the noise. The spread must exceed 70 of the 80 counts
    // possible, which shows that the requested width is really used.
    model.SetInput(0, InputSignal{Waveform::Dc, 1.0, 0.0, 0.0});
    const FrameBytes noisy = Build(model);
    const auto [nlo, nhi] = std::minmax_element(noisy.ch[0].begin(), noisy.ch[0].end());
    EXPECT_GE(*nlo, -40);
    EXPECT_LE(*nhi, 40);
    EXPECT_GT(*nhi - *nlo, 70);
    EXPECT_FALSE(noisy.Locked());

    // Taking the input away brings the loopback back. The generator kept its settings meanwhile,
    // so no new %G command is needed.
    model.SetInput(0, std::nullopt);
    model.SetNoise(kNoiseCounts);
    ASSERT_TRUE(model.Apply("%S00 1000   50\r"));
    const FrameBytes back = Build(model);
    const auto [blo, bhi] = std::minmax_element(back.ch[0].begin(), back.ch[0].end());
    // One count more than the noise allows for rounding.
    EXPECT_NEAR(*bhi, 1024, kNoiseCounts + 1);  // the generator's 1 V sine again
    EXPECT_NEAR(*blo, -1024, kNoiseCounts + 1);
}

}  // namespace
}  // namespace Varnel::Sim
