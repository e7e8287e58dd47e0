/*
 * Feeds one LineErrorBurst a table of error masks, one per tick, and expects text only on the
 * first tick with errors after a clean one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "serial/LineErrors.h"

namespace Varnel {
namespace {

TEST(LineErrorBurst, SaysEachBurstOnceAndNamesItsKinds) {
    struct Tick {
        unsigned errors;
        std::string expected;
    };
    const std::vector<Tick> ticks = {
        {0, ""},
        {kLineFraming, "Line errors on COM3: framing\n"},
        {kLineFraming | kLineOverrun, ""},  // same burst
        {kLineParity, ""},
        {0, ""},  // the burst ends
        {kLineOverrun | kLineParity | kLineBreak, "Line errors on COM3: overrun, parity, break\n"},
        {0, ""},
        {1u << 20, "Line errors on COM3: unknown\n"},
    };
    // The rows share this object, so their order matters: kLineParity yields nothing because no
    // zero row separates it from kLineFraming.
    LineErrorBurst burst;
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        EXPECT_EQ(burst.Note("COM3", ticks[i].errors), ticks[i].expected) << "tick " << i;
    }
}

}  // namespace
}  // namespace Varnel
