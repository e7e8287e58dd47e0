// varnel-cli's frame source on a fake line and a fake clock: the app's cycle
// with the command line's limits, run to completion one frame at a time.
#include "cli/Capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "protocol/FrameEncoder.h"

namespace Varnel::Cli {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Clock = FrameSource::Clock;
using std::chrono::milliseconds;

// A 128-point frame whose samples all hold `mark`.
Bytes Frame(std::int16_t mark) {
    const std::vector<std::int16_t> samples(128, mark);
    return EncodeFrame(MakeFrameHeader(128), samples, samples);
}

// Each request written is answered at once, in the driver's queue, by
// `answer(n)` (n counts requests from 0); a read takes at most `maxPerRead`
// bytes of it, and `chatter` bytes of noise with no
// header in them join the queue on every read.
struct FakeLine final : SerialLink {
    std::function<Bytes(int)> answer = [](int) { return Bytes{}; };
    std::size_t chatter = 0;
    std::size_t maxPerRead = SIZE_MAX;
    Clock::time_point now{};
    std::deque<std::uint8_t> driver;
    std::vector<Clock::time_point> requestTimes;
    bool gone = false;

    bool IsOpen() const override { return true; }
    bool DeviceGone() const override { return gone; }
    int ReadAvailable(std::uint8_t* buffer, int count) override {
        for (std::size_t i = 0; i < chatter; ++i) driver.push_back(static_cast<std::uint8_t>(i));
        const auto n = std::min({driver.size(), static_cast<std::size_t>(count), maxPerRead});
        std::copy_n(driver.begin(), n, buffer);
        driver.erase(driver.begin(), driver.begin() + static_cast<std::ptrdiff_t>(n));
        return static_cast<int>(n);
    }
    int Write(const std::uint8_t* buffer, int count) override {
        if (std::string(buffer, buffer + count) == "%z\r") {
            const Bytes a = answer(static_cast<int>(requestTimes.size()));
            requestTimes.push_back(now);
            driver.insert(driver.end(), a.begin(), a.end());
        }
        return count;
    }
    void PurgeInput() override { driver.clear(); }
};

class FrameSourceTest : public ::testing::Test {
protected:
    FrameSource::Result Next() { return source.Next(frame, stop); }
    milliseconds SinceStart(Clock::time_point t) const {
        return std::chrono::duration_cast<milliseconds>(t - Clock::time_point{});
    }

    FakeLine line;
    FrameSource source{line, CaptureLimits{}, [this] { return line.now; },
                       [this](Clock::duration d) { line.now += d; }};
    DecodedFrame frame;
    std::atomic<bool> stop{false};
};

TEST_F(FrameSourceTest, ASilentRequestIsSentAgainAfterASecondOfQuiet) {
    line.answer = [](int n) { return n == 0 ? Bytes{} : Frame(7); };
    ASSERT_EQ(Next(), FrameSource::Result::Frame);
    EXPECT_EQ(frame.channel1, std::vector<std::int16_t>(128, 7));
    ASSERT_EQ(line.requestTimes.size(), 2u);
    const milliseconds retry = SinceStart(line.requestTimes[1]) - SinceStart(line.requestTimes[0]);
    EXPECT_GE(retry, milliseconds(1000));
    EXPECT_LT(retry, milliseconds(1100));
}

// The second copy is still in the driver's queue when the next request goes
// out: only emptying that queue keeps it from passing for the next frame.
TEST_F(FrameSourceTest, ASecondCopyOfAnAnswerIsNotTakenForTheNextFrame) {
    line.maxPerRead = Frame(0).size();
    line.answer = [](int n) {
        Bytes a = Frame(static_cast<std::int16_t>(n + 1));
        if (n == 0) {
            const Bytes again = a;
            a.insert(a.end(), again.begin(), again.end());
        }
        return a;
    };
    for (const std::int16_t expected : {1, 2}) {
        ASSERT_EQ(Next(), FrameSource::Result::Frame);
        EXPECT_EQ(frame.channel2.front(), expected);
    }
}

TEST_F(FrameSourceTest, ChatterIsNeverAFrameAndEndsAsNotABoard) {
    line.chatter = 4096;
    EXPECT_EQ(Next(), FrameSource::Result::NotABoard);
    // The cycle asked again once a largest frame of chatter had come.
    EXPECT_GE(line.requestTimes.size(), 2u);
    EXPECT_GT(source.BytesReceived(), 2 * AcquisitionCycle::kMaxBytesPerRequest);
}

TEST_F(FrameSourceTest, SilenceEndsAtTheTimeoutAndAGoneDeviceAtOnce) {
    EXPECT_EQ(Next(), FrameSource::Result::NoAnswer);
    EXPECT_GE(SinceStart(line.now), milliseconds(5000));
    EXPECT_LT(SinceStart(line.now), milliseconds(5020));
    // Asked again about every second until then.
    ASSERT_GE(line.requestTimes.size(), 5u);
    for (std::size_t i = 1; i < line.requestTimes.size(); ++i) {
        EXPECT_GE(line.requestTimes[i] - line.requestTimes[i - 1], milliseconds(1000)) << i;
        EXPECT_LT(line.requestTimes[i] - line.requestTimes[i - 1], milliseconds(1100)) << i;
    }
    line.gone = true;
    EXPECT_EQ(Next(), FrameSource::Result::PortError);
    stop = true;
    EXPECT_EQ(Next(), FrameSource::Result::Stopped);
}

}  // namespace
}  // namespace Varnel::Cli
