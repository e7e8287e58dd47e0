#include "protocol/AcquisitionCycle.h"

#include <algorithm>
#include <utility>

#include "protocol/Commands.h"
#include "serial/BoardPort.h"
#include "text/Translate.h"

namespace Varnel {

AcquisitionCycle::AcquisitionCycle(SerialLink& link, NowFn now, DrainLimits drainLimits,
                                   CycleLimits limits)
    : m_link(link), m_now(std::move(now)), m_drainLimits(drainLimits), m_limits(limits) {}

TickOutcome AcquisitionCycle::Tick(bool hold) {
    return Step(true, hold);
}

TickOutcome AcquisitionCycle::Poll(bool hold) {
    return Step(false, hold);
}

TickOutcome AcquisitionCycle::Step(bool tick, bool hold) {
    TickOutcome out;
    if (!m_link.IsOpen() || m_link.DeviceGone()) return out;
    const Clock::time_point start = m_now();
    if (m_settle != Settle::None) {
        AdvanceSettle(start, out);
        if (m_settle != Settle::None) return out;
    }
    if (hold) return out;
    if (m_pending) {
        m_bytesSinceTick += ReadWhatArrived(start, out);
        if (m_pending) {
            // Polls only read: whether the line was quiet is a question of
            // time, asked once per tick of everything read since the last.
            if (tick) {
                m_quietTicks = m_bytesSinceTick > 0 ? 0 : m_quietTicks + 1;
                m_bytesSinceTick = 0;
            }
            if (m_quietTicks >= m_limits.quietTicksBeforeRetry) {
                // Ten ticks apart already: ask again below, at once.
                m_pending = false;
                m_nextRequestAt.reset();
            } else if (m_bytesSinceRequest > m_limits.maxBytesPerRequest) {
                m_pending = false;  // ask again below, on the beat
            }
        }
    }
    if (!m_pending && !m_link.DeviceGone() && (!m_manualRequests || m_answerWanted)) {
        const Clock::time_point now = m_now();
        if (!m_nextRequestAt || now >= *m_nextRequestAt) out.requestSent = SendRequest(now);
    }
    NoticeSilence(start, out);
    return out;
}

std::size_t AcquisitionCycle::ReadWhatArrived(Clock::time_point start, TickOutcome& out) {
    std::size_t got = 0;
    while (got < kMaxBytesPerTick) {
        const std::size_t room = std::min(m_chunk.size(), kMaxBytesPerTick - got);
        // A failed read counts as a read that brought nothing.
        const int n = m_link.ReadAvailable(m_chunk.data(), static_cast<int>(room));
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
        m_bytesReceived += static_cast<std::uint64_t>(n);
        m_bytesSinceRequest += static_cast<std::size_t>(n);
        m_bufferStatus = m_buffer.Append(m_chunk.data(), static_cast<std::size_t>(n));
        if (m_bufferStatus == FrameAssembler::Status::FrameReady) {
            // Whatever follows the frame answers no request of ours; the
            // next request throws it away.
            m_buffer.TakeFrame(m_frame);
            m_bufferStatus = FrameAssembler::Status::NeedHeader;
            m_pending = false;
            m_answerWanted = false;
            m_quietTicks = 0;
            m_frameSinceConnect = true;
            ++m_framesDecoded;
            out.frameReady = true;
            break;
        }
        if (m_now() - start >= kMaxReadTimePerTick) break;
    }
    return got;
}

void AcquisitionCycle::NoticeSilence(Clock::time_point now, TickOutcome& out) {
    if (!m_noticeArmed || m_frameSinceConnect) return;
    if (now - m_connectedAt < kNoAnswerNotice) return;
    // A frame whose header is in and whose samples are still coming is an
    // answer, however slow the line.
    if (m_bufferStatus == FrameAssembler::Status::NeedBody) return;
    m_noticeArmed = false;
    out.noAnswer = Fill(Tr("No answer from %s: is the kit connected to this port?"), {m_portName});
    out.log.push_back(out.noAnswer + "\n");
}

std::optional<AcquisitionCycle::Clock::duration> AcquisitionCycle::NextStepIn(bool hold) const {
    if (!m_link.IsOpen() || m_link.DeviceGone()) return std::nullopt;
    const Clock::time_point now = m_now();
    const auto until = [now](Clock::time_point due) {
        return std::max(Clock::duration::zero(), due - now);
    };
    switch (m_settle) {
        case Settle::Pause:
            return until(m_settleStart + kGeneratorPause);
        case Settle::Drain:
            return Clock::duration(kPollInterval);
        case Settle::None:
            break;
    }
    if (hold) return std::nullopt;
    if (m_pending) return Clock::duration(kPollInterval);
    if (!m_nextRequestAt) return Clock::duration::zero();
    return until(*m_nextRequestAt);
}

bool AcquisitionCycle::Send(const std::string& command) {
    return Enqueue({command, false});
}

bool AcquisitionCycle::SendGenerator(const std::string& command) {
    return Enqueue({command, true});
}

bool AcquisitionCycle::Enqueue(Outgoing command) {
    if (!m_link.IsOpen()) {
        // Nothing reaches a closed line, so there is no order to keep.
        m_heldBack.clear();
        m_settle = Settle::None;
        Write(command);
        return true;
    }
    if (m_settle != Settle::None) {
        m_heldBack.push_back(std::move(command));
        return false;
    }
    Write(command);
    return true;
}

void AcquisitionCycle::Write(const Outgoing& command) {
    // A failed or short write is not retried: the next frame request and the
    // board's frames are the only feedback.
    WriteCommand(m_link, command.bytes);
    if (command.generator && m_link.IsOpen()) {
        // The frame in flight, if any, is lost to the drain.
        m_settle = Settle::Pause;
        m_settleStart = m_now();
        m_pending = false;
    }
}

void AcquisitionCycle::AdvanceSettle(Clock::time_point now, TickOutcome& out) {
    if (m_settle == Settle::Pause) {
        if (now - m_settleStart < kGeneratorPause) return;
        m_settle = Settle::Drain;
        m_settleStart = now;
        m_lastDrained = now;
        m_drainedBytes = 0;
    }

    std::size_t got = 0;
    while (m_drainedBytes < m_drainLimits.maxBytes && got < kMaxBytesPerTick) {
        const std::size_t room = std::min(m_chunk.size(), m_drainLimits.maxBytes - m_drainedBytes);
        const int n = m_link.ReadAvailable(m_chunk.data(), static_cast<int>(room));
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
        m_bytesReceived += static_cast<std::uint64_t>(n);
        m_drainedBytes += static_cast<std::size_t>(n);
    }
    const Clock::time_point after = m_now();
    if (got > 0) m_lastDrained = after;
    const bool quiet = after - m_lastDrained >= m_drainLimits.quietTime;
    const bool capped =
        m_drainedBytes >= m_drainLimits.maxBytes || after - m_settleStart >= m_drainLimits.maxTime;
    if (!quiet && !capped) return;

    m_link.PurgeInput();
    out.drained = m_drainedBytes;
    m_settle = Settle::None;
    Reset();
    // What the user did meanwhile goes out now, in order, up to the next
    // generator command, which starts its own pause.
    while (!m_heldBack.empty() && m_settle == Settle::None) {
        const Outgoing command = std::move(m_heldBack.front());
        m_heldBack.pop_front();
        Write(command);
        out.sent.push_back(command.bytes);
    }
}

bool AcquisitionCycle::Request() {
    if (!m_link.IsOpen() || m_settle != Settle::None) return false;
    return SendRequest(m_now());
}

bool AcquisitionCycle::SendRequest(Clock::time_point now) {
    m_link.PurgeInput();
    m_buffer.Clear();
    m_bufferStatus = FrameAssembler::Status::NeedHeader;
    m_pending = true;
    m_answerWanted = true;
    m_quietTicks = 0;
    m_bytesSinceRequest = 0;
    m_bytesSinceTick = 0;
    // Requests keep to a steady beat of a tick period when the line is
    // faster: a late step does not push every later request back.
    if (m_nextRequestAt && *m_nextRequestAt + m_limits.tickPeriod > now) {
        *m_nextRequestAt += m_limits.tickPeriod;
    } else {
        m_nextRequestAt = now + m_limits.tickPeriod;
    }
    // A failed write is not retried here: the quiet ticks that follow it
    // repeat the request.
    WriteCommand(m_link, kFrameRequest);
    return true;
}

void AcquisitionCycle::SetManualRequests(bool manual) {
    m_manualRequests = manual;
}

void AcquisitionCycle::Reset() {
    m_answerWanted = false;
    m_buffer.Clear();
    m_bufferStatus = FrameAssembler::Status::NeedHeader;
    m_pending = false;
    m_quietTicks = 0;
    m_bytesSinceRequest = 0;
    m_bytesSinceTick = 0;
    m_nextRequestAt.reset();
}

void AcquisitionCycle::StartConnection(const std::string& portName) {
    Reset();
    m_settle = Settle::None;
    m_heldBack.clear();
    m_portName = portName;
    m_connectedAt = m_now();
    m_noticeArmed = true;
    m_frameSinceConnect = false;
}

}  // namespace Varnel
