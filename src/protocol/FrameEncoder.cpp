/*
 * Serialises sample frames into the byte layout that FrameAssembler takes apart, with
 * AppendFrameBytes doing the writing for EncodeFrame.
 */
#include "protocol/FrameEncoder.h"

#include <algorithm>

namespace Varnel {

FrameHeader MakeFrameHeader(std::uint32_t points, std::uint32_t sampleInterval) {
    FrameHeader h;
    h.SetMagic(FrameHeader::kMagic);
    h.SetPoints(points);
    h.SetSampleInterval(sampleInterval);
    return h;
}

void AppendFrameBytes(std::vector<std::uint8_t>& out, const FrameHeader& header,
                      const std::int16_t* channel1, const std::int16_t* channel2,
                      std::size_t points) {
    const std::size_t base = out.size();
    // Sized once before p is taken, since a later reallocation would leave p dangling; 128 points
    // add 128 + 4 * 128 = 640 bytes.
    out.resize(base + FrameHeader::kSize + 4 * points);
    std::uint8_t* p = std::copy(header.bytes.begin(), header.bytes.end(), out.data() + base);
    for (std::size_t i = 0; i < points; ++i) {
        for (const std::int16_t s : {channel1[i], channel2[i]}) {
            // Low byte first: -2 becomes 0xFFFE and goes out as FE FF, which ReadI16 turns back
            // into -2.
            const auto bits = static_cast<std::uint16_t>(s);
            *p++ = static_cast<std::uint8_t>(bits & 0xFF);
            *p++ = static_cast<std::uint8_t>(bits >> 8);
        }
    }
}

std::vector<std::uint8_t> EncodeFrame(const FrameHeader& header,
                                      const std::vector<std::int16_t>& channel1,
                                      const std::vector<std::int16_t>& channel2) {
    std::vector<std::uint8_t> bytes;
    // Channels of 200 and 150 samples give 150 pairs; a header still saying 200 points would keep
    // the assembler at NeedBody until more bytes arrive.
    AppendFrameBytes(bytes, header, channel1.data(), channel2.data(),
                     std::min(channel1.size(), channel2.size()));
    return bytes;
}

}  // namespace Varnel
