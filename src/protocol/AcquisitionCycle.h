#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "protocol/Drain.h"
#include "protocol/FrameAssembler.h"
#include "serial/SerialLink.h"

namespace Varnel {

// What one step of the cycle did, for the caller to pass on.
struct TickOutcome {
    bool frameReady = false;        // AcquisitionCycle::Frame() holds a frame decoded in this step
    bool requestSent = false;       // a frame request went out in this step, after any frame
    std::string noAnswer;           // the "No answer from" notice of this step, without line end
    std::vector<std::string> sent;  // held-back commands written in this step, in order
    // Set when a generator's pause and drain ended in this step: the bytes
    // thrown away.
    std::optional<std::size_t> drained;
    std::vector<std::string> log;  // lines for the user, each ending in "\n"
};

// How the cycle paces its requests and when it asks again. The defaults are
// the window's. A caller with no screen to feed (varnel-cli) asks on a faster
// beat and counts more quiet ticks, so that frames come as fast as the line
// gives them while a retry still waits about as long.
struct CycleLimits {
    // The caller's steady timer; also the shortest time between two requests.
    std::chrono::milliseconds tickPeriod{50};
    // A request is sent again after this many ticks in a row in which no byte arrived.
    int quietTicksBeforeRetry = 10;
    // More than one whole largest frame without a frame in it: the line is not
    // answering our request (a chattering device, noise), so ask again.
    std::size_t maxBytesPerRequest = FrameHeader::kSize + 4 * std::size_t{FrameHeader::kMaxPoints};
};

// The board sends samples only when asked: this cycle asks for one frame at a
// time and assembles the answer from whatever the line has delivered, one
// step per call. A step never waits on the line: it takes only what the
// driver already holds, at most kMaxBytesPerTick bytes and for at most
// kMaxReadTimePerTick, so the caller's thread (a window's event loop, a
// command-line loop) always gets control back within a few milliseconds. A
// frame that takes many steps to arrive is carried over from step to step.
//
// Two kinds of step: Tick, the caller's steady timer (every kTickPeriod), which
// counts the quiet ticks that make a request be sent again; and Poll, extra
// steps that the caller runs when NextStepIn says, so that a frame is taken
// as soon as it is in and the next request goes out at once instead of on
// the next tick. Requests are never closer than kTickPeriod (one frame per
// tick, the most the screen is asked to show), so a fast line does not turn
// into a busy window.
//
// Every byte written to the board goes through the cycle, which keeps them in
// order around a generator command: after one, the board gets nothing for
// kGeneratorPause, then the line is drained until it falls quiet, and only
// then do the commands sent meanwhile go out, in order, followed by a fresh
// frame request. All of it happens in steps, so the caller never waits.
//
// The caller owns the link and the clock; the cycle never opens, closes or
// configures the link. Not thread-safe: one caller thread.
class AcquisitionCycle {
public:
    using Clock = std::chrono::steady_clock;
    using NowFn = std::function<Clock::time_point()>;

    // The window's limits (CycleLimits' defaults).
    static constexpr std::chrono::milliseconds kTickPeriod = CycleLimits{}.tickPeriod;
    static constexpr int kQuietTicksBeforeRetry = CycleLimits{}.quietTicksBeforeRetry;
    static constexpr std::size_t kMaxBytesPerRequest = CycleLimits{}.maxBytesPerRequest;
    // How soon to look at the line again while bytes are expected.
    static constexpr std::chrono::milliseconds kPollInterval{2};
    // Bounds on the work of one step. Reads do not wait, so the byte cap is
    // what normally ends a step on a fast line; the time cap covers a slow
    // machine decoding a large frame.
    static constexpr std::size_t kMaxBytesPerTick = 2 * kMaxBytesPerRequest;
    static constexpr std::chrono::milliseconds kMaxReadTimePerTick{5};
    // How long after connecting a silent line makes the user look at the port.
    static constexpr std::chrono::milliseconds kNoAnswerNotice{3000};

    AcquisitionCycle(SerialLink& link, NowFn now, DrainLimits drainLimits = {},
                     CycleLimits limits = {});

    // One step: carries a generator's pause and drain on (and then writes what
    // was held back), reads what has arrived while a frame is pending, decodes
    // a frame when it is complete, gives up on a request that the line does
    // not answer, and sends the next request when none is pending and the
    // last one is kTickPeriod old. With `hold` set only the generator's part
    // runs: no reads, no requests, no counting. Does nothing while the link is
    // closed or gone.
    TickOutcome Tick(bool hold = false);
    TickOutcome Poll(bool hold = false);
    // How long until a Poll is worth running; empty when only ticks are
    // needed (link closed, or held with no generator command in progress).
    std::optional<Clock::duration> NextStepIn(bool hold = false) const;

    // Writes a command to the board now, or holds it back (in order) while a
    // generator command's pause and drain run. True when written now (or
    // tried: a closed link writes nothing); held-back commands come back in
    // TickOutcome::sent when they go out.
    bool Send(const std::string& command);
    // The same for a generator command, which starts the pause and drain once
    // it is written.
    bool SendGenerator(const std::string& command);
    // A generator command's pause or drain is running (or one is held back).
    bool Settling() const { return m_settle != Settle::None; }

    // Sends a frame request now, throwing away everything received before it
    // (buffered here and still queued in the driver), so a late or doubled
    // answer to an earlier request can never pass for the answer to this one.
    // False when the link is not open or a generator command is settling (the
    // settle ends with a fresh request); nothing changes then.
    bool Request();

    // Forgets the frame in flight: nothing pending, nothing buffered, the
    // next tick sends a fresh request (in manual mode: none until Request).
    void Reset();
    // Manual requests: after a frame, no request goes out until Request()
    // is called, so that commands sent in between reach the board before it
    // is asked again and no answer to an earlier request can be in flight
    // (a search that must see the effect of each step, a single shot). A
    // request that goes unanswered is still sent again as usual.
    void SetManualRequests(bool manual);
    bool ManualRequests() const { return m_manualRequests; }
    // Reset for a newly opened link named `portName`: also drops a generator
    // command's settle and whatever was held back for the old link, and arms
    // the one notice that tells the user when no frame has come
    // kNoAnswerNotice after this call.
    void StartConnection(const std::string& portName);

    const DecodedFrame& Frame() const { return m_frame; }
    bool FramePending() const { return m_pending; }
    int QuietTicks() const { return m_quietTicks; }
    std::size_t BufferedBytes() const { return m_buffer.Size(); }
    std::size_t BytesSinceRequest() const { return m_bytesSinceRequest; }
    std::uint64_t FramesDecoded() const { return m_framesDecoded; }  // since construction
    // Every byte read, drained ones included, since construction.
    std::uint64_t BytesReceived() const { return m_bytesReceived; }

private:
    enum class Settle { None, Pause, Drain };
    struct Outgoing {
        std::string bytes;
        bool generator = false;
    };

    TickOutcome Step(bool tick, bool hold);
    std::size_t ReadWhatArrived(Clock::time_point start, TickOutcome& out);
    void NoticeSilence(Clock::time_point now, TickOutcome& out);
    bool Enqueue(Outgoing command);
    void Write(const Outgoing& command);
    void AdvanceSettle(Clock::time_point now, TickOutcome& out);
    bool SendRequest(Clock::time_point now);

    SerialLink& m_link;
    NowFn m_now;
    DrainLimits m_drainLimits;
    CycleLimits m_limits;

    FrameAssembler m_buffer;
    FrameAssembler::Status m_bufferStatus = FrameAssembler::Status::NeedHeader;
    DecodedFrame m_frame;  // reused so that decoding does not allocate
    bool m_pending = false;
    bool m_manualRequests = false;
    bool m_answerWanted = false;  // a request went out and its frame has not come
    int m_quietTicks = 0;
    std::size_t m_bytesSinceRequest = 0;
    std::size_t m_bytesSinceTick = 0;
    std::uint64_t m_framesDecoded = 0;
    std::uint64_t m_bytesReceived = 0;
    // The earliest time of the next request sent by a step; empty: at once.
    std::optional<Clock::time_point> m_nextRequestAt;

    Settle m_settle = Settle::None;
    Clock::time_point m_settleStart{};  // of the current phase
    Clock::time_point m_lastDrained{};  // the drain's last byte (or its start)
    std::size_t m_drainedBytes = 0;
    std::deque<Outgoing> m_heldBack;

    std::string m_portName;
    Clock::time_point m_connectedAt{};
    bool m_noticeArmed = false;
    bool m_frameSinceConnect = false;

    std::array<std::uint8_t, 4096> m_chunk{};
};

}  // namespace Varnel
