#include "protocol/AcquisitionCycle.h"

#include <algorithm>
#include <utility>

#include "protocol/Commands.h"

namespace Varnel {

AcquisitionCycle::AcquisitionCycle(SerialLink& link, NowFn now)
    : m_link(link), m_now(std::move(now)) {}

TickOutcome AcquisitionCycle::Tick() {
    TickOutcome out;
    if (!m_link.IsOpen() || m_link.DeviceGone()) return out;
    const Clock::time_point start = m_now();
    if (m_pending) ReadWhatArrived(start, out);
    if (!m_pending && !m_link.DeviceGone()) out.requestSent = Request();
    NoticeSilence(start, out);
    return out;
}

void AcquisitionCycle::ReadWhatArrived(Clock::time_point start, TickOutcome& out) {
    std::size_t got = 0;
    while (got < kMaxBytesPerTick) {
        const std::size_t room = std::min(m_chunk.size(), kMaxBytesPerTick - got);
        // A failed read counts as a read that brought nothing.
        const int n = m_link.ReadAvailable(m_chunk.data(), static_cast<int>(room));
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
        m_bytesSinceRequest += static_cast<std::size_t>(n);
        m_bufferStatus = m_buffer.Append(m_chunk.data(), static_cast<std::size_t>(n));
        if (m_bufferStatus == FrameAssembler::Status::FrameReady) {
            // Whatever follows the frame answers no request of ours; the
            // next request throws it away.
            m_buffer.TakeFrame(m_frame);
            m_bufferStatus = FrameAssembler::Status::NeedHeader;
            m_pending = false;
            m_quietTicks = 0;
            m_frameSinceConnect = true;
            ++m_framesDecoded;
            out.frameReady = true;
            return;
        }
        if (m_now() - start >= kMaxReadTimePerTick) break;
    }

    m_quietTicks = got > 0 ? 0 : m_quietTicks + 1;
    if (m_quietTicks >= kQuietTicksBeforeRetry || m_bytesSinceRequest > kMaxBytesPerRequest) {
        m_pending = false;  // the caller's tick asks again at once
    }
}

void AcquisitionCycle::NoticeSilence(Clock::time_point now, TickOutcome& out) {
    if (!m_noticeArmed || m_frameSinceConnect) return;
    if (now - m_connectedAt < kNoAnswerNotice) return;
    // A frame whose header is in and whose samples are still coming is an
    // answer, however slow the line.
    if (m_bufferStatus == FrameAssembler::Status::NeedBody) return;
    m_noticeArmed = false;
    out.noAnswer = "No answer from " + m_portName + ": is the kit connected to this port?";
    out.log.push_back(out.noAnswer + "\n");
}

bool AcquisitionCycle::Request() {
    if (!m_link.IsOpen()) return false;
    m_link.PurgeInput();
    m_buffer.Clear();
    m_bufferStatus = FrameAssembler::Status::NeedHeader;
    m_pending = true;
    m_quietTicks = 0;
    m_bytesSinceRequest = 0;
    // A failed write is not retried here: the quiet ticks that follow it
    // repeat the request.
    m_link.Write(reinterpret_cast<const std::uint8_t*>(kFrameRequest.data()),
                 static_cast<int>(kFrameRequest.size()));
    return true;
}

void AcquisitionCycle::Reset() {
    m_buffer.Clear();
    m_bufferStatus = FrameAssembler::Status::NeedHeader;
    m_pending = false;
    m_quietTicks = 0;
    m_bytesSinceRequest = 0;
}

void AcquisitionCycle::StartConnection(const std::string& portName) {
    Reset();
    m_portName = portName;
    m_connectedAt = m_now();
    m_noticeArmed = true;
    m_frameSinceConnect = false;
}

}  // namespace Varnel
