// The View menu's measuring aids in the real main window against the
// simulated board: where the menu sits, the file the options live in, the
// readout of the frame on screen, and cursors moved by mouse and keys.
#include <string>
#include <vector>

#include <wx/menu.h>

#include "display/MeasureOverlay.h"
#include "support/AppFixture.h"

namespace Varnel {
namespace {

class MeasureView : public AppFixture {
protected:
    Sim::BoardSim& StartGenerators() {
        Sim::SimOptions options;
        options.generators = {Sim::GeneratorSetting{Sim::Waveform::Sine, 1000.0, 1.0},
                              Sim::GeneratorSetting{Sim::Waveform::Square, 250.0, 0.5}};
        return StartBoard("COM200", options);
    }
    void Mouse(wxEventType type, int x, int y, bool leftDown) {
        WaveformPanel& panel = m_peer->Panel();
        wxMouseEvent event(type);
        event.m_x = x;
        event.m_y = y;
        event.m_leftDown = leftDown;
        event.SetEventObject(&panel);
        panel.GetEventHandler()->ProcessEvent(event);
    }
    void Key(int code) {
        WaveformPanel& panel = m_peer->Panel();
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.m_keyCode = code;
        event.SetEventObject(&panel);
        panel.GetEventHandler()->ProcessEvent(event);
    }
};

TEST_F(MeasureView, ViewMenuSitsBetweenFileAndHelpAndRemembersInItsOwnFile) {
    StartBoard();
    MainFrameTestPeer& app = MakeFrame();
    wxMenuBar* bar = m_frame->GetMenuBar();
    // Tools (Frequency Response...) and Scope (Autoset, Run/Stop, Single) sit
    // between View and Help.
    ASSERT_EQ(bar->GetMenuCount(), 5u);
    EXPECT_EQ(bar->GetMenuLabelText(0), "File");
    EXPECT_EQ(bar->GetMenuLabelText(1), "View");
    EXPECT_EQ(bar->GetMenuLabelText(2), "Tools");  // Frequency Response...
    EXPECT_EQ(bar->GetMenuLabelText(3), "Scope");
    EXPECT_EQ(bar->GetMenuLabelText(4), "Help");
    EXPECT_FALSE(app.Panel().View().options.measurements);  // off on a first start

    app.Menu(ID_ViewMeasurements);
    app.Menu(ID_ViewSpanFirst + 3);                       // a tenth of the span
    EXPECT_EQ(app.Panel().View().options.traceWidth, 1);  // today's look until chosen
    EXPECT_TRUE(bar->IsChecked(ID_ViewTraceWidthFirst));
    app.Menu(ID_ViewTraceWidthFirst + 2);  // the projector's three pixels
    app.Menu(ID_ViewLargeLabels);
    EXPECT_TRUE(app.Panel().View().options.measurements);
    EXPECT_EQ(app.Panel().View().options.spectrumZoom, 10);
    EXPECT_EQ(app.Panel().View().options.traceWidth, 3);
    EXPECT_TRUE(app.Panel().View().options.largeLabels);
    EXPECT_TRUE(bar->IsChecked(ID_ViewMeasurements));
    EXPECT_TRUE(bar->IsChecked(ID_ViewTraceWidthFirst + 2));
    EXPECT_EQ(ReadFile(SettingsFolder() + "/view.cfg"),
              "Measurements 1\nCursors 0\nSpectrumDb 0\nSpectrumZoom 10\nTraceWidth 3\n"
              "LargeLabels 1\n");

    DestroyFrame();
    MainFrameTestPeer& again = MakeFrame();
    EXPECT_TRUE(again.Panel().View().options.measurements);
    EXPECT_EQ(again.Panel().View().options.spectrumZoom, 10);
    EXPECT_EQ(again.Panel().View().options.traceWidth, 3);
    EXPECT_TRUE(again.Panel().View().options.largeLabels);
    EXPECT_TRUE(m_frame->GetMenuBar()->IsChecked(ID_ViewMeasurements));
    EXPECT_TRUE(m_frame->GetMenuBar()->IsChecked(ID_ViewLargeLabels));
    std::unique_ptr<wxMenu> plotMenu = again.PlotMenu();
    EXPECT_TRUE(plotMenu->IsChecked(ID_ViewMeasurements));
    EXPECT_FALSE(plotMenu->IsChecked(ID_ViewCursors));
    EXPECT_TRUE(plotMenu->IsChecked(ID_ViewSpanFirst + 3));
}

TEST_F(MeasureView, ReadoutMeasuresTheHeldFrameOnScreen) {
    StartGenerators();
    MainFrameTestPeer& app = MakeFrame();
    app.Panel().SetSize(wxSize(800, 500));
    ASSERT_TRUE(app.TickUntilFrame());
    app.SetChecked(app.HoldCheck(), true);
    const std::vector<std::int16_t> held = app.Panel().Model().Samples(0);

    // Turned on under Hold: the frame already on screen is measured.
    app.Menu(ID_ViewMeasurements);
    const FrameMeasurements& m = app.Panel().Measurements();
    ASSERT_TRUE(m.channel[0].frequencyHz);
    EXPECT_NEAR(*m.channel[0].frequencyHz, 1000.0, 5.0);
    ASSERT_TRUE(m.channel[1].frequencyHz);
    EXPECT_NEAR(*m.channel[1].frequencyHz, 250.0, 1.25);
    EXPECT_EQ(app.Panel().Model().Samples(0), held);

    // Each readout box is framed in its channel's colour in its corner.
    const wxImage picture = app.PlotPicture().ConvertToImage();
    const PlotPoint left =
        ReadoutPos(Corner::TopLeft, picture.GetWidth(), picture.GetHeight(), 0, 0);
    ASSERT_EQ(picture.GetSize(), wxSize(800, 500));
    EXPECT_EQ(picture.GetRed(left.x, left.y), Channel1Colour.r);
    EXPECT_EQ(picture.GetGreen(left.x, left.y), Channel1Colour.g);
    EXPECT_EQ(picture.GetBlue(left.x, left.y), Channel1Colour.b);
}

TEST_F(MeasureView, CursorsFollowTheMouseAndTheArrowKeys) {
    StartBoard();
    MainFrameTestPeer& app = MakeFrame();
    app.Panel().SetSize(wxSize(800, 500));
    const wxSize size = app.Panel().GetClientSize();
    const int x = CursorPixel(app.Panel().Cursors().timeX[0], size.x);
    const int y = size.y / 2 + 3;  // clear of both voltage cursors

    // Off: the plot takes no mouse or keys.
    Mouse(wxEVT_LEFT_DOWN, x, y, true);
    Mouse(wxEVT_MOTION, x + 40, y, true);
    Mouse(wxEVT_LEFT_UP, x + 40, y, false);
    EXPECT_EQ(CursorPixel(app.Panel().Cursors().timeX[0], size.x), x);

    app.Menu(ID_ViewCursors);
    Mouse(wxEVT_LEFT_DOWN, x + 2, y, true);
    Mouse(wxEVT_MOTION, x + 40, y, true);
    Mouse(wxEVT_LEFT_UP, x + 40, y, false);
    EXPECT_EQ(CursorPixel(app.Panel().Cursors().timeX[0], size.x), x + 40);

    Key(WXK_RIGHT);
    EXPECT_EQ(CursorPixel(app.Panel().Cursors().timeX[0], size.x), x + 41);
    const int row = CursorPixel(app.Panel().Cursors().voltY[1], size.y);
    Key(WXK_RETURN);  // the other time cursor and the other voltage cursor
    Key(WXK_UP);
    EXPECT_EQ(CursorPixel(app.Panel().Cursors().voltY[1], size.y), row - 1);
    EXPECT_EQ(CursorPixel(app.Panel().Cursors().timeX[0], size.x), x + 41);
}

// "Voltage Cursors on Channel 2" reaches the plot's readout: the voltage
// lines name channel 2 and read its volts, and the item back off reads
// channel 1 again.
TEST_F(MeasureView, VoltageCursorsReadTheChannelTheMenuNames) {
    StartGenerators();
    MainFrameTestPeer& app = MakeFrame();
    app.Select(app.Scale2(), 7);  // a finer scale than channel 1's: other volts a count
    // A frame taken under the new scale (one already on its way has the old).
    const PlotModel& model = app.Panel().Model();
    ASSERT_TRUE(app.TickUntil([&] {
        return model.HasFrame() &&
               VoltsPerCount(model.Header(), 0) != VoltsPerCount(model.Header(), 1);
    }));
    app.Menu(ID_ViewCursors);
    class CharWidths : public TextMeasure {
        TextSize Measure(const std::string& text, PlotFont) const override {
            return {6 * static_cast<int>(text.size()), 11};
        }
    } measure;
    auto readout = [&] {
        OverlayState state;
        state.cursors = app.Panel().Cursors();
        PlotScene scene;
        app.Panel().Model().ComposeOverlay(800, 500, measure, state, scene);
        std::vector<std::string> lines;
        for (const PlotStroke& s : scene) {
            if (s.kind == PlotStroke::Kind::Text) lines.push_back(s.text);
        }
        return lines;
    };
    auto expected = [&](int channel) {
        return CursorLines(app.Panel().Cursors(), channel, model.Header().Points(),
                           model.Rate().SecondsPerSample(), model.View().syncPosition,
                           VoltsPerCount(model.Header(), channel));
    };
    EXPECT_EQ(readout(), expected(0));
    app.Menu(ID_ViewCursorsOnChannel2);
    EXPECT_TRUE(m_frame->GetMenuBar()->IsChecked(ID_ViewCursorsOnChannel2));
    EXPECT_EQ(readout(), expected(1));
    EXPECT_EQ(readout()[3].rfind("CH2 ", 0), 0u) << readout()[3];
    app.Menu(ID_ViewCursorsOnChannel2);
    EXPECT_EQ(readout(), expected(0));
}

}  // namespace
}  // namespace Varnel
