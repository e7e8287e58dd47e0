#include "protocol/AcquisitionCycle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "BoardModel.h"
#include "analysis/Trigger.h"
#include "protocol/BoardSetup.h"
#include "scope/AutosetSession.h"
#include "scope/RunControl.h"
#include "sim/FrameBytes.h"

namespace Varnel {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Clock = AcquisitionCycle::Clock;
using std::chrono::milliseconds;

constexpr std::size_t kUnpaced = std::numeric_limits<std::size_t>::max();
// 11,520 bytes a second at 115200 baud: this much arrives in one 50 ms tick.
constexpr std::size_t kBytesPerTickAt115200 = 576;

// A frame as the simulated board builds it; its sequence number (from 1)
// tells answers apart.
Bytes BoardFrame(Sim::BoardModel& model) {
    Bytes frame;
    model.BuildFrame(frame);
    return frame;
}

// The line and the board behind it, with a fake clock. Each request the
// cycle writes is answered by `answer(n)` (n counts requests from 0); the
// answer travels at `bytesPerTick` and reaches the driver's queue one tick's
// worth at a time, when the test calls Arrive. `chatter` adds that many
// bytes of noise per tick, answer or not.
struct FakeLine final : SerialLink {
    std::function<Bytes(int)> answer = [](int) { return Bytes{}; };
    std::size_t bytesPerTick = kUnpaced;
    std::size_t chatter = 0;
    milliseconds perRead{0};
    std::size_t maxPerRead = kUnpaced;
    std::size_t chatterPerMs = 0;  // for runs in milliseconds (CycleAsTheWindowRunsIt)

    Clock::time_point now{};
    std::deque<std::uint8_t> onTheWire;
    std::deque<std::uint8_t> driver;
    std::vector<std::string> writes;
    std::vector<Clock::time_point> writeTimes;
    int requests = 0;
    int purges = 0;
    int reads = 0;
    std::size_t bytesRead = 0;
    bool open = true;
    bool gone = false;

    bool IsOpen() const override { return open; }
    bool DeviceGone() const override { return gone; }
    int ReadAvailable(std::uint8_t* buffer, int count) override {
        ++reads;
        now += perRead;
        if (gone) return -1;
        const auto n = std::min({driver.size(), static_cast<std::size_t>(count), maxPerRead});
        bytesRead += n;
        std::copy_n(driver.begin(), n, buffer);
        driver.erase(driver.begin(), driver.begin() + static_cast<std::ptrdiff_t>(n));
        return static_cast<int>(n);
    }
    int Write(const std::uint8_t* buffer, int count) override {
        writes.emplace_back(buffer, buffer + count);
        writeTimes.push_back(now);
        if (writes.back() == "%z\r") {
            const Bytes a = answer(requests++);
            onTheWire.insert(onTheWire.end(), a.begin(), a.end());
        }
        return count;
    }
    void PurgeInput() override {
        ++purges;
        driver.clear();
    }

    void Arrive() {
        const std::size_t n = std::min(bytesPerTick, onTheWire.size());
        driver.insert(driver.end(), onTheWire.begin(), onTheWire.begin() + n);
        onTheWire.erase(onTheWire.begin(), onTheWire.begin() + static_cast<std::ptrdiff_t>(n));
        for (std::size_t i = 0; i < chatter; ++i)
            driver.push_back(static_cast<std::uint8_t>(i * 7));
    }
};

// What a run of ticks produced.
struct TickLog {
    std::vector<std::uint32_t> frames;  // sequence numbers, in order
    std::vector<int> frameTicks;        // the tick (from 1) that decoded each
    std::vector<int> requestTicks;      // the tick of each request sent by Tick
    std::vector<std::string> log;
};

class AcquisitionCycleTest : public ::testing::Test {
protected:
    AcquisitionCycleTest() : cycle(line, [this] { return line.now; }) {
        model.SetForcedPoints(128);
    }

    // Answers every request with a fresh frame of `points` points.
    void AnswerWithFrames(int points) {
        model.SetForcedPoints(points);
        line.answer = [this](int) { return BoardFrame(model); };
    }

    TickLog Ticks(int count) {
        TickLog run;
        for (int i = 0; i < count; ++i) {
            ++tick;
            line.Arrive();
            const TickOutcome out = cycle.Tick();
            if (out.frameReady) {
                run.frames.push_back(Sim::Test::FrameBytes(FrameAsBytes()).Sequence());
                run.frameTicks.push_back(tick);
            }
            if (out.requestSent) run.requestTicks.push_back(tick);
            run.log.insert(run.log.end(), out.log.begin(), out.log.end());
            // The banner's text is the log line's, without its line end.
            if (!out.noAnswer.empty()) run.log.push_back("notice: " + out.noAnswer + "\n");
            line.now += milliseconds(50);
        }
        return run;
    }

    Bytes FrameAsBytes() const {
        const DecodedFrame& f = cycle.Frame();
        Bytes bytes(f.header.bytes.begin(), f.header.bytes.end());
        for (std::size_t i = 0; i < f.channel1.size(); ++i) {
            for (std::int16_t s : {f.channel1[i], f.channel2[i]}) {
                bytes.push_back(static_cast<std::uint8_t>(s & 0xFF));
                bytes.push_back(static_cast<std::uint8_t>((s >> 8) & 0xFF));
            }
        }
        return bytes;
    }

    FakeLine line;
    Sim::BoardModel model{1};
    AcquisitionCycle cycle;
    int tick = 0;
};

// How the cycle paces itself against lines that answer in different ways,
// from the first tick (which sends the first request) on.
TEST_F(AcquisitionCycleTest, RequestsAndFramesOverManyTicks) {
    struct Case {
        const char* name;
        int points;  // 0: the board never answers
        std::size_t bytesPerTick;
        int ticks;
        std::vector<int> frameTicks;
        std::vector<int> requestTicks;
    };
    const Case cases[] = {
        // The answer is in by the next tick: one frame and one request per tick.
        {"answered", 128, kUnpaced, 4, {2, 3, 4}, {1, 2, 3, 4}},
        // 16,512 bytes at 576 a tick: carried over 29 ticks, never retried.
        {"4096 points at 115200 baud", 4096, kBytesPerTickAt115200, 60, {30, 59}, {1, 30, 59}},
        // 131,200 bytes take 228 ticks: still no retry while bytes flow.
        {"32768 points at 115200 baud", 32768, kBytesPerTickAt115200, 230, {229}, {1, 229}},
        // Nothing ever comes: asked again after every 10 quiet ticks.
        {"silent", 0, kUnpaced, 31, {}, {1, 11, 21, 31}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        line = FakeLine{};
        tick = 0;
        cycle.Reset();
        if (c.points > 0) AnswerWithFrames(c.points);
        line.bytesPerTick = c.bytesPerTick;
        const TickLog run = Ticks(c.ticks);
        EXPECT_EQ(run.frameTicks, c.frameTicks);
        EXPECT_EQ(run.requestTicks, c.requestTicks);
        EXPECT_EQ(line.requests, static_cast<int>(c.requestTicks.size()));
    }
}

TEST_F(AcquisitionCycleTest, BadHeaderIsSkippedAndTheRequestRepeatedOnceTheLineFallsQuiet) {
    // The body of a frame behind a header whose point count is out of range.
    line.answer = [this](int n) {
        Bytes frame = BoardFrame(model);
        if (n == 0) frame[4] = 127;  // Points = 127
        return frame;
    };
    line.bytesPerTick = 200;  // 640 bytes: four ticks on the line
    const TickLog run = Ticks(20);
    // Bytes arrive in ticks 2 to 5; quiet from tick 6, so tick 15 asks again
    // and the good answer arrives in 4 ticks more.
    EXPECT_EQ(run.requestTicks, (std::vector<int>{1, 15, 19}));
    EXPECT_EQ(run.frameTicks, (std::vector<int>{19}));
    EXPECT_EQ(run.frames, (std::vector<std::uint32_t>{2}));
}

TEST_F(AcquisitionCycleTest, AnAnswerThatStopsHalfwayIsRetriedTenQuietTicksAfterItsLastByte) {
    line.answer = [this](int n) {
        Bytes frame = BoardFrame(model);
        if (n == 0) frame.resize(frame.size() / 2);  // 320 bytes
        return frame;
    };
    line.bytesPerTick = 100;
    const TickLog run = Ticks(25);
    // Bytes in ticks 2 to 5, quiet ticks 6 to 15.
    EXPECT_EQ(run.requestTicks, (std::vector<int>{1, 15, 22}));
    EXPECT_EQ(run.frames, (std::vector<std::uint32_t>{2}));
}

TEST_F(AcquisitionCycleTest, ADeviceThatNeverFallsQuietIsAskedAgainAfterTheLargestFrame) {
    line.chatter = kBytesPerTickAt115200;
    const int ticksPerRequest =
        static_cast<int>(AcquisitionCycle::kMaxBytesPerRequest / kBytesPerTickAt115200) + 1;
    const TickLog run = Ticks(2 * ticksPerRequest + 1);
    EXPECT_TRUE(run.frames.empty());
    EXPECT_EQ(run.requestTicks,
              (std::vector<int>{1, 1 + ticksPerRequest, 1 + 2 * ticksPerRequest}));
}

TEST_F(AcquisitionCycleTest, ADoubledAnswerNeverPassesForTheAnswerToTheNextRequest) {
    line.answer = [this](int n) {
        Bytes frame = BoardFrame(model);
        if (n == 0) {
            const Bytes second = BoardFrame(model);
            frame.insert(frame.end(), second.begin(), second.end());
        }
        return frame;
    };
    // The driver hands over one frame's worth per read, so the second frame of
    // the pair is still queued there when the first one completes.
    line.maxPerRead = 640;
    const TickLog run = Ticks(3);
    // Frames 1 and 2 answered request 0; request 1 purged frame 2 from the
    // driver's queue, and its own answer is frame 3.
    EXPECT_EQ(run.frames, (std::vector<std::uint32_t>{1, 3}));
    EXPECT_EQ(line.purges, 3);
}

TEST_F(AcquisitionCycleTest, ARequestInTheMiddleOfAFrameDropsItsPartAndTakesTheNewAnswer) {
    AnswerWithFrames(4096);
    line.bytesPerTick = kBytesPerTickAt115200;
    Ticks(10);
    ASSERT_EQ(cycle.BufferedBytes(), 9 * kBytesPerTickAt115200);
    // A scale change asks again while the old frame's tail is still on the wire.
    ASSERT_TRUE(cycle.Request());
    EXPECT_EQ(cycle.BufferedBytes(), 0u);
    EXPECT_EQ(cycle.QuietTicks(), 0);
    EXPECT_TRUE(cycle.FramePending());
    // The tail (11,328 bytes) is hunted through, then the new answer decodes:
    // 27,840 bytes at 576 a tick end in the 49th tick.
    const TickLog run = Ticks(50);
    EXPECT_EQ(run.frames, (std::vector<std::uint32_t>{2}));
    EXPECT_EQ(run.frameTicks, (std::vector<int>{59}));
    EXPECT_EQ(line.writes, (std::vector<std::string>{"%z\r", "%z\r", "%z\r"}));
}

TEST_F(AcquisitionCycleTest, OneTickTakesAtMostItsByteAndTimeBudget) {
    struct Case {
        const char* name;
        milliseconds perRead;
        std::size_t bytesRead;
    };
    const Case cases[] = {
        {"fast machine: the byte cap ends the tick", milliseconds(0),
         AcquisitionCycle::kMaxBytesPerTick},
        {"slow machine: 5 ms end the tick", milliseconds(1), 5 * 4096},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        line = FakeLine{};
        line.perRead = c.perRead;
        ASSERT_TRUE(cycle.Request());
        line.driver.assign(4 * AcquisitionCycle::kMaxBytesPerTick, 0);
        cycle.Tick();
        EXPECT_EQ(line.bytesRead, c.bytesRead);
    }
}

TEST_F(AcquisitionCycleTest, NoAnswerNoticeOncePerConnectionWhenNoFrameCame) {
    const std::string text = "No answer from COM7: is the kit connected to this port?\n";
    const std::vector<std::string> notice = {text, "notice: " + text};
    struct Case {
        const char* name;
        int points;
        std::size_t bytesPerTick;
        std::size_t chatter;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {"silent", 0, kUnpaced, 0, notice},
        {"chatter", 0, kUnpaced, 100, notice},
        {"answered", 128, kUnpaced, 0, {}},
        // A 32768-point frame takes 11 s at 115200 baud, but its header is in.
        {"slow large frame", 32768, kBytesPerTickAt115200, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        line = FakeLine{};
        if (c.points > 0) AnswerWithFrames(c.points);
        line.bytesPerTick = c.bytesPerTick;
        line.chatter = c.chatter;
        cycle.StartConnection("COM7");
        // 59 ticks are 2.95 s: nothing yet; by 200 ticks (10 s) one line at most.
        EXPECT_TRUE(Ticks(59).log.empty());
        EXPECT_EQ(Ticks(141).log, c.log);
    }
    // A new connection arms it again.
    line = FakeLine{};
    cycle.StartConnection("COM7");
    EXPECT_EQ(Ticks(61).log, notice);
}

TEST_F(AcquisitionCycleTest, NothingHappensOnAClosedOrVanishedLine) {
    struct Case {
        const char* name;
        bool open;
        bool gone;
    };
    for (const Case& c : {Case{"closed", false, false}, Case{"gone", true, true}}) {
        SCOPED_TRACE(c.name);
        line = FakeLine{};
        cycle.Reset();
        line.open = c.open;
        line.gone = c.gone;
        const TickLog run = Ticks(30);
        EXPECT_TRUE(run.requestTicks.empty());
        EXPECT_TRUE(line.writes.empty());
        EXPECT_EQ(line.reads, 0);
    }
    line.open = false;
    EXPECT_FALSE(cycle.Request());
    EXPECT_FALSE(cycle.FramePending());
}

// The cycle driven as the window drives it, on the fake clock: a tick every
// 50 ms and a poll whenever NextStepIn asks for one, the line delivering
// `bytesPerMs` each millisecond. Returns the times (ms from the start) of the
// requests sent.
class CycleAsTheWindowRunsIt : public AcquisitionCycleTest {
protected:
    struct Run {
        std::vector<int> requests;
        std::vector<int> frames;
        std::vector<std::string> sent;  // held-back commands, as they went out
        std::vector<std::size_t> drained;
    };

    Run RunFor(int ms, double bytesPerMs, bool hold = false) {
        Run run;
        const Clock::time_point start = line.now;
        double due = 0;
        int nextPoll = 0;
        for (int t = 0; t < ms; ++t) {
            line.now = start + milliseconds(t);
            // Bytes travel only while there are any to send.
            due = line.onTheWire.empty() ? 0 : due + bytesPerMs;
            const auto n = std::min(static_cast<std::size_t>(due), line.onTheWire.size());
            due -= static_cast<double>(n);
            line.driver.insert(line.driver.end(), line.onTheWire.begin(),
                               line.onTheWire.begin() + static_cast<std::ptrdiff_t>(n));
            line.onTheWire.erase(line.onTheWire.begin(),
                                 line.onTheWire.begin() + static_cast<std::ptrdiff_t>(n));
            for (std::size_t i = 0; i < line.chatterPerMs; ++i) line.driver.push_back(0x55);

            const bool tick = t % 50 == 0;
            if (!tick && t < nextPoll) continue;
            const TickOutcome out = tick ? cycle.Tick(hold) : cycle.Poll(hold);
            if (out.requestSent) run.requests.push_back(t);
            if (out.frameReady) run.frames.push_back(t);
            run.sent.insert(run.sent.end(), out.sent.begin(), out.sent.end());
            if (out.drained) run.drained.push_back(*out.drained);
            const auto in = cycle.NextStepIn(hold);
            nextPoll = in ? t + static_cast<int>(std::chrono::ceil<milliseconds>(*in).count())
                          : std::numeric_limits<int>::max();
        }
        return run;
    }
};

// A frame is taken as soon as it is in and the next request follows at once,
// but never sooner than a tick after the one before: the link's whole rate
// when it is slower than the ticks, one frame a tick when it is faster.
TEST_F(CycleAsTheWindowRunsIt, RequestsFollowEachFrameAtOnceButNeverFasterThanTheTicks) {
    struct Case {
        const char* name;
        int points;
        double bytesPerMs;
        int shortest;  // ms between two requests
        int longest;
    };
    const Case cases[] = {
        // 640 bytes take 55.6 ms at 115200 baud: the request follows within
        // a poll, not on the tick after.
        {"128 points at 115200 baud", 128, 11.52, 56, 58},
        // 4,128 bytes: 358.4 ms.
        {"1000 points at 115200 baud", 1000, 11.52, 359, 361},
        // The whole frame is there within a millisecond: one request a tick.
        {"4096 points, fast line", 4096, 1e9, 50, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        line = FakeLine{};
        cycle.Reset();
        AnswerWithFrames(c.points);
        const Run run = RunFor(3000, c.bytesPerMs);
        ASSERT_GE(run.requests.size(), 5u);
        // Every request but perhaps the last was answered by a frame.
        EXPECT_GE(run.frames.size() + 1, run.requests.size());
        EXPECT_LE(run.frames.size(), run.requests.size());
        for (std::size_t i = 1; i < run.requests.size(); ++i) {
            const int gap = run.requests[i] - run.requests[i - 1];
            EXPECT_GE(gap, c.shortest) << "request " << i;
            EXPECT_LE(gap, c.longest) << "request " << i;
        }
    }
}

// A late step does not push the beat back: requests stay on multiples of the
// tick however late the step that sent one.
TEST_F(CycleAsTheWindowRunsIt, ALateStepKeepsTheBeatOfTheRequests) {
    AnswerWithFrames(128);
    line.now = Clock::time_point{} + milliseconds(1000);
    ASSERT_TRUE(cycle.Tick().requestSent);  // at 1000 ms
    line.Arrive();
    line.now += milliseconds(53);  // the next step comes 3 ms late
    const TickOutcome late = cycle.Poll();
    ASSERT_TRUE(late.frameReady);
    ASSERT_TRUE(late.requestSent);
    line.Arrive();
    line.now += milliseconds(10);
    ASSERT_TRUE(cycle.Poll().frameReady);
    // Due at 1100 ms: 37 ms from now, not 50.
    EXPECT_EQ(cycle.NextStepIn(), std::optional<Clock::duration>(milliseconds(37)));
}

// After a generator command the board gets nothing for a second; then the
// line is drained until it falls quiet, and what the user did meanwhile goes
// out in order, before a fresh frame request. Held or not.
TEST_F(CycleAsTheWindowRunsIt, AGeneratorCommandPausesDrainsAndThenSendsWhatWasHeldBack) {
    for (const bool hold : {false, true}) {
        SCOPED_TRACE(hold ? "held" : "running");
        line = FakeLine{};
        cycle.StartConnection("COM7");
        AnswerWithFrames(4096);  // 16,512 bytes: a frame is in flight at the Set
        RunFor(100, 11.52);
        const std::size_t inFlight = line.onTheWire.size() + line.driver.size();
        line.writes.clear();
        line.writeTimes.clear();

        ASSERT_TRUE(cycle.SendGenerator("%G011000.000, 0.500\r"));
        EXPECT_TRUE(cycle.Settling());
        EXPECT_FALSE(cycle.Send("%S00  400   50\r"));
        EXPECT_FALSE(cycle.Request());
        EXPECT_FALSE(cycle.Send("%X3\r"));
        // The rest of the frame keeps coming at the link's speed during the
        // second's pause, and the drain takes what is left of it.
        const Run run = RunFor(3000, 11.52, hold);
        EXPECT_EQ(run.drained, (std::vector<std::size_t>{inFlight}));
        EXPECT_EQ(run.sent, (std::vector<std::string>{"%S00  400   50\r", "%X3\r"}));
        std::vector<std::string> expected = {"%G011000.000, 0.500\r", "%S00  400   50\r", "%X3\r"};
        if (!hold) expected.push_back("%z\r");
        ASSERT_GE(line.writes.size(), expected.size());
        EXPECT_EQ(std::vector<std::string>(line.writes.begin(),
                                           line.writes.begin() + std::ptrdiff_t(expected.size())),
                  expected);
        // Nothing at all for the pause and the drain's quiet time after the
        // frame's last byte.
        EXPECT_GE(line.writeTimes[1] - line.writeTimes[0],
                  kGeneratorPause + DrainLimits{}.quietTime);
        EXPECT_FALSE(cycle.Settling());
    }
}

// A board that never falls quiet cannot hold the commands back for ever: the
// drain ends at its time or byte cap, and they go out then.
TEST_F(CycleAsTheWindowRunsIt, ADrainOfALineThatNeverFallsQuietEndsAtItsCaps) {
    struct Case {
        const char* name;
        std::size_t chatterPerMs;
        milliseconds heldFor;  // from the generator command to the next write
        std::size_t drained;
    };
    const Case cases[] = {
        // 10 bytes a millisecond, all read: 3,001 ms of it.
        {"chatter: the time cap", 10, kGeneratorPause + DrainLimits{}.maxTime, 30010},
        // The pause alone queues more than the cap.
        {"flood: the byte cap", 100, kGeneratorPause, DrainLimits{}.maxBytes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        line = FakeLine{};
        line.chatterPerMs = c.chatterPerMs;
        cycle.StartConnection("COM7");
        ASSERT_TRUE(cycle.SendGenerator("%G1;   1.000, 1.500\r"));
        EXPECT_FALSE(cycle.Send("%H2\r"));
        const Run run = RunFor(3500, 0);
        EXPECT_EQ(run.drained, std::vector<std::size_t>{c.drained});
        EXPECT_EQ(run.sent, std::vector<std::string>{"%H2\r"});
        ASSERT_GE(line.writeTimes.size(), 2u);
        EXPECT_EQ(line.writeTimes[1] - line.writeTimes[0], c.heldFor);
    }
}

// A new connection forgets a settle that the old line was in, and what was
// held back for it.
TEST_F(CycleAsTheWindowRunsIt, ANewConnectionDropsTheSettleAndWhatWasHeldBack) {
    ASSERT_TRUE(cycle.SendGenerator("%G011000.000, 0.500\r"));
    EXPECT_FALSE(cycle.Send("%X3\r"));
    cycle.StartConnection("COM8");
    EXPECT_FALSE(cycle.Settling());
    EXPECT_TRUE(cycle.Send("%Y2\r"));
    const Run run = RunFor(2000, 0);
    EXPECT_TRUE(run.sent.empty());
    EXPECT_EQ(line.writes[0], "%G011000.000, 0.500\r");
    EXPECT_EQ(line.writes[1], "%Y2\r");
    EXPECT_EQ(std::count(line.writes.begin(), line.writes.end(), "%X3\r"), 0);
}

}  // namespace
}  // namespace Varnel

namespace Varnel {
namespace {

// Manual requests: after a frame the line stays quiet until asked, so the
// commands of a step reach the board before the frame that is to show them
// is requested; a request that brings nothing is still sent again.
TEST_F(AcquisitionCycleTest, ManualRequestsAskOnlyWhenToldAndStillRetry) {
    AnswerWithFrames(128);
    cycle.SetManualRequests(true);
    TickLog run = Ticks(5);
    EXPECT_TRUE(run.requestTicks.empty()) << "nothing asked yet";
    EXPECT_EQ(line.requests, 0);

    ASSERT_TRUE(cycle.Request());
    run = Ticks(20);
    EXPECT_EQ(run.frames, std::vector<std::uint32_t>{1});
    EXPECT_EQ(line.requests, 1) << "no request after the frame";

    ASSERT_TRUE(cycle.Send("%X5\r"));
    ASSERT_TRUE(cycle.Request());
    EXPECT_EQ(std::vector<std::string>(line.writes.end() - 2, line.writes.end()),
              (std::vector<std::string>{"%X5\r", "%z\r"}));
    run = Ticks(20);
    EXPECT_EQ(run.frames, std::vector<std::uint32_t>{2});

    // The board misses this one: asked again after the quiet ticks, once.
    line.answer = [this](int n) { return n == 2 ? Bytes{} : BoardFrame(model); };
    ASSERT_TRUE(cycle.Request());
    run = Ticks(30);
    EXPECT_EQ(line.requests, 4);
    EXPECT_EQ(run.frames.size(), 1u);

    cycle.SetManualRequests(false);
    run = Ticks(5);
    EXPECT_GE(run.requestTicks.size(), 3u) << "back on the beat";
}

}  // namespace
}  // namespace Varnel

namespace Varnel {
namespace {

// Single on the line as the window runs it: arming throws away the answer to
// a request made before, each frame in WAIT is asked for by itself, the shot
// is held, and Auto takes an untriggered frame once twice a frame's time has
// passed without a trigger.
TEST(SingleShotTest, ShowsTheFirstTriggeredFrameAskedForAfterArming) {
    struct Case {
        const char* name;
        RunControl::Mode mode;
        bool signalReachesTheLevel;
        std::optional<std::uint32_t> shown;  // the sequence number of the frame held
        int dropped;                         // frames thrown away before it (or in 40 ticks)
    };
    // Frames 1 and 2 go by in RUN; arming in the middle of frame 3.
    const Case cases[] = {
        {"NormalTriggered", RunControl::Mode::Normal, true, 4u, 1},
        // Never triggered: a frame every two ticks from arming to the end, each
        // asked for as the last is in.
        {"NormalNeverTriggered", RunControl::Mode::Normal, false, std::nullopt, 20},
        // Frames take 2 ticks (100 ms): from 200 ms after arming an
        // untriggered frame is taken.
        {"AutoNeverTriggered", RunControl::Mode::Auto, false, 5u, 2},
    };
    for (const Case& c : cases) {
        Sim::BoardModel board{1};
        board.SetForcedPoints(128);
        board.SetGenerator(0, {Sim::Waveform::Sine, 700.0, 1.0});
        ASSERT_TRUE(board.Apply(c.signalReachesTheLevel ? "%S00 1000   50\r" : "%S00 1000 2000\r"));
        FakeLine fake;
        fake.bytesPerTick = kBytesPerTickAt115200;  // a 640-byte frame takes two ticks
        fake.answer = [&](int) { return BoardFrame(board); };
        AcquisitionCycle run(fake, [&] { return fake.now; });
        RunControl control;
        control.SetMode(c.mode);
        const TriggerSettings trigger{0, 2000, c.signalReachesTheLevel ? 50 : 2000};

        std::optional<std::uint32_t> shown;
        int dropped = 0;
        int requestsAfterTheShot = -1;
        for (int t = 0; t < 45; ++t) {
            if (t == 5) {  // frame 3 is on its way
                ASSERT_TRUE(run.FramePending());
                control.ArmSingle(fake.now, run.FramePending(), milliseconds(100));
                run.SetManualRequests(true);
            }
            fake.Arrive();
            const TickOutcome out = run.Tick(!control.Acquiring());
            if (out.frameReady) {
                const DecodedFrame& f = run.Frame();
                const bool triggered =
                    DecideTrigger(f.channel1.data(), f.channel1.size(), trigger).triggered;
                const RunControl::Verdict v = control.OnFrame(triggered, fake.now);
                if (control.GetState() == RunControl::State::Single) {
                    shown = FrameHeader::ReadU32(&f.header.bytes[Sim::kSequenceOffset]);
                    EXPECT_EQ(v, RunControl::Verdict::Show);
                    requestsAfterTheShot = fake.requests;
                } else if (control.GetState() == RunControl::State::Wait) {
                    ++dropped;
                    run.Request();
                }
            }
            fake.now += milliseconds(50);
        }
        EXPECT_EQ(shown, c.shown) << c.name;
        EXPECT_EQ(dropped, c.dropped) << c.name;
        if (shown) {
            EXPECT_EQ(fake.requests, requestsAfterTheShot) << c.name << ": nothing asked once held";
            EXPECT_EQ(control.GetState(), RunControl::State::Single);
        } else {
            EXPECT_EQ(control.GetState(), RunControl::State::Wait);
        }
    }
}

TEST(RunControlTest, RunShowsByModeAndHoldStops) {
    RunControl control;
    const auto now = RunControl::Clock::time_point{};
    EXPECT_EQ(control.OnFrame(false, now), RunControl::Verdict::Show);  // Auto: every frame
    control.SetMode(RunControl::Mode::Normal);
    EXPECT_EQ(control.OnFrame(false, now), RunControl::Verdict::KeepLast);
    EXPECT_EQ(control.OnFrame(true, now), RunControl::Verdict::Show);
    control.SetHold(true);
    EXPECT_FALSE(control.Acquiring());
    EXPECT_STREQ(RunControl::StateText(control.GetState()), "STOP");
    control.ArmSingle(now, false, milliseconds(100));
    EXPECT_TRUE(control.Acquiring());
    EXPECT_STREQ(RunControl::StateText(control.GetState()), "WAIT");
    EXPECT_EQ(control.OnFrame(true, now), RunControl::Verdict::Show);
    EXPECT_STREQ(RunControl::StateText(control.GetState()), "SINGLE");
    EXPECT_FALSE(control.Acquiring());
    control.SetHold(false);
    EXPECT_STREQ(RunControl::StateText(control.GetState()), "RUN");
    EXPECT_STREQ(RunControl::ModeText(RunControl::Mode::Normal), "Normal");
}

}  // namespace
}  // namespace Varnel

namespace Varnel {
namespace {

// Autoset as the window runs it, on the line at 115200 baud: started while a
// frame of the old panel is on its way, that frame is let in and thrown away;
// every later frame answers a request made after its step's commands. A board
// that falls silent, or a control touched meanwhile, gets the panel from
// before; Undo gives it back after a Done.
TEST(AutosetSessionTest, RunsOverTheLineAndAlwaysLeavesTheBoardAsThePanelSays) {
    enum class Ending { Settles, BoardFallsSilent, UserCancels };
    for (const Ending ending : {Ending::Settles, Ending::BoardFallsSilent, Ending::UserCancels}) {
        Sim::BoardModel board{2};
        board.SetInput(0, Sim::InputSignal{Sim::Waveform::Sine, 1000, 1.0, 0});
        FakeLine fake;
        fake.bytesPerTick = kBytesPerTickAt115200;
        std::size_t applied = 0;
        // The board takes every command written so far.
        auto boardReads = [&] {
            for (; applied < fake.writes.size(); ++applied) {
                const std::string& w = fake.writes[applied];
                if (w == "%z\r") continue;
                EXPECT_TRUE(board.Apply(w)) << w;
            }
        };
        fake.answer = [&](int n) {
            boardReads();
            if (ending == Ending::BoardFallsSilent && n >= 2) return Bytes{};
            return BoardFrame(board);
        };
        AcquisitionCycle cycle(fake, [&] { return fake.now; });
        PanelState before = PanelState::StartUp();
        before.scale = {7, 7};
        for (const std::string& c : InitializationCommands(BoardSetupOf(before))) cycle.Send(c);

        AutosetSession session(std::chrono::seconds(6));
        PanelState panel = before;
        std::optional<AutosetSession::Action> last;
        std::vector<int> rangeSeen;  // channel 1's range in each frame the search took
        auto apply = [&](const AutosetSession::Action& a) {
            if (a.kind == AutosetSession::Action::Kind::None) return;
            panel = a.panel;
            for (const std::string& c : a.commands) cycle.Send(c);
            if (a.request) cycle.Request();
            if (a.kind != AutosetSession::Action::Kind::Measure) {
                last = a;
                cycle.SetManualRequests(false);
            }
        };
        for (int t = 0; t < 400 && !last; ++t) {
            if (t == 3) {  // the first frame of the old panel is on its way
                ASSERT_TRUE(cycle.FramePending());
                cycle.SetManualRequests(true);
                apply(session.Start(panel, cycle.FramePending(), fake.now));
            }
            if (t == 30 && ending == Ending::UserCancels) apply(session.Cancel());
            fake.Arrive();
            const TickOutcome out = cycle.Tick();
            if (out.frameReady && session.Running()) {
                rangeSeen.push_back(static_cast<int>(cycle.Frame().header.Range1()));
                apply(session.OnFrame(cycle.Frame(), fake.now));
            }
            if (session.Running()) apply(session.OnTick(fake.now));
            fake.now += milliseconds(50);
        }
        ASSERT_TRUE(last.has_value());
        // The board has been told exactly what the panel shows.
        boardReads();
        EXPECT_EQ(board.Range(0), panel.scale[0]);
        EXPECT_EQ(board.Sweep(), panel.sweep);
        EXPECT_EQ(board.Sync().level, panel.syncLevel);
        switch (ending) {
            case Ending::Settles:
                ASSERT_EQ(last->kind, AutosetSession::Action::Kind::Done);
                EXPECT_EQ(panel.scale[0], 6);
                EXPECT_EQ(panel.sweep, 2);
                EXPECT_EQ(last->message, AutosetSummary(panel));
                // The stale frame (old panel, range 7) was let in first; every
                // frame after it shows the range its step asked for.
                EXPECT_EQ(rangeSeen, (std::vector<int>{7, 0, 6}));
                EXPECT_EQ(session.FramesUsed(), 2);
                ASSERT_TRUE(session.CanUndo());
                apply(session.Undo(panel));
                EXPECT_EQ(panel, before);
                boardReads();
                EXPECT_EQ(board.Range(0), before.scale[0]);
                EXPECT_EQ(board.Sweep(), before.sweep);
                EXPECT_EQ(board.Sync().level, before.syncLevel);
                EXPECT_FALSE(session.CanUndo());
                break;
            case Ending::BoardFallsSilent:
                ASSERT_EQ(last->kind, AutosetSession::Action::Kind::Failed);
                EXPECT_EQ(last->message, kAutosetNoAnswerText);
                EXPECT_EQ(panel, before);
                EXPECT_FALSE(session.CanUndo());
                break;
            case Ending::UserCancels:
                ASSERT_EQ(last->kind, AutosetSession::Action::Kind::Failed);
                EXPECT_EQ(last->message, kAutosetCancelledText);
                EXPECT_EQ(panel, before);
                break;
        }
    }
}

}  // namespace
}  // namespace Varnel

namespace Varnel {
namespace {

// A held single shot is one whole frame as the board sent it, wherever in a
// frame's passage Single is pressed, once or twice, from RUN or from STOP: a
// square's edges all there, no sample from another frame.
TEST(SingleShotTest, HeldFrameIsOneWholeFrameOfTheBoardWhereverSingleIsPressed) {
    for (int armAt = 2; armAt < 62; armAt += 3) {
        for (const bool twice : {false, true}) {
            for (const bool fromStop : {false, true}) {
                Sim::BoardModel board{1};
                board.SetForcedPoints(4096);
                board.SetInput(0, Sim::InputSignal{Sim::Waveform::Square, 250, 2});
                ASSERT_TRUE(board.Apply("%X0\r"));
                ASSERT_TRUE(board.Apply("%S00 1000   50\r"));
                std::vector<Bytes> built;  // by sequence number - 1
                FakeLine fake;
                fake.bytesPerTick = kBytesPerTickAt115200;  // 4096 points: 29 ticks a frame
                fake.answer = [&](int) {
                    built.push_back(BoardFrame(board));
                    return built.back();
                };
                AcquisitionCycle run(fake, [&] { return fake.now; });
                RunControl control;
                if (fromStop) control.SetHold(true);
                std::optional<DecodedFrame> held;
                auto single = [&] {
                    const bool stale = run.FramePending();
                    control.ArmSingle(fake.now, stale, milliseconds(1400));
                    run.SetManualRequests(true);
                    if (!stale) run.Request();
                };
                for (int t = 0; t < 300 && !held; ++t) {
                    if (t == armAt) single();
                    if (twice && t == armAt + 17) single();
                    fake.Arrive();
                    const TickOutcome out = run.Tick(!control.Acquiring());
                    if (!out.frameReady) {
                        fake.now += milliseconds(50);
                        continue;
                    }
                    const DecodedFrame& f = run.Frame();
                    const bool triggered =
                        DecideTrigger(f.channel1.data(), f.channel1.size(), {0, 2000, 50})
                            .triggered;
                    const RunControl::State before = control.GetState();
                    const RunControl::Verdict v = control.OnFrame(triggered, fake.now);
                    if (before == RunControl::State::Wait &&
                        control.GetState() == RunControl::State::Single) {
                        run.SetManualRequests(false);
                        held = f;
                        EXPECT_EQ(v, RunControl::Verdict::Show);
                    } else if (v == RunControl::Verdict::Drop &&
                               control.GetState() == RunControl::State::Wait) {
                        run.Request();
                    }
                    fake.now += milliseconds(50);
                }
                const std::string name = "armed at tick " + std::to_string(armAt) +
                                         (twice ? ", twice" : "") + (fromStop ? ", from STOP" : "");
                ASSERT_TRUE(held.has_value()) << name;
                // The presses fall all over a frame's passage.
                ASSERT_GT(built.front().size(), 28 * kBytesPerTickAt115200);
                const std::uint32_t sequence =
                    FrameHeader::ReadU32(&held->header.bytes[Sim::kSequenceOffset]);
                ASSERT_GE(sequence, 1u) << name;
                ASSERT_LE(sequence, built.size()) << name;
                FrameAssembler assembler;
                const Bytes& sent = built[sequence - 1];
                ASSERT_EQ(assembler.Append(sent.data(), sent.size()),
                          FrameAssembler::Status::FrameReady);
                DecodedFrame expected;
                assembler.TakeFrame(expected);
                EXPECT_EQ(held->channel1, expected.channel1) << name;
                EXPECT_EQ(held->channel2, expected.channel2) << name;
            }
        }
    }
}

}  // namespace
}  // namespace Varnel
