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

    // Where each field sits, in bytes from the start of the header. Every
    // reader and writer of frames goes through these names; bytes 28..43 and
    // 48..127 are reserved.
    static constexpr std::size_t kMagicAt = 0;
    static constexpr std::size_t kPointsAt = 4;
    static constexpr std::size_t kSampleIntervalAt = 8;
    static constexpr std::size_t kUvPerCnt1At = 12;
    static constexpr std::size_t kUvPerCnt2At = 16;
    static constexpr std::size_t kRange1At = 20;
    static constexpr std::size_t kRange2At = 24;
    static constexpr std::size_t kSyncPosAt = 44;

    std::array<std::uint8_t, kSize> bytes{};

    std::uint32_t Magic() const { return U32(kMagicAt); }
    std::uint32_t Points() const { return U32(kPointsAt); }
    // Microseconds per sample.
    std::uint32_t SampleInterval() const { return U32(kSampleIntervalAt); }
    std::uint32_t UvPerCnt1() const { return U32(kUvPerCnt1At); }
    std::uint32_t UvPerCnt2() const { return U32(kUvPerCnt2At); }
    std::uint32_t Range1() const { return U32(kRange1At); }
    std::uint32_t Range2() const { return U32(kRange2At); }
    std::int32_t SyncPos() const { return static_cast<std::int32_t>(U32(kSyncPosAt)); }

    void SetMagic(std::uint32_t v) { SetU32(kMagicAt, v); }
    void SetPoints(std::uint32_t v) { SetU32(kPointsAt, v); }
    void SetSampleInterval(std::uint32_t v) { SetU32(kSampleIntervalAt, v); }
    void SetUvPerCnt1(std::uint32_t v) { SetU32(kUvPerCnt1At, v); }
    void SetUvPerCnt2(std::uint32_t v) { SetU32(kUvPerCnt2At, v); }
    void SetRange1(std::uint32_t v) { SetU32(kRange1At, v); }
    void SetRange2(std::uint32_t v) { SetU32(kRange2At, v); }
    void SetSyncPos(std::int32_t v) { SetU32(kSyncPosAt, static_cast<std::uint32_t>(v)); }

    // Any field, the reserved ones included (the simulated board keeps its
    // own notes there).
    void SetU32(std::size_t offset, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }

    // True when the first bytes of `data` (at least kSize of them) could start a
    // frame: the magic value and a point count the board can actually send.
    static bool IsValidStart(const std::uint8_t* data) {
        const std::uint32_t points = ReadU32(data + kPointsAt);
        return ReadU32(data + kMagicAt) == kMagic && points >= kMinPoints && points <= kMaxPoints;
    }

    static std::uint32_t ReadU32(const std::uint8_t* p) {
        return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
               (std::uint32_t(p[3]) << 24);
    }

private:
    std::uint32_t U32(std::size_t offset) const { return ReadU32(bytes.data() + offset); }
};

}  // namespace Varnel
