/*
 * Checks the text logged for a decoded frame by filling a header and two sample vectors from a
 * table, then comparing the whole returned string, line ends included.
 */
#include "protocol/FrameLogLines.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace Varnel {
namespace {

TEST(FrameLogLines, SummarisesTheHeaderAndTheFirstSixSamplesOfEachChannel) {
    const struct {
        // Aggregate order, not print order: syncPos comes last here but second in the text. The
        // 4294967295 case fails if uV/cnt is printed as signed, which would show -1.
        std::uint32_t points, uv1, uv2, range1, range2;
        std::int32_t syncPos;
        std::vector<std::int16_t> a, b;
        const char* lines;
    } cases[] = {
        {4096,
         20000,
         5000,
         5,
         3,
         2048,
         {1, -2, 300, -32768, 32767, 0, 9, 9},
         {-1, 0, 1, 2, 3, 4, 5},
         "RX: Points=4096 SyncPos=2048 uV/cnt=20000,5000 Range=5,3 Pts=8\n"
         "Pts: 1 -2 300 -32768 32767 0\n"
         "Pts: -1 0 1 2 3 4\n"},
        // A channel shorter than six samples shows zeros for the rest; the
        // count is the first channel's, whatever the header says.
        {128,
         4294967295u,
         0,
         0,
         11,
         -4000,
         {7, 8},
         {},
         "RX: Points=128 SyncPos=-4000 uV/cnt=4294967295,0 Range=0,11 Pts=2\n"
         "Pts: 7 8 0 0 0 0\n"
         "Pts: 0 0 0 0 0 0\n"},
    };
    for (const auto& c : cases) {
        DecodedFrame frame;
        frame.header.SetPoints(c.points);
        frame.header.SetUvPerCnt1(c.uv1);
        frame.header.SetUvPerCnt2(c.uv2);
        frame.header.SetRange1(c.range1);
        frame.header.SetRange2(c.range2);
        frame.header.SetSyncPos(c.syncPos);
        // The sample counts need not match SetPoints: the first case has Points=4096 but eight
        // samples, so Pts=8.
        frame.channel1 = c.a;
        frame.channel2 = c.b;
        EXPECT_EQ(FrameLogLines(frame), c.lines);
    }
}

}  // namespace
}  // namespace Varnel
