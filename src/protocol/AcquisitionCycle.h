#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "protocol/FrameAssembler.h"
#include "serial/SerialLink.h"

namespace Varnel {

// What one tick of the cycle did, for the caller to pass on.
struct TickOutcome {
    bool frameReady = false;       // AcquisitionCycle::Frame() holds a frame decoded in this tick
    bool requestSent = false;      // a frame request went out in this tick, after any frame
    std::string noAnswer;          // the "No answer from" notice of this tick, without line end
    std::vector<std::string> log;  // lines for the user, each ending in "\n"
};

// The board sends samples only when asked: this cycle asks for one frame at a
// time and assembles the answer from whatever the line has delivered, one
// step per call of Tick. A tick never waits on the line: it takes only what
// the driver already holds, at most kMaxBytesPerTick bytes and for at most
// kMaxReadTimePerTick, so the caller's thread (a window's event loop, a
// command-line loop) always gets control back within a few milliseconds. A
// frame that takes many ticks to arrive is carried over from tick to tick.
//
// The caller owns the link and the clock; the cycle never opens, closes or
// configures the link. Not thread-safe: one caller thread.
class AcquisitionCycle {
public:
    using Clock = std::chrono::steady_clock;
    using NowFn = std::function<Clock::time_point()>;

    // A request is sent again after this many ticks in a row in which no byte arrived.
    static constexpr int kQuietTicksBeforeRetry = 10;
    // More than one whole largest frame without a frame in it: the line is not
    // answering our request (a chattering device, noise), so ask again.
    static constexpr std::size_t kMaxBytesPerRequest =
        FrameHeader::kSize + 4 * std::size_t{FrameHeader::kMaxPoints};
    // Bounds on the work of one tick. Reads do not wait, so the byte cap is
    // what normally ends a tick on a fast line; the time cap covers a slow
    // machine decoding a large frame.
    static constexpr std::size_t kMaxBytesPerTick = 2 * kMaxBytesPerRequest;
    static constexpr std::chrono::milliseconds kMaxReadTimePerTick{5};
    // How long after connecting a silent line makes the user look at the port.
    static constexpr std::chrono::milliseconds kNoAnswerNotice{3000};

    AcquisitionCycle(SerialLink& link, NowFn now);

    // One step: reads what has arrived while a frame is pending, decodes a
    // frame when it is complete, gives up on a request that the line does
    // not answer, and sends the next request when none is pending. Does
    // nothing while the link is closed or gone.
    TickOutcome Tick();

    // Sends a frame request now, throwing away everything received before it
    // (buffered here and still queued in the driver), so a late or doubled
    // answer to an earlier request can never pass for the answer to this one.
    // False when the link is not open (nothing changes then).
    bool Request();

    // Forgets the frame in flight: nothing pending, nothing buffered, the
    // next tick sends a fresh request.
    void Reset();
    // Reset for a newly opened link named `portName`; arms the one notice that
    // tells the user when no frame has come kNoAnswerNotice after this call.
    void StartConnection(const std::string& portName);

    const DecodedFrame& Frame() const { return m_frame; }
    bool FramePending() const { return m_pending; }
    int QuietTicks() const { return m_quietTicks; }
    std::size_t BufferedBytes() const { return m_buffer.Size(); }
    std::size_t BytesSinceRequest() const { return m_bytesSinceRequest; }
    std::uint64_t FramesDecoded() const { return m_framesDecoded; }  // since construction

private:
    void ReadWhatArrived(Clock::time_point start, TickOutcome& out);
    void NoticeSilence(Clock::time_point now, TickOutcome& out);

    SerialLink& m_link;
    NowFn m_now;

    FrameAssembler m_buffer;
    FrameAssembler::Status m_bufferStatus = FrameAssembler::Status::NeedHeader;
    DecodedFrame m_frame;  // reused so that decoding does not allocate
    bool m_pending = false;
    int m_quietTicks = 0;
    std::size_t m_bytesSinceRequest = 0;
    std::uint64_t m_framesDecoded = 0;

    std::string m_portName;
    Clock::time_point m_connectedAt{};
    bool m_noticeArmed = false;
    bool m_frameSinceConnect = false;

    std::array<std::uint8_t, 4096> m_chunk{};
};

}  // namespace Varnel
