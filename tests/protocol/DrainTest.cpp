#include "protocol/Drain.h"

#include <chrono>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace Varnel {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A line that answers each read from a script of counts (0 and -1 mean no
// data), then with `after` for ever; each read costs `perRead` of fake time.
struct FakeLine {
    std::vector<int> script;
    int after = 0;
    milliseconds perRead{10};
    Clock::time_point now{};
    std::size_t reads = 0;
    std::vector<int> capacities;

    std::size_t Drain(const DrainLimits& limits = {}) {
        return DrainInput(
            [this](std::uint8_t*, int capacity) {
                capacities.push_back(capacity);
                const int got = reads < script.size() ? script[reads] : after;
                ++reads;
                now += perRead;
                return got > capacity ? capacity : got;
            },
            [this] { return now; }, limits);
    }
};

TEST(DrainInput, EndsAfterTenReadsInARowWithoutData) {
    struct Case {
        const char* name;
        std::vector<int> script;
        std::size_t bytes;
        std::size_t reads;
    };
    const Case cases[] = {
        {"silent line", {}, 0, 10},
        {"errors count as no data", {-1, -1, -1}, 0, 10},
        {"one burst", {128, 128, 40}, 296, 13},
        // Data after nine empty reads restarts the count.
        {"late data", {5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7}, 12, 21},
    };
    for (const Case& c : cases) {
        FakeLine line;
        line.script = c.script;
        EXPECT_EQ(line.Drain(), c.bytes) << c.name;
        EXPECT_EQ(line.reads, c.reads) << c.name;
        for (int capacity : line.capacities) EXPECT_EQ(capacity, 128) << c.name;
    }
}

TEST(DrainInput, ALineThatNeverFallsQuietStopsAtTheByteCap) {
    FakeLine line;
    line.after = 128;
    line.perRead = milliseconds(0);
    EXPECT_EQ(line.Drain(), 64u * 1024u);
    EXPECT_EQ(line.reads, 512u);

    // The last read asks only for what is left under the cap.
    FakeLine odd;
    odd.after = 128;
    odd.perRead = milliseconds(0);
    EXPECT_EQ(odd.Drain({10, 1000, milliseconds(2000)}), 1000u);
    EXPECT_EQ(odd.capacities.back(), 1000 - 7 * 128);
}

TEST(DrainInput, ALineThatTricklesStopsAtTheTimeCap) {
    // One byte every 10 ms never falls quiet and never reaches 64 KiB.
    FakeLine line;
    line.after = 1;
    line.perRead = milliseconds(10);
    EXPECT_EQ(line.Drain(), 200u);
    EXPECT_EQ(line.now - Clock::time_point{}, milliseconds(2000));
}

}  // namespace
}  // namespace Varnel
