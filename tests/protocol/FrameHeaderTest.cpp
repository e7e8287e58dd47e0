#include "protocol/FrameHeader.h"

#include <gtest/gtest.h>

namespace Varnel {
namespace {

TEST(FrameHeader, ReadsLittleEndianFieldsAtTheirOffsets) {
    FrameHeader h;
    h.SetU32(0, FrameHeader::kMagic);
    h.SetU32(4, 4096);
    h.SetU32(8, 4);
    h.SetU32(12, 11718);
    h.SetU32(16, 488);
    h.SetU32(20, 0);
    h.SetU32(24, 7);
    h.SetU32(44, 0xFFFFFF38u);  // -200
    EXPECT_EQ(h.bytes[0], 0x78);
    EXPECT_EQ(h.bytes[1], 0x48);
    EXPECT_EQ(h.Points(), 4096u);
    EXPECT_EQ(h.SampleInterval(), 4u);
    EXPECT_EQ(h.UvPerCnt1(), 11718u);
    EXPECT_EQ(h.UvPerCnt2(), 488u);
    EXPECT_EQ(h.Range2(), 7u);
    EXPECT_EQ(h.SyncPos(), -200);
    EXPECT_TRUE(FrameHeader::IsValidStart(h.bytes.data()));
}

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
        h.SetU32(0, c.magic);
        h.SetU32(4, c.points);
        EXPECT_EQ(FrameHeader::IsValidStart(h.bytes.data()), c.valid) << c.points;
    }
}

}  // namespace
}  // namespace Varnel
