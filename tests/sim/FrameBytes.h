#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "BoardModel.h"
#include "protocol/FrameHeader.h"

namespace Varnel::Sim::Test {

// A frame as the board sent it, split into its header and the two channels.
struct FrameBytes {
    FrameHeader header;
    std::vector<int> ch[2];

    // `bytes` must hold at least the header; samples are taken as far as they go.
    explicit FrameBytes(const std::vector<std::uint8_t>& bytes, std::size_t offset = 0) {
        std::memcpy(header.bytes.data(), bytes.data() + offset, FrameHeader::kSize);
        const std::size_t n = header.Points();
        for (std::size_t k = 0; k < n; ++k) {
            const std::size_t at = offset + FrameHeader::kSize + 4 * k;
            if (at + 4 > bytes.size()) break;
            for (int c = 0; c < 2; ++c) {
                const auto lo = bytes[at + 2 * c], hi = bytes[at + 2 * c + 1];
                ch[c].push_back(static_cast<std::int16_t>(lo | (hi << 8)));
            }
        }
    }

    std::uint32_t Sequence() const { return FrameHeader::ReadU32(&header.bytes[kSequenceOffset]); }
    bool Locked() const { return FrameHeader::ReadU32(&header.bytes[kLockedOffset]) == 1; }
    static std::size_t Size(std::uint32_t points) { return FrameHeader::kSize + 4 * points; }
};

}  // namespace Varnel::Sim::Test
