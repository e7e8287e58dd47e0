/*
 * Drives ReconnectState by hand, one Tick call per simulated tick, with a fake link and a reopen
 * callback in place of a real port. DeviceLost judges the link, Start stores the name and begins
 * the wait, and Tick calls the callback on every twentieth tick until it returns true or Stop is
 * called.
 */
#include "serial/Reconnect.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "serial/SerialLink.h"

namespace Varnel {
namespace {

struct FakeLink final : SerialLink {
    bool open = true;
    bool gone = false;
    bool IsOpen() const override { return open; }
    bool DeviceGone() const override { return gone; }
    // Both transfers return -1 once the device is gone, while a quiet but present device reads 0.
    int ReadAvailable(std::uint8_t*, int) override { return gone ? -1 : 0; }
    int Write(const std::uint8_t*, int count) override { return gone ? -1 : count; }
    void PurgeInput() override {}
};

TEST(ReconnectState, OnlyAnOpenLinkWhoseDeviceWentAwayIsLost) {
    FakeLink link;
    EXPECT_FALSE(ReconnectState::DeviceLost(link));
    link.gone = true;
    EXPECT_TRUE(ReconnectState::DeviceLost(link));
    link.open = false;  // closed already: lost once, not again on every tick
    EXPECT_FALSE(ReconnectState::DeviceLost(link));
}

// The lost name is tried every 20 ticks, not before, until it opens.
TEST(ReconnectState, TriesTheLostNameEveryTwentyTicksUntilItOpens) {
    FakeLink link;
    ReconnectState reconnect;
    std::vector<int> triedAt;
    int tick = 0;
    bool comesBack = false;
    // Captures by reference, so each try records the loop's current tick and sees later changes to
    // comesBack.
    const auto reopen = [&](const std::string& name) {
        EXPECT_EQ(name, "COM7");
        triedAt.push_back(tick);
        link.open = comesBack;
        return comesBack;
    };

    EXPECT_FALSE(reconnect.Tick(reopen));  // not waiting: never tries
    reconnect.Start("COM7");
    EXPECT_TRUE(reconnect.Waiting());
    for (tick = 1; tick <= 40; ++tick) EXPECT_FALSE(reconnect.Tick(reopen)) << tick;
    EXPECT_EQ(triedAt, (std::vector<int>{20, 40}));

    comesBack = true;
    bool reconnected = false;
    // Start is not called again: the count runs on from the failed try at 40, so the next try
    // falls on 60.
    for (tick = 41; tick <= 60 && !reconnected; ++tick) reconnected = reconnect.Tick(reopen);
    EXPECT_TRUE(reconnected);
    EXPECT_EQ(triedAt.back(), 60);
    EXPECT_FALSE(reconnect.Waiting());
    EXPECT_TRUE(link.open);
}

TEST(ReconnectState, StoppingEndsTheTriesAndAFreshStartCountsAgain) {
    ReconnectState reconnect;
    int tries = 0;
    const auto reopen = [&](const std::string&) {
        ++tries;
        return false;
    };
    reconnect.Start("COM3");
    // Nineteen ticks stop one short of the first try.
    for (int i = 0; i < 19; ++i) reconnect.Tick(reopen);
    reconnect.Stop();
    // Without the Stop, forty more ticks would have been enough for two tries.
    for (int i = 0; i < 40; ++i) reconnect.Tick(reopen);
    EXPECT_EQ(tries, 0);
    reconnect.Start("COM4");
    // The nineteen ticks counted for COM3 must not carry over, or COM4 would be tried on its first
    // tick instead of its twentieth.
    for (int i = 0; i < 19; ++i) reconnect.Tick(reopen);
    EXPECT_EQ(tries, 0);
    reconnect.Tick(reopen);
    EXPECT_EQ(tries, 1);
    EXPECT_EQ(reconnect.PortName(), "COM4");
}

}  // namespace
}  // namespace Varnel
