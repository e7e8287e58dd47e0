#include "settings/PanelState.h"

#include <gtest/gtest.h>

#include "display/PanelView.h"
#include "protocol/Commands.h"

namespace Varnel {
namespace {

bool operator==(const SettingsRecord& a, const SettingsRecord& b) {
    return WriteSettings(a) == WriteSettings(b);
}

// The window's start-up panel is what a missing settings file means, and
// Defaults differs from it only in the sweep.
TEST(PanelState, StartUpIsTheFreshRecordAndDefaultsTheFasterSweep) {
    EXPECT_TRUE(ToRecord(PanelState::StartUp()) == SettingsRecord());
    PanelState defaults = PanelState::Defaults();
    EXPECT_EQ(defaults.sweep, 1);
    defaults.sweep = PanelState::StartUp().sweep;
    EXPECT_TRUE(defaults == PanelState::StartUp());
}

// Every panel key of a file lands in the panel and back in the record; the
// port and the window are left to the window.
TEST(PanelState, SettingsTextRoundTripsThroughThePanel) {
    SettingsRecord record;
    record.scale1 = 3;
    record.scale2 = 6;
    record.sweep = 0;
    record.probe2 = 1;
    record.syncSource = 1;
    record.syncPolarity = 1;
    record.syncPos = 1234;
    record.syncLevel = -777;
    record.hold = true;
    record.fft1 = true;
    record.scope2 = false;
    record.sigGen1Wave = 6;
    record.sigGen1Freq = "2500";
    record.sigGen2Ampl = 125;
    record.comPort = "COM7";
    record.winX = 40;
    PanelState panel;
    int notPanel = 0;
    for (const SettingsEntry& e : ParseSettings(WriteSettings(record))) {
        if (!ApplySetting(panel, e)) ++notPanel;
    }
    EXPECT_EQ(notPanel, 5);  // ComPort and the four window values
    EXPECT_DOUBLE_EQ(panel.genVolts[1], 1.25);
    SettingsRecord back = ToRecord(panel);
    back.comPort = record.comPort;
    back.winX = record.winX;
    EXPECT_TRUE(back == record);
}

TEST(PanelState, BoardAndPlotFollowThePanel) {
    PanelState panel;
    panel.scale = {2, -1};  // channel 2's selector shows nothing
    panel.sweep = 0;
    panel.syncLevel = -300;
    panel.fft = {false, true};
    panel.scope = {true, false};
    const BoardSetup setup = BoardSetupOf(panel);
    EXPECT_EQ(setup.scale1, 2);
    EXPECT_EQ(setup.scale2, -1);
    EXPECT_TRUE(setup.xyMode);
    EXPECT_EQ(setup.syncLevel, -300);

    PlotView before;
    before.scaleMv = {1.0f, 123.0f};
    before.options.cursors = true;
    const PlotView view = PlotViewOf(panel, before);
    EXPECT_EQ(view.scaleMv[0], *ScaleMillivolts(2));
    EXPECT_EQ(view.scaleMv[1], 123.0f);  // no selection: the plot keeps its scale
    EXPECT_TRUE(view.xyMode);
    EXPECT_EQ(view.syncLevel, -300);
    EXPECT_EQ(view.showSpectrum, (std::array<bool, 2>{false, true}));
    EXPECT_EQ(view.showTrace, (std::array<bool, 2>{true, false}));
    EXPECT_TRUE(view.options.cursors);  // the View menu's part is not the panel's
    panel.sweep = -1;
    EXPECT_TRUE(PlotViewOf(panel, view).xyMode);
}

}  // namespace
}  // namespace Varnel
