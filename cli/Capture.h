#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>

#include "protocol/AcquisitionCycle.h"

namespace Varnel::Cli {

// How long the capture waits on a board, measured from the last byte that
// arrived, never from the request: a 32768-point frame takes over 11 s at
// 115200 baud and must not count as silence while its bytes flow.
struct CaptureLimits {
    // No byte at all for this long: the board does not answer.
    std::chrono::milliseconds giveUpAfter{5000};
    // This many bytes since the last frame without a new one: whatever talks
    // on the line is not a Varnel board. Two of the largest frames, so the
    // cycle has asked again at least once.
    std::uint64_t maxBytesWithoutFrame = 2 * AcquisitionCycle::kMaxBytesPerRequest;
    // No screen to feed: requests on a 10 ms beat, and a request that brought
    // nothing for a second (100 quiet ticks) is sent again.
    CycleLimits cycle{std::chrono::milliseconds(10), 100};
};

// The app's acquisition cycle run to completion one frame at a time on an
// open, configured line: the same request (which empties the driver's queue,
// so a late or doubled answer never passes for the next frame), the same
// retry and the same chatter rule. Steps sleep at most 10 ms in between, so
// a stop flag set from a signal handler is seen within about 10 ms.
class FrameSource {
public:
    using Clock = AcquisitionCycle::Clock;
    using NowFn = AcquisitionCycle::NowFn;
    using WaitFn = std::function<void(Clock::duration)>;

    enum class Result {
        Frame,      // `out` holds the next frame
        Stopped,    // `stop` was set
        NoAnswer,   // nothing arrived for giveUpAfter
        NotABoard,  // maxBytesWithoutFrame arrived without a frame
        PortError,  // the device went away
    };

    // The clock and the wait between steps are the real ones unless a test
    // passes its own.
    FrameSource(SerialLink& line, CaptureLimits limits, NowFn now = Clock::now, WaitFn wait = {});

    // `idle` runs after every step, for progress reports.
    Result Next(DecodedFrame& out, const std::atomic<bool>& stop,
                const std::function<void()>& idle = {});

    std::uint64_t BytesReceived() const { return m_cycle.BytesReceived(); }
    // The cycle the frames come from, the one writer to the board while it
    // runs (a frequency sweep sends its commands through it).
    AcquisitionCycle& Cycle() { return m_cycle; }
    // Steps the cycle until a generator command's pause and drain are over
    // and what it held back is written, at most `limit`.
    void FinishSettling(std::chrono::milliseconds limit);

    // Writes a command through the cycle, the line's one writer.
    bool Send(const std::string& command) { return m_cycle.Send(command); }
    // From now on one frame per call: the next frame answers a request made
    // now, after whatever was sent before this call, and after it nothing is
    // asked until the next Restart.
    void Restart() {
        m_cycle.SetManualRequests(true);
        m_cycle.Reset();
        m_cycle.Request();
    }

private:
    SerialLink& m_line;
    CaptureLimits m_limits;
    NowFn m_now;
    WaitFn m_wait;
    AcquisitionCycle m_cycle;
    Clock::time_point m_nextTick{};
    std::uint64_t m_bytesAtLastFrame = 0;
};

}  // namespace Varnel::Cli
