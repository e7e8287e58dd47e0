#pragma once

#include <cstdint>
#include <vector>

#include "protocol/FrameHeader.h"

namespace Varnel::Testing {

// A header with the magic value, `points` samples per channel and
// `sampleInterval` microseconds per sample; every other byte zero.
inline FrameHeader MakeHeader(std::uint32_t points, std::uint32_t sampleInterval = 4) {
    FrameHeader h;
    h.SetU32(0, FrameHeader::kMagic);
    h.SetU32(4, points);
    h.SetU32(8, sampleInterval);
    return h;
}

// A frame as the board sends it: the header bytes, then for each point the
// channel 1 and channel 2 samples as little-endian 16-bit pairs. The header is
// taken as it is, so its point count may disagree with the samples on purpose.
inline std::vector<std::uint8_t> FrameBytes(const FrameHeader& header,
                                            const std::vector<std::int16_t>& channel1,
                                            const std::vector<std::int16_t>& channel2) {
    std::vector<std::uint8_t> bytes(header.bytes.begin(), header.bytes.end());
    bytes.reserve(FrameHeader::kSize + 4 * channel1.size());
    for (std::size_t i = 0; i < channel1.size() && i < channel2.size(); ++i) {
        for (const std::int16_t s : {channel1[i], channel2[i]}) {
            const auto u = static_cast<std::uint16_t>(s);
            bytes.push_back(static_cast<std::uint8_t>(u & 0xFF));
            bytes.push_back(static_cast<std::uint8_t>(u >> 8));
        }
    }
    return bytes;
}

}  // namespace Varnel::Testing
