#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "protocol/FrameHeader.h"

namespace Varnel {

// One decoded frame: both channels split out of the interleaved sample pairs,
// in the order received, plus the header exactly as it arrived.
struct DecodedFrame {
    FrameHeader header;
    std::vector<std::int16_t> channel1;
    std::vector<std::int16_t> channel2;
};

// The receive buffer of the acquisition cycle: bytes go in as they are read,
// and a frame comes out once a valid header and all of its samples are buffered.
// Resynchronisation is by discarding one byte at a time from the front until a
// valid header starts the buffer, so stray bytes, the tail of a late frame and
// headers with an impossible point count are all skipped the same way.
class FrameAssembler {
public:
    enum class Status {
        NeedHeader,  // fewer than 128 bytes left after hunting
        NeedBody,    // a valid header is at the front, its samples are not all in yet
        FrameReady,  // a whole frame is at the front: call TakeFrame
    };

    // Appends bytes and hunts for a header; returns what the buffer now holds.
    Status Append(const std::uint8_t* data, std::size_t count);

    // Splits the frame at the front into `out` (reusing its vectors' capacity)
    // and removes exactly that frame's bytes; bytes after it stay buffered.
    // Only valid after Append returned FrameReady.
    void TakeFrame(DecodedFrame& out);

    void Clear();
    std::size_t Size() const { return m_bytes.size() - m_start; }
    bool Empty() const { return Size() == 0; }

private:
    Status Hunt();
    const std::uint8_t* Front() const { return m_bytes.data() + m_start; }

    // Removing from the front advances m_start; the dead prefix is dropped
    // when it grows, so hunting costs O(1) per discarded byte.
    std::vector<std::uint8_t> m_bytes;
    std::size_t m_start = 0;
};

}  // namespace Varnel
