/*
 * Turns the acquisition cycle into blocking calls: Next steps it until a frame is ready or a limit
 * is passed, sleeping between steps. The time of the next tick and the byte count at the last
 * frame outlive the call, so the beat and the byte allowance carry on into the following one.
 * FinishSettling steps the same cycle with polls alone.
 */
#include "Capture.h"

#include <algorithm>
#include <thread>

namespace Varnel::Cli {

namespace {

// The longest sleep between two steps: how soon Ctrl+C is seen.
constexpr std::chrono::milliseconds kLongestWait{10};

}  // namespace

// m_cycle takes the member because now is already moved from, so m_now must stay declared before
// it.
FrameSource::FrameSource(SerialLink& line, CaptureLimits limits, NowFn now, WaitFn wait)
    : m_line(line),
      m_limits(limits),
      m_now(std::move(now)),
      m_wait(wait ? std::move(wait)
                  : WaitFn([](Clock::duration d) { std::this_thread::sleep_for(d); })),
      m_cycle(line, m_now, DrainLimits{}, limits.cycle) {}

FrameSource::Result FrameSource::Next(DecodedFrame& out, const std::atomic<bool>& stop,
                                      const std::function<void()>& idle) {
    // Time spent on the last frame's output is not silence of the board.
    Clock::time_point lastData = m_now();
    std::uint64_t bytesSeen = m_cycle.BytesReceived();
    while (!stop) {
        const Clock::time_point now = m_now();
        const bool tick = now >= m_nextTick;
        // Counted from the planned time to hold the beat: with a 10 ms period, a tick due at 100
        // and run at 103 sets the next to 110. After a long gap now wins, so missed ticks are not
        // made up in a burst.
        if (tick) m_nextTick = std::max(m_nextTick + m_limits.cycle.tickPeriod, now);
        const TickOutcome step = tick ? m_cycle.Tick() : m_cycle.Poll();
        if (idle) idle();
        if (!m_line.IsOpen() || m_line.DeviceGone()) return Result::PortError;

        const std::uint64_t bytes = m_cycle.BytesReceived();
        if (bytes != bytesSeen) {
            bytesSeen = bytes;
            lastData = now;
        }
        // Comes before both limits, so a frame completed by this step is returned even if its
        // bytes pass the allowance.
        if (step.frameReady) {
            out = m_cycle.Frame();
            m_bytesAtLastFrame = bytes;
            return Result::Frame;
        }
        if (bytes - m_bytesAtLastFrame > m_limits.maxBytesWithoutFrame) return Result::NotABoard;
        if (now - lastData >= m_limits.giveUpAfter) return Result::NoAnswer;

        Clock::duration wait = m_nextTick - now;
        if (const auto poll = m_cycle.NextStepIn()) wait = std::min(wait, *poll);
        wait = std::min<Clock::duration>(wait, kLongestWait);
        if (wait > Clock::duration::zero()) m_wait(wait);
    }
    return Result::Stopped;
}

void FrameSource::FinishSettling(std::chrono::milliseconds limit) {
    const Clock::time_point end = m_now() + limit;
    while (m_cycle.Settling() && m_now() < end && m_line.IsOpen() && !m_line.DeviceGone()) {
        m_cycle.Poll();
        Clock::duration wait = kLongestWait;
        if (const auto poll = m_cycle.NextStepIn()) wait = std::min(wait, *poll);
        if (wait > Clock::duration::zero()) m_wait(wait);
    }
}

}  // namespace Varnel::Cli
