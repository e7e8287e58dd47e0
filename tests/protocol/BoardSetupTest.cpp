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
    };
    for (const Case& c : cases) EXPECT_EQ(InitializationCommands(c.setup), c.expected);
}

}  // namespace
}  // namespace Varnel
