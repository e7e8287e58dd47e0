#include "app/StripFlow.h"

#include <gtest/gtest.h>

#include <vector>

namespace Varnel {
namespace {

// Six groups as wide as the window's (Channels, Sync, Time, Signal Gen,
// Connection, Log): 1290 px side by side.
const std::vector<int> kGroups = {250, 160, 170, 380, 120, 210};

TEST(StripFlow, OneRowWhenItFitsTwoBelowThatScrollBelowTwo) {
    struct Case {
        int available;
        int firstRow;
    };
    const Case cases[] = {
        {1600, 6},            // wide: one row, as always
        {1290, 6},            // exactly wide enough
        {1289, 3},            // one pixel short: 580 | 710, the narrowest wider row
        {1000, 3}, {710, 3},  // and that split fits the longest
        {709, 6},             // neither row fits: one row that scrolls
        {300, 6},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GroupsInFirstRow(kGroups, c.available), c.firstRow) << c.available;
    }
    EXPECT_EQ(GroupsInFirstRow({}, 100), 0);
    EXPECT_EQ(GroupsInFirstRow({500}, 100), 1);
}

}  // namespace
}  // namespace Varnel
