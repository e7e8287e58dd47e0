#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>

#include "protocol/FrameAssembler.h"

namespace Varnel {

class SerialPort;

namespace Cli {

// How long the capture waits on a board, measured from the last byte that
// arrived, never from the request: a 32768-point frame takes over 11 s at
// 115200 baud and must not count as silence while its bytes flow.
struct CaptureLimits {
    // A request that brought nothing for this long is sent again, dropping any
    // partial frame (the board will not finish it).
    std::chrono::milliseconds retryAfter{1000};
    // No byte at all for this long: the board does not answer.
    std::chrono::milliseconds giveUpAfter{5000};
    // This many bytes after a request without a frame: whatever talks on the
    // line is not a Varnel board. Two of the largest frames.
    std::uint64_t maxBytesPerFrame = 2 * (FrameHeader::kSize + 4 * FrameHeader::kMaxPoints);
};

// Requests and decodes frames one at a time on an open, configured port.
// Everything happens on the calling thread with reads of at most 10 ms, so a
// stop flag set from a signal handler is seen within about 10 ms.
class FrameSource {
public:
    enum class Result {
        Frame,      // `out` holds the next frame
        Stopped,    // `stop` was set
        NoAnswer,   // nothing arrived for giveUpAfter
        NotABoard,  // maxBytesPerFrame arrived without a frame
        PortError,  // a read or the request's write failed
    };

    FrameSource(SerialPort& port, CaptureLimits limits) : m_port(port), m_limits(limits) {}

    // `idle` runs after every read, for progress reports.
    Result Next(DecodedFrame& out, const std::atomic<bool>& stop,
                const std::function<void()>& idle = {});

    std::uint64_t BytesReceived() const { return m_bytesReceived; }

private:
    bool SendRequest();

    SerialPort& m_port;
    CaptureLimits m_limits;
    FrameAssembler m_buffer;
    std::uint64_t m_bytesReceived = 0;
};

}  // namespace Cli
}  // namespace Varnel
