/*
 * Runs whole sweeps without hardware or real waiting, on a faked serial line and clock. The
 * runner's commands pass through CycleCommands and the acquisition cycle to BoardLine, which
 * applies them to the board's model and queues frames as bytes. Advance lets those bytes arrive at
 * line speed, the cycle decodes them, and Run hands each frame back to the runner. Everything
 * shares the one clock in BoardLine, so nothing arrives until a test moves it on. The last test
 * skips all this and gives handmade frames straight to JudgeFrame.
 */
#include "response/SweepRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BoardModel.h"
#include "protocol/AcquisitionCycle.h"
#include "protocol/Commands.h"
#include "protocol/FrameEncoder.h"
#include "response/CycleCommands.h"
#include "response/ResponseSummary.h"

namespace Varnel {
namespace {

using Clock = AcquisitionCycle::Clock;
using std::chrono::milliseconds;
constexpr double kPi = 3.14159265358979323846;

// The simulated board behind a fake line on a fake clock: commands go to
// the board's model as they are written, a frame request is answered with a
// frame, and the bytes arrive at 115200 baud (11.52 bytes a millisecond).
struct BoardLine final : SerialLink {
    Sim::BoardModel board{5};
    // The only source of time: the cycle reads it through a lambda and the runner gets it as an
    // argument.
    Clock::time_point now{};
    std::deque<std::uint8_t> wire;  // sent by the board, not yet in the driver
    // Bytes that have arrived and wait to be read. PurgeInput empties only this queue; what is
    // still on the wire arrives later, as it would on a real line.
    std::deque<std::uint8_t> driver;
    Clock::time_point lastArrival{};
    std::vector<std::string> writes;
    // When false, frame requests go unanswered but other commands still reach the board, so a
    // restore can be checked.
    bool answers = true;
    // When true, reads and writes fail with -1, as opposed to a read of 0, which means that
    // nothing has arrived yet.
    bool gone = false;

    bool IsOpen() const override { return true; }
    bool DeviceGone() const override { return gone; }
    int ReadAvailable(std::uint8_t* buffer, int count) override {
        if (gone) return -1;
        const auto n = std::min(driver.size(), static_cast<std::size_t>(count));
        std::copy_n(driver.begin(), n, buffer);
        driver.erase(driver.begin(), driver.begin() + static_cast<std::ptrdiff_t>(n));
        return static_cast<int>(n);
    }
    int Write(const std::uint8_t* buffer, int count) override {
        if (gone) return -1;
        // One Write must carry one whole command, because the text is compared and applied as a
        // unit.
        const std::string command(buffer, buffer + count);
        writes.push_back(command);
        if (command == "%z\r") {
            // Reports success, so the cycle can notice the silence only by waiting in vain.
            if (!answers) return count;
            std::vector<std::uint8_t> frame;
            // Built at the moment of the request, so the frame shows the settings applied so far,
            // and later commands do not change it.
            board.BuildFrame(frame);
            wire.insert(wire.end(), frame.begin(), frame.end());
        } else {
            // Every other command must be one that the model accepts, or the test fails here and
            // names it.
            EXPECT_TRUE(board.Apply(command)) << command;
        }
        return count;
    }
    void PurgeInput() override { driver.clear(); }

    // Moves the clock on by `step` and the bytes that crossed the line in it.
    void Advance(milliseconds step) {
        now += step;
        // The fraction is dropped: a step of 2 ms gives 23.04, so 23 bytes. The line is thus
        // slightly slower than its baud rate and never faster.
        const auto bytes = static_cast<std::size_t>(11.52 * step.count());
        const std::size_t n = std::min(bytes, wire.size());
        driver.insert(driver.end(), wire.begin(), wire.begin() + static_cast<std::ptrdiff_t>(n));
        wire.erase(wire.begin(), wire.begin() + static_cast<std::ptrdiff_t>(n));
    }
    // Counts commands for the first generator only. Each point sets it once, so a change in the
    // count shows a point begun or a restore.
    int GeneratorWrites() const {
        return static_cast<int>(
            std::count_if(writes.begin(), writes.end(),
                          [](const std::string& w) { return w.rfind("%G0", 0) == 0; }));
    }
};

SweepRestore SomeRestore() {
    SweepRestore r;
    r.commands = {FormatScaleCommand(0, 3), FormatScaleCommand(1, 3), FormatSweepCommand(3),
                  FormatSyncCommand(0, 0, 50, 50, false)};
    // The tests read this back from the model as a square of 440 Hz and 0.8 V, so 80 stands for
    // 0.8 V.
    r.generator = FormatSigGenCommand(0, 6, 440.0, 80);  // a square the student had set
    return r;
}

// The window's way of running a sweep, on the fake clock: a 50 ms tick and
// 2 ms polls, each decoded frame handed to the runner->
class SweepRunnerTest : public ::testing::Test {
protected:
    SweepRunnerTest() : cycle(line, [this] { return line.now; }), commands(cycle) {
        Make(SweepRequest{20, 20000, 10, 0, 100, 0});
    }

    void Make(const SweepRequest& r) {
        // Only builds the runner. A test that wants another request must call this before Start.
        runner = std::make_unique<SweepRunner>(commands, r, SomeRestore());
    }

    // Runs until `until` says stop or the sweep is no longer running, at most `limit`.
    void Run(const std::function<bool()>& until, milliseconds limit = milliseconds(600000)) {
        // Ten minutes of simulated time by default. A sweep that hangs ends the loop here, and the
        // test's check of the state then fails.
        const Clock::time_point end = line.now + limit;
        while (line.now < end) {
            line.Advance(milliseconds(2));
            // True on every 25th step, since the steps are 2 ms long and 50 is a multiple of that.
            // Tick then takes the place of Poll.
            const bool tick =
                (line.now - Clock::time_point{}) % milliseconds(50) == milliseconds(0);
            const TickOutcome out = tick ? cycle.Tick() : cycle.Poll();
            // The frame goes in before OnTick, so one that arrives in this step counts before the
            // runner looks at the time.
            if (out.frameReady) runner->OnFrame(cycle.Frame(), line.now);
            runner->OnTick(line.now);
            // Checked after every step, so a test can stop at an exact number of points. An empty
            // function runs the sweep to its end.
            if (!runner->Running() || (until && until())) return;
        }
    }
    // Lets the cycle finish what it holds (the restore's pause and drain).
    void Settle() {
        // At most 4 seconds of simulated time. The runner is left out, as the cycle alone sends
        // what it still holds.
        for (int i = 0; i < 2000 && cycle.Settling(); ++i) {
            line.Advance(milliseconds(2));
            cycle.Poll();
        }
    }

    // The order of these members matters: each one uses those above it, so it is built after them
    // and destroyed before them.
    BoardLine line;
    AcquisitionCycle cycle;
    CycleCommands commands;
    std::unique_ptr<SweepRunner> runner;
};

TEST_F(SweepRunnerTest, AnRcLowPassSweptAgainstItsFormula) {
    const Sim::Circuit circuit{Sim::Circuit::Kind::RcLowPass, 1000.0, 1.0};
    line.board.SetCircuit(circuit);
    ASSERT_TRUE(runner->Start(line.now));
    Run({});
    ASSERT_EQ(runner->GetState(), SweepRunner::State::Finished) << runner->Message();
    ASSERT_EQ(runner->Points().size(), 31u);
    double worstDb = 0, worstDeg = 0;
    for (const ResponsePoint& p : runner->Points()) {
        ASSERT_TRUE(p.valid) << p.frequencyHz << ": " << p.reason;
        // The complex response gives both expected values: its magnitude the gain, its angle the
        // phase, turned from radians into degrees.
        const std::complex<double> h = circuit.Response(p.frequencyHz);
        worstDb = std::max(worstDb, std::fabs(p.gainDb - 20 * std::log10(std::abs(h))));
        worstDeg = std::max(worstDeg, std::fabs(p.phaseDeg - std::arg(h) * 180 / kPi));
        // Channel 1 sees the generator itself, so the requested 100 must measure as 1 V at every
        // frequency.
        EXPECT_NEAR(p.peakVolts[0], 1.0, 0.01) << p.frequencyHz;
    }
    EXPECT_LT(worstDb, 0.2);
    EXPECT_LT(worstDeg, 2.0);
    const ResponseSummary s = Summarize(runner->Points());
    ASSERT_TRUE(s.upperCornerHz);
    EXPECT_NEAR(*s.upperCornerHz, 1000.0, 20.0);
    // One generator command per point and the restore's, nothing in between.
    EXPECT_EQ(line.GeneratorWrites(), 32);
    std::printf("31 points in %.1f s at 115200 baud (simulated line), worst %.3f dB, %.2f deg\n",
                std::chrono::duration<double>(line.now - Clock::time_point{}).count(), worstDb,
                worstDeg);
    // This is time on the simulated clock, so it limits what a sweep would cost on the line and
    // not how long the test runs.
    EXPECT_LT(line.now - Clock::time_point{}, std::chrono::minutes(2));
}

TEST_F(SweepRunnerTest, EveryPointSaysNoSignalWhenNothingIsOnChannelTwo) {
    // Two decades at two points each, plus the end point, make the five points expected below. No
    // circuit is set, so channel 2 has no signal.
    Make(SweepRequest{100, 10000, 2, 0, 100, 0});
    ASSERT_TRUE(runner->Start(line.now));
    Run({});
    ASSERT_EQ(runner->GetState(), SweepRunner::State::Finished) << runner->Message();
    ASSERT_EQ(runner->Points().size(), 5u);
    for (const ResponsePoint& p : runner->Points()) {
        EXPECT_FALSE(p.valid);
        EXPECT_EQ(p.reason, "no signal on channel 2") << p.frequencyHz;
        // The logarithm of a zero amplitude would be infinite; even an invalid point must carry a
        // finite gain.
        EXPECT_TRUE(std::isfinite(p.gainDb));
    }
    // It looked on the most sensitive range before saying so.
    EXPECT_NE(std::find(line.writes.begin(), line.writes.end(), "%Y7\r"), line.writes.end());
}

TEST_F(SweepRunnerTest, ChannelTwoAsReferenceTurnsGainAndPhaseOver) {
    line.board.SetCircuit({Sim::Circuit::Kind::RcHighPass, 1000.0, 1.0});
    // A plan needs at least two points, so the second sits 0.1 Hz above the one of interest.
    Make(SweepRequest{1000, 1000.1, 1, 2, 100, 1});
    ASSERT_TRUE(runner->Start(line.now));
    Run({});
    ASSERT_EQ(runner->Points().size(), 2u);
    // At its corner the high-pass gives -3.01 dB and +45 degrees. With channel 2 as reference the
    // ratio is inverted, so both signs flip.
    EXPECT_NEAR(runner->Points()[0].gainDb, 3.0103, 0.05);
    EXPECT_NEAR(runner->Points()[0].phaseDeg, -45.0, 1.0);
}

TEST_F(SweepRunnerTest, CancelKeepsThePointsAndRestoresTheBoard) {
    line.board.SetCircuit({Sim::Circuit::Kind::RcLowPass, 1000.0, 1.0});
    ASSERT_TRUE(runner->Start(line.now));
    Run([&] { return runner->Points().size() == 3; });
    runner->Cancel();
    EXPECT_EQ(runner->GetState(), SweepRunner::State::Cancelled);
    EXPECT_EQ(runner->Message(), "Cancelled: 3 of 31 points kept");
    // Cancel only hands the restore to the cycle. The model can be checked once the cycle has sent
    // it.
    Settle();
    EXPECT_EQ(runner->Points().size(), 3u);
    EXPECT_EQ(line.board.Generator(0).wave, Sim::Waveform::Square);
    EXPECT_DOUBLE_EQ(line.board.Generator(0).frequencyHz, 440.0);
    EXPECT_DOUBLE_EQ(line.board.Generator(0).amplitudeV, 0.8);
    EXPECT_EQ(line.board.Sweep(), 3);
    EXPECT_EQ(line.board.Range(1), 3);
    // Frames that still come start no further point.
    const int generatorWrites = line.GeneratorWrites();
    int frames = 0;
    for (int i = 0; i < 2000; ++i) {
        line.Advance(milliseconds(2));
        if (cycle.Poll().frameReady) {
            ++frames;
            EXPECT_FALSE(runner->OnFrame(cycle.Frame(), line.now));
        }
        if (i % 25 == 0) cycle.Tick();
    }
    // Without at least one frame the loop above would have proved nothing.
    EXPECT_GT(frames, 0);
    EXPECT_EQ(runner->Points().size(), 3u);
    EXPECT_EQ(line.GeneratorWrites(), generatorWrites);
}

TEST_F(SweepRunnerTest, ABoardThatStopsAnsweringStopsTheSweepAndKeepsThePoints) {
    line.board.SetCircuit({Sim::Circuit::Kind::RcLowPass, 1000.0, 1.0});
    ASSERT_TRUE(runner->Start(line.now));
    Run([&] { return runner->Points().size() == 4; });
    line.answers = false;
    // Nothing stops this run from outside: the runner has to give up by itself as the clock moves
    // on.
    Run({});
    EXPECT_EQ(runner->GetState(), SweepRunner::State::Stopped);
    // The point that was being measured when the board fell silent is not kept.
    EXPECT_EQ(runner->Points().size(), 4u);
    EXPECT_NE(runner->Message().find("stopped answering"), std::string::npos) << runner->Message();
    EXPECT_NE(runner->Message().find("4 of 31 points kept"), std::string::npos);
    // The restore went out on the live line.
    Settle();
    EXPECT_EQ(line.board.Generator(0).wave, Sim::Waveform::Square);
}

TEST_F(SweepRunnerTest, ALostLineRestoresTheBoardWhenItIsBack) {
    line.board.SetCircuit({Sim::Circuit::Kind::RcLowPass, 1000.0, 1.0});
    ASSERT_TRUE(runner->Start(line.now));
    Run([&] { return runner->Points().size() == 2; });
    // The line must be dead before the runner hears of it, so that the restore has to wait.
    line.gone = true;
    runner->OnLineLost("Lost COM200");
    EXPECT_EQ(runner->GetState(), SweepRunner::State::Stopped);
    EXPECT_EQ(runner->Message(), "Lost COM200: 2 of 31 points kept");
    EXPECT_TRUE(runner->RestorePending());
    // Back again, as a reconnect finds it: a fresh connection.
    line.gone = false;
    // The cycle needs its new connection before OnLineBack, which sends the waiting restore
    // through it.
    cycle.StartConnection("COM200");
    runner->OnLineBack();
    // No longer pending once the cycle has it, although the board gets it only during Settle.
    EXPECT_FALSE(runner->RestorePending());
    Settle();
    EXPECT_EQ(line.board.Generator(0).wave, Sim::Waveform::Square);
    // The return of the line restores the board but does not resume the sweep.
    EXPECT_EQ(runner->Points().size(), 2u);
}

TEST_F(SweepRunnerTest, ARefusedSweepSendsNothing) {
    Make(SweepRequest{5000, 100, 10, 0, 100, 0});
    EXPECT_FALSE(runner->Start(line.now));
    EXPECT_NE(runner->Message().find("must start below"), std::string::npos);
    EXPECT_TRUE(line.writes.empty());
    // The request is judged in Start and not when the runner is made. A refusal leaves the state
    // Idle, since nothing ran that could have stopped.
    EXPECT_EQ(runner->GetState(), SweepRunner::State::Idle);
}

// Frames made by hand, for the verdicts the simulated board cannot show.
DecodedFrame Tone(double hz, double peakCounts1, double peakCounts2, int range1, int range2,
                  std::uint32_t points, std::uint32_t intervalUs) {
    DecodedFrame f;
    f.header = MakeFrameHeader(points, intervalUs);
    f.header.SetRange1(static_cast<std::uint32_t>(range1));
    f.header.SetRange2(static_cast<std::uint32_t>(range2));
    const std::uint32_t uv[8] = {11718, 9765, 7812, 5859, 3906, 1953, 976, 488};
    // The range is the index here, so it must lie between 0 and 7.
    f.header.SetUvPerCnt1(uv[range1]);
    f.header.SetUvPerCnt2(uv[range2]);
    for (std::uint32_t k = 0; k < points; ++k) {
        const double w = 2 * kPi * hz * k * intervalUs * 1e-6;
        auto clip = [](double v) {
            // Limits the samples to 12 bits, signed. A peak of 4000 counts is flattened at 2047
            // and -2048, which is how the rows with clipping get their frames.
            return static_cast<std::int16_t>(std::clamp<long>(std::lround(v), -2048, 2047));
        };
        f.channel1.push_back(clip(peakCounts1 * std::sin(w)));
        // Channel 2 lags by 0.5 radians, so every valid row must measure a phase of about -28.6
        // degrees.
        f.channel2.push_back(clip(peakCounts2 * std::sin(w - 0.5)));
    }
    return f;
}

TEST(JudgeFrame, RetakesOrSaysWhy) {
    struct Case {
        const char* name;
        double hz;
        DecodedFrame frame;
        int sweep;
        bool mayRetake;
        bool retake;
        int wantSweep;
        std::array<int, 2> wantRange;
        const char* reason;  // nullptr: valid
    };
    // Some rows worked out: 100 counts at range 5 are about 0.2 V, which fits range 7, so that is
    // asked for. At 100 Hz, 2048 samples of 5 us last 10.24 ms, hardly more than one period, so a
    // slower sweep is wanted. At 10 Hz, 4096 samples of 10 us hold 0.41 of a period, and as sweep
    // 5 is the slowest, the point is declared invalid.
    const Case cases[] = {
        {"fits", 1000, Tone(1000, 1000, 700, 5, 5, 2048, 5), 3, true, false, 3, {5, 5}, nullptr},
        {"clipped output",
         1000,
         Tone(1000, 1000, 4000, 5, 5, 2048, 5),
         3,
         true,
         true,
         3,
         {5, 2},
         ""},
        {"clipped at the largest range",
         1000,
         Tone(1000, 1000, 4000, 5, 0, 2048, 5),
         3,
         true,
         false,
         3,
         {5, 0},
         "channel 2 clipped"},
        {"small output", 1000, Tone(1000, 1000, 100, 5, 5, 2048, 5), 3, true, true, 3, {5, 7}, ""},
        {"small on the smallest range",
         1000,
         Tone(1000, 1000, 100, 5, 7, 2048, 5),
         3,
         true,
         false,
         3,
         {5, 7},
         nullptr},
        {"no input",
         1000,
         Tone(1000, 2, 700, 7, 5, 2048, 5),
         3,
         true,
         false,
         3,
         {7, 5},
         "no signal on channel 1"},
        {"too few periods", 100, Tone(100, 1000, 700, 5, 5, 2048, 5), 3, true, true, 4, {5, 5}, ""},
        {"too few samples",
         30000,
         Tone(30000, 1000, 700, 5, 5, 512, 5),
         2,
         true,
         true,
         1,
         {5, 5},
         ""},
        {"judged as it is",
         1000,
         Tone(1000, 1000, 100, 5, 5, 2048, 5),
         3,
         false,
         false,
         3,
         {5, 5},
         nullptr},
        {"less than a period",
         10,
         Tone(10, 1000, 700, 5, 5, 4096, 10),
         5,
         true,
         false,
         5,
         {5, 5},
         "fewer than one period in the frame"},
    };
    for (const Case& c : cases) {
        // With mayRetake false the same weak frame that was refused above must be accepted as it
        // stands.
        const FrameJudgement j = JudgeFrame(c.frame, c.hz, c.sweep, 0, c.mayRetake);
        EXPECT_EQ(j.retake, c.retake) << c.name;
        // Checked on every row: a frame that is kept must leave the sweep and the ranges as they
        // were.
        EXPECT_EQ(j.sweep, c.wantSweep) << c.name;
        EXPECT_EQ(j.range, c.wantRange) << c.name;
        // A retake gives no final point, so the empty reasons in those rows are never compared.
        if (c.retake) continue;
        if (c.reason) {
            EXPECT_FALSE(j.point.valid) << c.name;
            EXPECT_EQ(j.point.reason, c.reason) << c.name;
        } else {
            EXPECT_TRUE(j.point.valid) << c.name << ": " << j.point.reason;
            EXPECT_NEAR(j.point.phaseDeg, -0.5 * 180 / kPi, 0.5) << c.name;
        }
    }
}

}  // namespace
}  // namespace Varnel
