// The acquisition cycle end to end: the real main window against the simulated
// board on a pseudo-terminal, driven tick by tick.
#include <algorithm>

#include "support/AppFixture.h"

namespace Varnel {
namespace {

using Sim::Fault;

class Acquisition : public AppFixture {
protected:
    int Requests() const {
        const auto cmds = m_board->Received();
        return static_cast<int>(std::count(cmds.begin(), cmds.end(), std::string("%z\r")));
    }
};

TEST_F(Acquisition, ConnectsAtStartAndEveryDecodedFrameIsFollowedByANewRequest) {
    StartBoard();
    MainFrameTestPeer& app = MakeFrame();
    EXPECT_TRUE(app.Port().IsOpen());
    EXPECT_NE(app.LogText().Find("Auto-connected to COM200\n"), wxNOT_FOUND) << app.LogText();
    ASSERT_TRUE(WaitForCommands(4));
    EXPECT_EQ(m_board->Received().back(), "%z\r");
    EXPECT_TRUE(app.FramePending());

    app.Tick();
    const WaveformPanel& panel = app.Panel();
    ASSERT_FALSE(panel.m_samples[0].empty());
    EXPECT_EQ(panel.m_samples[0].size(), panel.m_header.Points());
    EXPECT_EQ(panel.m_samples[1].size(), panel.m_header.Points());
    // The next request goes out in the same tick that decoded the frame.
    EXPECT_TRUE(app.FramePending());
    EXPECT_EQ(app.PendingTicks(), 0);
    ASSERT_TRUE(WaitForCommands(5));
    EXPECT_EQ(Requests(), 2);

    app.Tick(3);
    ASSERT_TRUE(WaitForCommands(8));
    EXPECT_EQ(Requests(), 5);
}

TEST_F(Acquisition, LogTxShowsTheRequestAndTheExactReceiveLines) {
    StartBoard();
    MainFrameTestPeer& app = MakeFrame();
    app.LogTx() = true;
    const wxString before = app.LogText();

    app.Tick();
    const WaveformPanel& panel = app.Panel();
    const FrameHeader& h = panel.m_header;
    const auto& a = panel.m_samples[0];
    const auto& b = panel.m_samples[1];
    const wxString expected =
        wxString::Format("RX: Points=%u SyncPos=%i uV/cnt=%u,%u Range=%u,%u Pts=%d\n", h.Points(),
                         h.SyncPos(), h.UvPerCnt1(), h.UvPerCnt2(), h.Range1(), h.Range2(),
                         int(a.size())) +
        wxString::Format("Pts: %d %d %d %d %d %d\n", a[0], a[1], a[2], a[3], a[4], a[5]) +
        wxString::Format("Pts: %d %d %d %d %d %d\n", b[0], b[1], b[2], b[3], b[4], b[5]) + "%z\r";
    EXPECT_EQ(app.LogText().Mid(before.length()), expected);
}

TEST_F(Acquisition, StrayBytesBeforeAFrameAreSkipped) {
    Sim::SimOptions options;
    options.faults = {Fault{Fault::Kind::StrayBytes, 10}};
    StartBoard("COM200", options);
    MainFrameTestPeer& app = MakeFrame();
    app.Tick();
    EXPECT_FALSE(app.Panel().m_samples[0].empty());
    EXPECT_EQ(app.PendingTicks(), 0);
}

TEST_F(Acquisition, AnUnansweredRequestIsRepeatedOnTheTenthTick) {
    Sim::SimOptions options;
    options.faults = {Fault{Fault::Kind::Silence, 1}};
    StartBoard("COM200", options);
    MainFrameTestPeer& app = MakeFrame();
    ASSERT_TRUE(WaitForCommands(4));
    for (int tick = 1; tick <= 9; ++tick) {
        app.Tick();
        EXPECT_EQ(app.PendingTicks(), tick);
        EXPECT_EQ(Requests(), 1) << "tick " << tick;
    }
    app.Tick();
    ASSERT_TRUE(WaitForCommands(5));
    EXPECT_EQ(Requests(), 2);
    EXPECT_TRUE(app.Panel().m_samples[0].empty());
    // The repeated request is answered normally.
    app.Tick();
    EXPECT_FALSE(app.Panel().m_samples[0].empty());
}

TEST_F(Acquisition, HoldStopsReadsAndRequestsUntilCleared) {
    StartBoard();
    MainFrameTestPeer& app = MakeFrame();
    ASSERT_TRUE(WaitForCommands(4));
    app.Hold() = true;
    app.Tick(3);
    EXPECT_TRUE(app.Panel().m_samples[0].empty());
    EXPECT_EQ(app.PendingTicks(), 0);
    EXPECT_EQ(Requests(), 1);

    app.Hold() = false;
    app.Tick();
    EXPECT_FALSE(app.Panel().m_samples[0].empty());
    ASSERT_TRUE(WaitForCommands(5));
    EXPECT_EQ(Requests(), 2);
}

TEST_F(Acquisition, RequestOnAClosedPortIsLoggedAndNothingBecomesPending) {
    MainFrameTestPeer& app = MakeFrame();
    app.Port().Close();
    app.FramePending() = false;
    app.RequestFrame();
    EXPECT_TRUE(app.LogText().EndsWith("Port not open\n"));
    EXPECT_FALSE(app.FramePending());
}

}  // namespace
}  // namespace Varnel
