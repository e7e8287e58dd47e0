// Tools > Frequency Response... in the real main window, against the
// simulated board with an RC low-pass between generator 1 and channel 2.
#include <cmath>

#include <gtest/gtest.h>
#include <wx/menu.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

#include "protocol/Commands.h"
#include "response/ResponseFrame.h"
#include "response/ResponseIds.h"
#include "support/AppFixture.h"

namespace Varnel {
namespace {

class FrequencyResponse : public AppFixture {
protected:
    ResponseFrame* OpenWindow(MainFrameTestPeer& app) {
        app.Menu(ID_FrequencyResponse);
        for (wxWindow* w : wxTopLevelWindows) {
            if (auto* r = dynamic_cast<ResponseFrame*>(w)) return r;
        }
        return nullptr;
    }
    std::string LastGenerator() const {
        std::string last;
        for (const std::string& c : m_board->Received())
            if (c.rfind("%G", 0) == 0) last = c;
        return last;
    }
    Sim::BoardSim* m_board = nullptr;
};

TEST_F(FrequencyResponse, TheToolsMenuOpensAWindowThatSweepsThroughTheMainWindow) {
    Sim::SimOptions options;
    options.circuit = *Sim::ParseCircuit("rc-lowpass:1000");
    m_board = &StartBoard("COM200", options);
    MainFrameTestPeer& app = MakeFrame();
    ASSERT_TRUE(app.TickUntilFrame());

    wxMenuBar* bar = app.frame->GetMenuBar();
    const int tools = bar->FindMenu("Tools");
    ASSERT_NE(tools, wxNOT_FOUND);
    EXPECT_EQ(bar->GetMenu(static_cast<std::size_t>(tools))->GetLabel(ID_FrequencyResponse),
              "Frequency Response...");

    ResponseFrame* window = OpenWindow(app);
    ASSERT_NE(window, nullptr);
    // The same window again, not a second one.
    EXPECT_EQ(OpenWindow(app), window);

    window->FromField()->ChangeValue("500");
    window->ToField()->ChangeValue("2000");
    window->PerDecadeField()->SetValue(1);
    ASSERT_TRUE(window->StartSweep()) << window->StatusText();
    // The main window's ticks carry it: each generator setting's pause, the
    // frames, the next point.
    ASSERT_TRUE(app.TickUntil([&] { return !window->Sweeping(); }, 20000)) << window->StatusText();
    EXPECT_EQ(window->StatusText(), "Done: 2 points");
    ASSERT_EQ(window->Points().size(), 2u);
    for (const ResponsePoint& p : window->Points()) {
        ASSERT_TRUE(p.valid) << p.reason;
        const double x = p.frequencyHz / 1000.0;
        EXPECT_NEAR(p.gainDb, -10 * std::log10(1 + x * x), 0.2) << p.frequencyHz;
        EXPECT_NEAR(p.phaseDeg, -std::atan(x) * 180 / 3.14159265358979, 2.0) << p.frequencyHz;
    }
    // Generator 1 as its row shows it (never Set: off), the panel's scales.
    ASSERT_TRUE(app.TickUntil([&] { return !app.Acquisition().Settling(); }, 5000));
    EXPECT_EQ(LastGenerator(), FormatSigGenCommand(0, 0, 1000.0, 50));
    const Sim::BoardModel state = m_board->StateSnapshot();
    EXPECT_EQ(state.Range(0), app.Scale1()->GetSelection());
    EXPECT_EQ(state.Sweep(), app.Sweep()->GetSelection());
}

TEST_F(FrequencyResponse, ClosingTheMainWindowMidSweepPutsGeneratorOneBackFirst) {
    Sim::SimOptions options;
    options.circuit = *Sim::ParseCircuit("rc-lowpass:1000");
    m_board = &StartBoard("COM200", options);
    MainFrameTestPeer& app = MakeFrame();
    ASSERT_TRUE(app.TickUntilFrame());
    ResponseFrame* window = OpenWindow(app);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->StartSweep());
    // The first point is in and the second's generator setting is pausing.
    ASSERT_TRUE(app.TickUntil([&] { return window->Points().size() == 1; }, 10000));
    ASSERT_TRUE(app.Acquisition().Settling());
    app.ResponseBeforeClose();
    EXPECT_FALSE(window->Sweeping());
    // Whatever the board hears last from generator 1 is the panel's row.
    for (int i = 0; i < 200 && LastGenerator() != FormatSigGenCommand(0, 0, 1000.0, 50); ++i)
        wxMilliSleep(5);
    EXPECT_EQ(LastGenerator(), FormatSigGenCommand(0, 0, 1000.0, 50));
}

}  // namespace
}  // namespace Varnel
