#include "protocol/FrameAssembler.h"

#include <algorithm>

namespace Varnel {

namespace {

// Consumed bytes are only moved out once there are at least this many of
// them and they outnumber the live ones, so removing from the front costs
// O(1) per byte amortised and small buffers are never shuffled.
constexpr std::size_t kCompactThreshold = 4096;

std::int16_t ReadI16(const std::uint8_t* p) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
}

// Drops the consumed prefix [0, start) of `bytes`.
void Compact(std::vector<std::uint8_t>& bytes, std::size_t& start) {
    if (start == bytes.size()) {
        bytes.clear();
        start = 0;
    } else if (start >= kCompactThreshold && start >= bytes.size() - start) {
        bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(start));
        start = 0;
    }
}

}  // namespace

FrameAssembler::Status FrameAssembler::Append(const std::uint8_t* data, std::size_t count) {
    if (count > 0) {
        m_bytes.insert(m_bytes.end(), data, data + count);
    }
    return Hunt();
}

FrameAssembler::Status FrameAssembler::Hunt() {
    while (Size() >= FrameHeader::kSize && !FrameHeader::IsValidStart(Front())) {
        ++m_start;
    }
    Compact(m_bytes, m_start);

    if (Size() < FrameHeader::kSize) return Status::NeedHeader;
    const std::size_t need =
        FrameHeader::kSize +
        4 * std::size_t{FrameHeader::ReadU32(Front() + FrameHeader::kPointsAt)};
    return Size() < need ? Status::NeedBody : Status::FrameReady;
}

void FrameAssembler::TakeFrame(DecodedFrame& out) {
    out.channel1.clear();
    out.channel2.clear();
    // Calling without a whole frame at the front takes nothing.
    if (Hunt() != Status::FrameReady) return;

    const std::uint8_t* frame = Front();
    const std::size_t points = FrameHeader::ReadU32(frame + FrameHeader::kPointsAt);
    std::copy(frame, frame + FrameHeader::kSize, out.header.bytes.begin());
    out.channel1.resize(points);
    out.channel2.resize(points);
    const std::uint8_t* pair = frame + FrameHeader::kSize;
    for (std::size_t i = 0; i < points; ++i, pair += 4) {
        out.channel1[i] = ReadI16(pair);
        out.channel2[i] = ReadI16(pair + 2);
    }
    m_start += FrameHeader::kSize + 4 * points;
    Compact(m_bytes, m_start);
}

void FrameAssembler::Clear() {
    m_bytes.clear();
    m_start = 0;
}

}  // namespace Varnel
