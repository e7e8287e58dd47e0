#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace Varnel {

// The 128-byte header that starts every sample frame. All multi-byte fields are
// little-endian on the wire; the board pads the header with reserved bytes that
// we keep verbatim so the panel's copy is byte-identical to what arrived.
struct FrameHeader {
    static constexpr std::size_t kSize = 128;
    static constexpr std::uint32_t kMagic = 0x48784878;  // "xHxH" on the wire
    static constexpr std::uint32_t kMinPoints = 128;
    static constexpr std::uint32_t kMaxPoints = 32768;

    std::array<std::uint8_t, kSize> bytes{};

    std::uint32_t Magic() const { return U32(0); }
    std::uint32_t Points() const { return U32(4); }
    std::uint32_t SampleInterval() const { return U32(8); }  // microseconds per sample
    std::uint32_t UvPerCnt1() const { return U32(12); }
    std::uint32_t UvPerCnt2() const { return U32(16); }
    std::uint32_t Range1() const { return U32(20); }
    std::uint32_t Range2() const { return U32(24); }
    std::int32_t SyncPos() const { return static_cast<std::int32_t>(U32(44)); }

    void SetU32(std::size_t offset, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }

    // True when the first bytes of `data` (at least kSize of them) could start a
    // frame: the magic value and a point count the board can actually send.
    static bool IsValidStart(const std::uint8_t* data) {
        const std::uint32_t points = ReadU32(data + 4);
        return ReadU32(data) == kMagic && points >= kMinPoints && points <= kMaxPoints;
    }

    static std::uint32_t ReadU32(const std::uint8_t* p) {
        return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
               (std::uint32_t(p[3]) << 24);
    }

private:
    std::uint32_t U32(std::size_t offset) const { return ReadU32(bytes.data() + offset); }
};

}  // namespace Varnel
