#include "protocol/BoardSetup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Varnel {
namespace {

TEST(BoardSetup, InitializationSequence) {
    struct Case {
        BoardSetup setup;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {BoardSetup{}, {"%X0\r", "%Y0\r", "%S00   25   50\r"}},
        {BoardSetup{3, 7, 1, 1, 4000, -2000, false}, {"%X3\r", "%Y7\r", "%S11 2000-2000\r"}},
        // X-Y sends the level as 2000; a selector without a selection sends no scale.
        {BoardSetup{-1, 2, 0, 0, 50, -300, true}, {"%Y2\r", "%S00   25 2000\r"}},
        {BoardSetup{5, -1, 0, 0, 1, 0, false}, {"%X5\r", "%S00    0    0\r"}},
        // The sweep goes between the scales and the sync, whose level follows it.
        {BoardSetup{2, 4, 0, 1, 100, -300, false, 3},
         {"%X2\r", "%Y4\r", "%H3\r", "%S01   50 -300\r"}},
        {BoardSetup{-1, -1, 0, 0, 50, 50, true, 0}, {"%H0\r", "%S00   25 2000\r"}},
    };
    for (const Case& c : cases) EXPECT_EQ(InitializationCommands(c.setup), c.expected);
}

}  // namespace
}  // namespace Varnel
