// Autoset, Run/Stop and Single from the window's menu, keys and plot against
// the simulated board with an outside signal: the panel, the board and the
// plot's words agree at the end.
#include <string>

#include <wx/bitmap.h>
#include <wx/combobox.h>
#include <wx/dcmemory.h>

#include "analysis/Averaging.h"
#include "app/ControlIds.h"
#include "display/WaveformPanel.h"
#include "settings/PanelState.h"
#include "support/AppFixture.h"

namespace Varnel {
namespace {

class Scope : public AppFixture {
protected:
    MainFrameTestPeer& ConnectedTo(Sim::InputSignal input) {
        Sim::SimOptions options;
        options.inputs[0] = input;
        StartBoard("COM200", options);
        MainFrameTestPeer& app = MakeFrame();
        EXPECT_TRUE(app.TickUntilFrame());
        return app;
    }
    // The board's state agrees with the panel's scales, sweep and sync.
    void ExpectBoardShows(const PanelState& p) {
        const Sim::BoardModel board = m_board->StateSnapshot();
        EXPECT_EQ(board.Range(0), p.scale[0]);
        EXPECT_EQ(board.Range(1), p.scale[1]);
        EXPECT_EQ(board.Sweep(), p.sweep);
        EXPECT_EQ(board.Sync().source, p.syncSource);
        EXPECT_EQ(board.Sync().polarity, p.syncPolarity);
        EXPECT_EQ(board.Sync().level, p.syncLevel);
    }
    // Commands reach the board one after another: wait for the last one.
    bool WaitUntilBoardHasLevel(int level) {
        return m_peer->TickUntil([&] { return m_board->StateSnapshot().Sync().level == level; });
    }
};

TEST_F(Scope, AutosetFromTheMenuAndUndoPutTheBoardWhereThePanelIs) {
    MainFrameTestPeer& app = ConnectedTo({Sim::Waveform::Sine, 1000, 1.0, 0});
    const PanelState before = app.PanelValue();
    app.Menu(ID_Autoset);
    EXPECT_EQ(app.Panel().Notice(), "Autoset\xE2\x80\xA6");
    ASSERT_TRUE(app.TickUntil([&] { return app.Panel().Notice().empty(); }, 5000));
    const PanelState found = app.PanelValue();
    EXPECT_EQ(found.scale[0], 6);
    EXPECT_EQ(found.sweep, 2);
    EXPECT_EQ(found.syncSource, 0);
    EXPECT_EQ(found.genWave, before.genWave);
    EXPECT_EQ(found.hold, before.hold);
    ASSERT_TRUE(WaitUntilBoardHasLevel(found.syncLevel));
    ExpectBoardShows(found);
    EXPECT_TRUE(app.LogText().Contains("Ch1 0.4V, Ch2 4.8V, Sweep 0.25 mSec/div, Sync Ch1 Rise"))
        << app.LogText();
    // The plot says it is running and triggered on the signal it found.
    ASSERT_TRUE(app.TickUntilFrame());
    EXPECT_EQ(app.Panel().Status(), "RUN  Auto  Trig'd");

    app.Menu(ID_UndoAutoset);
    EXPECT_EQ(app.PanelValue(), before);
    ASSERT_TRUE(WaitUntilBoardHasLevel(before.syncLevel));
    ExpectBoardShows(before);
}

TEST_F(Scope, AControlTouchedDuringAutosetCancelsItAndStillDoesItsJob) {
    MainFrameTestPeer& app = ConnectedTo({Sim::Waveform::Square, 250, 2.0, 0});
    const PanelState before = app.PanelValue();
    app.Menu(ID_Autoset);
    app.Select(app.Scale2(), 3);
    EXPECT_TRUE(app.LogText().EndsWith("Autoset cancelled\n")) << app.LogText();
    PanelState want = before;
    want.scale[1] = 3;
    EXPECT_EQ(app.PanelValue(), want);
    // Frames go on and nothing of Autoset comes back.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(app.TickUntilFrame());
    EXPECT_EQ(app.PanelValue(), want);
    ExpectBoardShows(want);
}

TEST_F(Scope, SingleHoldsTheNextTriggeredFrameAndSpaceRunsAgain) {
    MainFrameTestPeer& app = ConnectedTo({Sim::Waveform::Sine, 1000, 1.0, 0});
    app.Menu(ID_Autoset);  // a panel on which the signal triggers
    ASSERT_TRUE(app.TickUntil([&] { return app.Panel().Notice().empty(); }, 5000));
    ASSERT_TRUE(app.TickUntilFrame());

    app.Menu(ID_Single);
    EXPECT_EQ(app.Panel().Status().substr(0, 4), "WAIT");
    ASSERT_TRUE(app.TickUntil([&] { return app.Panel().Status().rfind("SINGLE", 0) == 0; }));
    EXPECT_EQ(app.Panel().Status(), "SINGLE  Auto  Trig'd");
    // Held: the board is asked for nothing more.
    const int requests = m_board->FrameRequests();
    app.Tick(20);
    EXPECT_EQ(m_board->FrameRequests(), requests);

    app.Menu(ID_RunStop);  // what Space on the plot does
    EXPECT_EQ(app.Panel().Status().substr(0, 3), "RUN");
    ASSERT_TRUE(app.TickUntilFrame());
    EXPECT_GT(m_board->FrameRequests(), requests);
    app.Menu(ID_RunStop);
    EXPECT_EQ(app.Panel().Status().substr(0, 4), "STOP");
    EXPECT_TRUE(app.PanelValue().hold);

    // Normal mode on a level the signal never reaches: armed, nothing shown.
    app.Menu(ID_TriggerNormal);
    app.Scroll(app.SyncLevelSlider(), 2000);
    EXPECT_EQ(app.Panel().LevelLine().rfind("Trig ", 0), 0u) << app.Panel().LevelLine();
    app.Menu(ID_Single);
    EXPECT_FALSE(app.PanelValue().hold);
    // Frames keep coming, each asked for by itself, none of them triggered.
    ASSERT_TRUE(app.TickUntil([&] { return app.Panel().Status() == "WAIT  Normal  Untriggered"; }));
    const int asked = m_board->FrameRequests();
    ASSERT_TRUE(app.TickUntil([&] { return m_board->FrameRequests() >= asked + 3; }));
    EXPECT_EQ(app.Panel().Status(), "WAIT  Normal  Untriggered");
}

TEST_F(Scope, WithThePortClosedNothingIsArmedAndTheLogSaysWhy) {
    MakeFrame();
    MainFrameTestPeer& app = *m_peer;
    const PanelState before = app.PanelValue();
    app.Menu(ID_Single);
    app.Menu(ID_Autoset);
    EXPECT_TRUE(app.LogText().EndsWith("Port not open\nPort not open\n")) << app.LogText();
    EXPECT_EQ(app.Panel().Status().rfind("RUN", 0), 0u);
    EXPECT_EQ(app.PanelValue(), before);
}

}  // namespace
}  // namespace Varnel

namespace Varnel {
namespace {

// Averaging counts the frames of one panel and starts again on a change of it.
TEST_F(Scope, AveragingCountsUpAndStartsAgainWhenASettingChanges) {
    MainFrameTestPeer& app = ConnectedTo({Sim::Waveform::Sine, 1000, 1.0, 0});
    app.Menu(ID_AverageFirst + 2);  // 4 frames
    auto status = [&] { return app.Panel().Status(); };
    ASSERT_TRUE(app.TickUntil([&] { return status().find("Avg 1/4") != std::string::npos; }));
    ASSERT_TRUE(app.TickUntil([&] { return status().find("Avg 4/4") != std::string::npos; }));
    app.Select(app.Scale1(), 6);
    ASSERT_TRUE(app.TickUntilFrame());
    EXPECT_NE(status().find("Avg 1/4"), std::string::npos) << status();
    app.Menu(ID_AverageFirst);  // Off
    ASSERT_TRUE(app.TickUntilFrame());
    EXPECT_EQ(status().find("Avg"), std::string::npos) << status();
}

}  // namespace
}  // namespace Varnel

namespace Varnel {
namespace {

// Persistence is the plot's: the menu sets its level and Clear, or any change
// of the settings, empties it.
TEST_F(Scope, PersistenceLevelFromTheMenuAndEmptiedOnAChange) {
    MainFrameTestPeer& app = ConnectedTo({Sim::Waveform::Sine, 1000, 1.0, 0});
    WaveformPanel& plot = app.Panel();
    // A paint as the window's: it lights the layer along the new frame's traces.
    auto paint = [&] {
        wxBitmap bitmap(600, 400, 24);
        wxMemoryDC dc(bitmap);
        plot.Draw(dc, wxSize(600, 400));
    };
    app.Menu(ID_PersistenceFirst + 3);
    EXPECT_EQ(plot.Persistence().Level(), PersistenceLevel::Infinite);
    ASSERT_TRUE(app.TickUntilFrame());
    paint();
    EXPECT_FALSE(plot.Persistence().Empty());
    app.Menu(ID_ClearPersistence);
    EXPECT_TRUE(plot.Persistence().Empty());

    ASSERT_TRUE(app.TickUntilFrame());
    paint();
    ASSERT_FALSE(plot.Persistence().Empty());
    app.Select(app.Scale1(), 5);  // a change of settings: the next frame starts it afresh
    ASSERT_TRUE(app.TickUntilFrame());
    EXPECT_TRUE(plot.Persistence().Empty());

    app.Menu(ID_PersistenceFirst);
    EXPECT_FALSE(plot.Persistence().On());
}

}  // namespace
}  // namespace Varnel
