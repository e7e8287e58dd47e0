#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "protocol/FrameAssembler.h"
#include "response/SweepPlan.h"

namespace Varnel {

// One frequency of a sweep. Volts are at the board's input (the probe factor
// applies to none of them, as everywhere else); gain is channel 2 over
// channel 1 with channel 1 the reference (the other way round when channel 2
// is), phase the other channel's less the reference's, in (-180, 180].
struct ResponsePoint {
    double frequencyHz = 0.0;
    bool valid = false;
    std::string reason;  // why not valid, e.g. "no signal on channel 2"
    double gainDb = 0.0;
    double phaseDeg = 0.0;
    std::array<double, 2> peakVolts{0.0, 0.0};  // the fitted component on each channel
};

// What the runner asks of the acquisition it rides on. The window passes
// these to its AcquisitionCycle, varnel-cli to its own; both keep the pause
// and the drain after a generator command and answer with the next frame.
class SweepCommands {
public:
    virtual ~SweepCommands() = default;
    virtual void Send(const std::string& command) = 0;
    // A generator command: its pause and drain follow, then a fresh frame.
    virtual void SendGenerator(const std::string& command) = 0;
    // Throw away what is in flight and ask for a frame taken after what was sent.
    virtual void RequestFrame() = 0;
};

// How the board is to be left when the sweep ends, however it ends: the
// ordinary commands (scales, sweep, sync) and generator 1's command.
struct SweepRestore {
    std::vector<std::string> commands;
    std::string generator;
};

// The verdict on one frame at one frequency: either the ranges or the time
// base to use instead (re-measure), or the point.
struct FrameJudgement {
    bool retake = false;
    int sweep = 0;
    std::array<int, 2> range{0, 0};
    ResponsePoint point;
};

// Judges a frame taken at `hz` on time base `sweep` with the reference on
// channel `reference`. A frame is re-taken at another range when a channel is
// clipped or uses less than a quarter of its range while a more sensitive one
// would hold it, and at another time base when it holds fewer than two
// periods or fewer than eight samples in each; `mayRetake` false judges it
// as it is.
FrameJudgement JudgeFrame(const DecodedFrame& frame, double hz, int sweep, int reference,
                          bool mayRetake);

// A sweep as a state machine over the acquisition: the caller hands it every
// frame and a tick now and then, and it says through SweepCommands what the
// board is to be told. It never waits; nothing here touches a line or a clock.
//
// Per frequency: the time base for it (when it changes), generator 1 set to
// a sine there (whose pause and drain the acquisition runs), then frames
// until the ranges and time base suit it (at most kMaxFramesPerPoint), then
// the point. Every point starts at the ranges the last one ended on, as the
// response of a circuit changes little from one point to the next.
class SweepRunner {
public:
    using Clock = std::chrono::steady_clock;

    enum class State { Idle, Running, Finished, Cancelled, Stopped };

    // No frame for this long after the last command or frame: the board has
    // stopped answering (a generator command's pause and drain take at most
    // about 3 s, the largest frame at 115200 baud about 1.4 s).
    static constexpr std::chrono::seconds kNoFrameTimeout{10};
    static constexpr int kMaxFramesPerPoint = 6;

    SweepRunner(SweepCommands& commands, SweepRequest request, SweepRestore restore);

    // Refused (false, with Message() saying why) when the request is; then
    // nothing is sent.
    bool Start(Clock::time_point now);
    // A frame decoded by the acquisition; true when it completed a point.
    bool OnFrame(const DecodedFrame& frame, Clock::time_point now);
    // Runs the timeout; call it from the caller's timer.
    void OnTick(Clock::time_point now);
    // The line is gone: the sweep stops, keeps its points, and restores the
    // board once OnLineBack says the line is there again.
    void OnLineLost(const std::string& why);
    void OnLineBack();
    // The user's stop: the points so far stay, the board is restored now.
    void Cancel();

    State GetState() const { return m_state; }
    bool Running() const { return m_state == State::Running; }
    // Why the sweep was refused or stopped, or how it ended.
    const std::string& Message() const { return m_message; }
    const std::vector<double>& Frequencies() const { return m_plan.frequenciesHz; }
    const std::vector<ResponsePoint>& Points() const { return m_points; }
    const SweepRequest& Request() const { return m_request; }
    // Time left, from the points measured so far; empty before the first.
    std::optional<Clock::duration> TimeLeft(Clock::time_point now) const;
    bool RestorePending() const { return m_restorePending; }

private:
    void BeginPoint(Clock::time_point now);
    void Restore();
    void Stop(State state, const std::string& message);
    void SendRanges(const std::array<int, 2>& range);

    SweepCommands& m_commands;
    SweepRequest m_request;
    SweepRestore m_restore;
    SweepPlan m_plan;
    std::vector<ResponsePoint> m_points;
    State m_state = State::Idle;
    std::string m_message;

    int m_sweep = -1;  // what the board was last told
    std::array<int, 2> m_range{-1, -1};
    int m_framesThisPoint = 0;
    Clock::time_point m_lastActivity{};
    Clock::time_point m_startedAt{};
    bool m_restorePending = false;
};

}  // namespace Varnel
