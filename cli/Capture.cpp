#include "Capture.h"

#include "protocol/Commands.h"
#include "serial/SerialPort.h"

namespace Varnel::Cli {

namespace {

using Clock = std::chrono::steady_clock;

// Larger than the app's 128-byte pieces: nothing else waits on this thread.
constexpr int kReadChunk = 4096;

}  // namespace

bool FrameSource::SendRequest() {
    // Bytes of an earlier request's answer must not be taken for this one's.
    m_buffer.Clear();
    const int size = static_cast<int>(kFrameRequest.size());
    return m_port.Write(reinterpret_cast<const std::uint8_t*>(kFrameRequest.data()), size) == size;
}

FrameSource::Result FrameSource::Next(DecodedFrame& out, const std::atomic<bool>& stop,
                                      const std::function<void()>& idle) {
    if (!SendRequest()) return Result::PortError;
    Clock::time_point lastData = Clock::now();
    Clock::time_point lastRequest = lastData;
    std::uint64_t bytesSinceRequest = 0;
    std::uint8_t chunk[kReadChunk];
    while (!stop) {
        const int got = m_port.Read(chunk, kReadChunk);
        if (idle) idle();
        // A signal can cut a read short; that is a stop, not a broken line.
        if (got < 0) return stop ? Result::Stopped : Result::PortError;
        const Clock::time_point now = Clock::now();
        if (got > 0) {
            lastData = now;
            m_bytesReceived += static_cast<std::uint64_t>(got);
            bytesSinceRequest += static_cast<std::uint64_t>(got);
            if (m_buffer.Append(chunk, static_cast<std::size_t>(got)) ==
                FrameAssembler::Status::FrameReady) {
                m_buffer.TakeFrame(out);
                return Result::Frame;
            }
            if (bytesSinceRequest > m_limits.maxBytesPerFrame) return Result::NotABoard;
            continue;
        }
        if (now - lastData >= m_limits.giveUpAfter) return Result::NoAnswer;
        if (now - lastData >= m_limits.retryAfter && now - lastRequest >= m_limits.retryAfter) {
            if (!SendRequest()) return Result::PortError;
            lastRequest = now;
            bytesSinceRequest = 0;
        }
    }
    return Result::Stopped;
}

}  // namespace Varnel::Cli
