// The frame averager against the plain mean of the last N frames, computed
// sample by sample in doubles and rounded as std::round does.
#include "analysis/Averaging.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "protocol/FrameEncoder.h"

namespace Varnel {
namespace {

// Both channels get the same length, with values over the whole -2048..2047 span of a signed
// 12-bit sample. The generator comes in by reference and moves on with each draw, so successive
// calls give different frames.
DecodedFrame RandomFrame(std::mt19937& rng, std::size_t points, std::uint32_t interval = 5) {
    std::uniform_int_distribution<int> value(-2048, 2047);
    DecodedFrame f;
    f.header = MakeFrameHeader(static_cast<std::uint32_t>(points), interval);
    f.channel1.resize(points);
    f.channel2.resize(points);
    for (std::size_t i = 0; i < points; ++i) {
        f.channel1[i] = static_cast<std::int16_t>(value(rng));
        f.channel2[i] = static_cast<std::int16_t>(value(rng));
    }
    return f;
}

// Averages frames[first] up to the last one, so first must lie below frames.size(). The length is
// the last frame's, and the earlier ones must be at least as long. Halves round away from zero:
// counts 1 and 2 give 1.5 and come out as 2, -1 and -2 as -2.
std::vector<std::int16_t> PlainMean(const std::vector<DecodedFrame>& frames, std::size_t first,
                                    int channel) {
    const std::size_t n = frames.back().channel1.size();
    std::vector<std::int16_t> out(n);
    for (std::size_t i = 0; i < n; ++i) {
        double sum = 0;
        for (std::size_t k = first; k < frames.size(); ++k)
            sum += (channel == 0 ? frames[k].channel1 : frames[k].channel2)[i];
        out[i] = static_cast<std::int16_t>(std::round(sum / double(frames.size() - first)));
    }
    return out;
}

TEST(FrameAverager, IsTheMeanOfTheLastFrames) {
    for (int count : {2, 4, 16, 128}) {
        std::mt19937 rng(static_cast<unsigned>(count));
        FrameAverager avg;
        avg.SetCount(count);
        std::vector<DecodedFrame> seen;
        DecodedFrame out;
        // Five frames more than the window holds, so the oldest have to drop out of the mean
        // again.
        for (int k = 0; k < count + 5; ++k) {
            seen.push_back(RandomFrame(rng, 257));
            avg.Add(seen.back(), out);
            // With a count of 4 and 6 frames seen, first is 2 and the mean covers frames 2 to 5;
            // until the window is full it stays 0.
            const std::size_t first = seen.size() > std::size_t(count) ? seen.size() - count : 0;
            ASSERT_EQ(avg.Filled(), std::min(k + 1, count));
            ASSERT_EQ(out.channel1, PlainMean(seen, first, 0)) << count << " frame " << k;
            ASSERT_EQ(out.channel2, PlainMean(seen, first, 1)) << count << " frame " << k;
        }
    }
}

TEST(FrameAverager, StartsAgainOnAnotherShapeOrWhenTold) {
    std::mt19937 rng(3);
    FrameAverager avg;
    avg.SetCount(8);
    DecodedFrame out;
    for (int k = 0; k < 5; ++k) avg.Add(RandomFrame(rng, 128), out);
    EXPECT_EQ(avg.Filled(), 5);

    const DecodedFrame longer = RandomFrame(rng, 512);  // another sweep
    avg.Add(longer, out);
    EXPECT_EQ(avg.Filled(), 1);
    EXPECT_EQ(out.channel1, longer.channel1);

    const DecodedFrame slower = RandomFrame(rng, 512, 40);  // same points, other interval
    avg.Add(slower, out);
    EXPECT_EQ(avg.Filled(), 1);

    DecodedFrame scaled = RandomFrame(rng, 512, 40);  // another range: other volts per count
    // Points and interval stay as they were and only channel 2's scale moves, by one: counts taken
    // at different scales cannot share a mean.
    scaled.header.SetUvPerCnt2(scaled.header.UvPerCnt2() + 1);
    avg.Add(scaled, out);
    EXPECT_EQ(avg.Filled(), 1);

    DecodedFrame again = RandomFrame(rng, 512, 40);
    // With the copied header this frame matches the one before in scale too, so it joins the
    // window instead of restarting it.
    again.header = scaled.header;
    avg.Add(again, out);
    EXPECT_EQ(avg.Filled(), 2);
    avg.Restart();
    const DecodedFrame fresh = RandomFrame(rng, 512, 40);
    avg.Add(fresh, out);
    EXPECT_EQ(avg.Filled(), 1);
    EXPECT_EQ(out.channel2, fresh.channel2);

    avg.SetCount(1);  // Off: frames pass as they are
    EXPECT_FALSE(avg.On());
    const DecodedFrame plain = RandomFrame(rng, 300);
    avg.Add(plain, out);
    EXPECT_EQ(out.channel1, plain.channel1);
    EXPECT_EQ(out.header.bytes, plain.header.bytes);
}

// What averaging is for: 64 frames of a small level in +-20 counts of noise
// come out within a count or two of the level, the noise's RMS cut by about
// sqrt(64) = 8.
TEST(FrameAverager, AveragesTheNoiseAway) {
    std::mt19937 rng(9);
    std::uniform_int_distribution<int> noise(-20, 20);
    FrameAverager avg;
    avg.SetCount(64);
    DecodedFrame in, out;
    in.header = MakeFrameHeader(4096, 5);
    in.channel1.resize(4096);
    in.channel2.resize(4096);
    for (int k = 0; k < 64; ++k) {
        for (std::size_t i = 0; i < 4096; ++i) {
            in.channel1[i] = static_cast<std::int16_t>(30 + noise(rng));
            in.channel2[i] = static_cast<std::int16_t>(noise(rng));
        }
        avg.Add(in, out);
    }
    double raw = 0, averaged = 0;
    for (std::size_t i = 0; i < 4096; ++i) {
        // in still holds the 64th frame here, so raw is the noise of one single frame.
        raw += std::pow(in.channel1[i] - 30, 2);
        averaged += std::pow(out.channel1[i] - 30, 2);
    }
    const double rawRms = std::sqrt(raw / 4096), avgRms = std::sqrt(averaged / 4096);
    // Whole counts spread evenly over -20..20: variance (41^2 - 1) / 12.
    EXPECT_NEAR(rawRms, std::sqrt((41.0 * 41.0 - 1.0) / 12.0), 0.5);
    // sqrt(140) is about 11.8 counts and an eighth of it 1.5; the bounds stand at about 2.0 and
    // 1.1. Too few frames in the mean break the upper one, a result flatter than 64 frames can
    // give breaks the lower.
    EXPECT_LT(avgRms, rawRms / 6);
    EXPECT_GT(avgRms, rawRms / 11);
}

}  // namespace
}  // namespace Varnel
