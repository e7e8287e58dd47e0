// A recording played at the pace it was recorded, on a clock the test moves:
// each frame comes when the time between the frames' times has passed, a
// frame drawn too late is passed over, frames without a time come every 50 ms
// and "as fast as it draws" shows the next frame each time.
#include "capture/PlaybackPace.h"

#include <gtest/gtest.h>

#include <vector>

namespace Varnel {
namespace {

using std::chrono::milliseconds;
using Clock = PlaybackPace::Clock;

struct Tick {
    int atMs;           // when the window asks, from the start
    std::size_t shows;  // the frame it is to show
    bool last;          // the playing ends there
    int waitMs;         // until it asks again
};

struct Case {
    const char* name;
    std::vector<std::optional<std::int64_t>> times;  // each frame's, microseconds
    bool fast;
    std::vector<Tick> ticks;
};

TEST(PlaybackPaceTest, FramesComeAtTheirRecordedTimes) {
    const std::optional<std::int64_t> none;
    const std::vector<Case> cases = {
        // 12.40 s, 12.65 s, 13.15 s, 13.1505 s: waits of 250, 500 and 0.5 ms.
        {"at the recorded pace",
         {12400000, 12650000, 13150000, 13150500},
         false,
         {{0, 0, false, 250},
          {249, 0, false, 1},
          {250, 1, false, 500},
          {750, 2, false, 1},
          {751, 3, true, 0}}},
        // The window came late: the frame it missed is passed over and the
        // pace kept from where the frames were due, not from the late tick.
        {"late ticks pass frames over",
         {0, 100000, 200000, 300000, 400000},
         false,
         {{0, 0, false, 100}, {230, 2, false, 70}, {300, 3, false, 100}, {400, 4, true, 0}}},
        {"no times: a frame every 50 ms",
         {none, none, none},
         false,
         {{0, 0, false, 50}, {50, 1, false, 50}, {100, 2, true, 0}}},
        {"times that go back, or a gap of minutes",
         {5000000, 1000000, 601000000},
         false,
         {{0, 0, false, 50}, {50, 1, false, 2000}, {2050, 2, true, 0}}},
        {"as fast as it draws",
         {0, 1000000, 2000000},
         true,
         {{0, 1, false, 1}, {3, 2, true, 1}, {4, 2, true, 0}}},
        {"one frame", {0}, false, {{0, 0, true, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Clock::time_point start{std::chrono::hours(7)};
        PlaybackPace pace;
        pace.SetAsFastAsItDraws(c.fast);
        pace.Start(0, start);
        const PlaybackPace::TimeOf timeOf = [&c](std::size_t f) {
            return f < c.times.size() ? c.times[f] : std::nullopt;
        };
        for (const Tick& t : c.ticks) {
            SCOPED_TRACE(t.atMs);
            const PlaybackPace::Step step =
                pace.Next(start + milliseconds(t.atMs), c.times.size(), timeOf);
            EXPECT_EQ(step.frame, t.shows);
            EXPECT_EQ(step.last, t.last);
            EXPECT_EQ(step.wait.count(), t.waitMs);
        }
    }
}

// Played from the middle, and on while frames are still being found: the
// frames there are now are the end for now, and those found later play on
// at the pace, from when the last one was due.
TEST(PlaybackPaceTest, PlaysFromAnyFrameAndOnAsFramesAreFound) {
    const Clock::time_point start{};
    PlaybackPace pace;
    const PlaybackPace::TimeOf timeOf = [](std::size_t f) {
        return std::optional<std::int64_t>(std::int64_t(f) * 200000);
    };
    pace.Start(5, start);
    EXPECT_EQ(pace.Next(start, 7, timeOf).wait.count(), 200);
    PlaybackPace::Step step = pace.Next(start + milliseconds(200), 7, timeOf);
    EXPECT_EQ(step.frame, 6u);
    EXPECT_TRUE(step.last);
    step = pace.Next(start + milliseconds(300), 9, timeOf);
    EXPECT_EQ(step.frame, 6u);
    EXPECT_FALSE(step.last);
    EXPECT_EQ(step.wait.count(), 100);
    step = pace.Next(start + milliseconds(400), 9, timeOf);
    EXPECT_EQ(step.frame, 7u);
    EXPECT_EQ(step.wait.count(), 200);
}

}  // namespace
}  // namespace Varnel
