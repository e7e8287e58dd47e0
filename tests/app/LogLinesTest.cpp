/*
 * Feeds LogLines text in pieces, as a log would arrive, and checks its running count of complete
 * lines. The value Append returns is checked too: it is the number of old lines dropped by that
 * call, 0 while there is still room.
 */
#include "app/LogLines.h"

#include <string>

#include <gtest/gtest.h>

namespace Varnel {
namespace {

TEST(LogLines, CountsEachKindOfLineEndOnceAcrossAppends) {
    struct Case {
        std::initializer_list<const char*> pieces;
        int lines;
    };
    const Case cases[] = {
        {{"Port not open\n"}, 1},  {{"TX: %X0\r"}, 1}, {{"TX: %G1 1000 50\r\n"}, 1},
        {{"TX: %S00\r", "\n"}, 1},  // a CR LF pair split over two appends
        {{"a\r", "b\n"}, 2},       {{"\n\n\r\r"}, 4},  {{"\r\n\r\n", "\n"}, 3},
        {{"no line end yet"}, 0},  {{""}, 0},
    };
    for (const Case& c : cases) {
        LogLines lines;
        std::string all;
        for (const char* piece : c.pieces) {
            EXPECT_EQ(lines.Append(piece), 0);
            all += piece;
        }
        EXPECT_EQ(lines.CompleteLines(), c.lines) << all;
    }
}

TEST(LogLines, DropsTheOldestInBlocksKeepingTheNewest5000) {
    LogLines lines;
    for (int i = 0; i < LogLines::kKeep + LogLines::kBlock - 1; ++i) {
        ASSERT_EQ(lines.Append("RX: frame\n"), 0) << i;
    }
    // The loop stopped one short of kKeep + kBlock = 5500, the count at which a block goes.
    EXPECT_EQ(lines.CompleteLines(), 5499);
    EXPECT_EQ(lines.Append("TX: %z\r"), 500);
    EXPECT_EQ(lines.CompleteLines(), 5000);

    // One append holding many lines drops all but the newest 5000 at once.
    std::string burst;
    for (int i = 0; i < 7000; ++i) burst += "x\r\n";
    // 5000 kept and 7000 new make 12000, so fourteen blocks go in one call.
    EXPECT_EQ(lines.Append(burst), 7000);
    EXPECT_EQ(lines.CompleteLines(), 5000);
}

}  // namespace
}  // namespace Varnel
