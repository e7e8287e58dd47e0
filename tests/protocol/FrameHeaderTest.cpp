/*
 * Fixes the byte layout shared by the header and the encoder. The header's setters are checked
 * against literal bytes and then read back through the getters, and the start check is tried at
 * both ends of the allowed point count. The last test follows samples through EncodeFrame to their
 * places after the header.
 */
#include "protocol/FrameHeader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "protocol/FrameEncoder.h"

namespace Varnel {
namespace {

// The wire layout, written out byte by byte once: every other test builds
// headers through the named fields.
TEST(FrameHeader, FieldsSitLittleEndianAtTheirWireOffsets) {
    FrameHeader h;
    h.SetMagic(FrameHeader::kMagic);
    h.SetPoints(4096);
    h.SetSampleInterval(4);
    h.SetUvPerCnt1(11718);
    h.SetUvPerCnt2(488);
    h.SetRange1(0);
    h.SetRange2(7);
    h.SetSyncPos(-200);
    // Offset and expected bytes, lowest byte first: 11718 is 0x2DC6 and goes out as C6 2D, and
    // -200 is 0xFFFFFF38, sent as 38 FF FF FF.
    const std::pair<std::size_t, std::array<std::uint8_t, 4>> wire[] = {
        {0, {0x78, 0x48, 0x78, 0x48}},
        {4, {0x00, 0x10, 0, 0}},
        {8, {4, 0, 0, 0}},
        {12, {0xC6, 0x2D, 0, 0}},
        {16, {0xE8, 0x01, 0, 0}},
        {20, {0, 0, 0, 0}},
        {24, {7, 0, 0, 0}},
        {44, {0x38, 0xFF, 0xFF, 0xFF}},
    };
    for (const auto& [at, expected] : wire) {
        for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(h.bytes[at + i], expected[i]) << at + i;
    }
    EXPECT_EQ(h.Points(), 4096u);
    EXPECT_EQ(h.SampleInterval(), 4u);
    EXPECT_EQ(h.UvPerCnt1(), 11718u);
    EXPECT_EQ(h.UvPerCnt2(), 488u);
    EXPECT_EQ(h.Range2(), 7u);
    EXPECT_EQ(h.SyncPos(), -200);
    EXPECT_TRUE(FrameHeader::IsValidStart(h.bytes.data()));
}

// Both ends, 128 and 32768, are valid and their outer neighbours are not. A good count does not
// make up for a magic that is off by one.
TEST(FrameHeader, PointCountOutsideWhatTheBoardSendsIsNotAValidStart) {
    struct Case {
        std::uint32_t magic, points;
        bool valid;
    };
    const Case cases[] = {
        {FrameHeader::kMagic, 127, false},  {FrameHeader::kMagic, 128, true},
        {FrameHeader::kMagic, 32768, true}, {FrameHeader::kMagic, 32769, false},
        {0x48784879, 4096, false},          {FrameHeader::kMagic, 0, false},
    };
    for (const Case& c : cases) {
        FrameHeader h;
        h.SetMagic(c.magic);
        h.SetPoints(c.points);
        EXPECT_EQ(FrameHeader::IsValidStart(h.bytes.data()), c.valid) << c.points;
    }
}

TEST(FrameEncoder, SamplesFollowTheHeaderAsLittleEndianPairsChannelOneFirst) {
    const FrameHeader h = MakeFrameHeader(128, 10);
    std::vector<std::int16_t> ch1(128, 0), ch2(128, 0);
    ch1[0] = 0x1234;
    ch2[0] = -2;  // 0xFFFE
    // The lowest and highest 16-bit values sit in the last pair, so a wrong sign, byte order or
    // end position shows there.
    ch1[127] = -32768;
    ch2[127] = 32767;
    const std::vector<std::uint8_t> bytes = EncodeFrame(h, ch1, ch2);
    ASSERT_EQ(bytes.size(), FrameHeader::kSize + 4 * 128);
    EXPECT_TRUE(std::equal(h.bytes.begin(), h.bytes.end(), bytes.begin()));
    // The first four bytes after the 128 byte header are one pair: channel 1, then channel 2.
    const std::vector<std::uint8_t> first(bytes.begin() + 128, bytes.begin() + 132);
    EXPECT_EQ(first, (std::vector<std::uint8_t>{0x34, 0x12, 0xFE, 0xFF}));
    const std::vector<std::uint8_t> last(bytes.end() - 4, bytes.end());
    EXPECT_EQ(last, (std::vector<std::uint8_t>{0x00, 0x80, 0xFF, 0x7F}));
    // Only the pairs both channels have.
    ch2.pop_back();
    // The header still says 128 points, yet 127 pairs are written: the length follows the samples,
    // not the header.
    EXPECT_EQ(EncodeFrame(h, ch1, ch2).size(), FrameHeader::kSize + 4 * 127);
}

}  // namespace
}  // namespace Varnel
