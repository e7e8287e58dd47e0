// The plot's zoom from the user's side: the wheel, the middle button, the
// keys and the View menu reach the zoom, the window's own keys are left to
// it, and a zoom undone gives back the very picture of x1.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>

#include "display/PanelFixture.h"
#include "protocol/FrameEncoder.h"
#include "support/AppFixture.h"

namespace Varnel {
namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 500;

class ZoomPanel : public Testing::PanelFixture {
protected:
    void SetUp() override {
        PanelFixture::SetUp();
        m_panel->SetSize(wxSize(kWidth, kHeight));
        std::vector<std::int16_t> sine(4096);
        for (std::size_t k = 0; k < sine.size(); ++k) {
            sine[k] = static_cast<std::int16_t>(1500.0 * std::sin(k * 0.05));
        }
        m_panel->SetFrameData(sine, std::vector<std::int16_t>(4096, -700),
                              MakeFrameHeader(4096, 10));
    }
    bool Send(wxEvent& event) {
        event.SetEventObject(m_panel);
        return m_panel->GetEventHandler()->ProcessEvent(event);
    }
    void Wheel(int x, int rotation, bool ctrl, bool shift) {
        wxMouseEvent event(wxEVT_MOUSEWHEEL);
        event.m_x = x;
        event.m_y = kHeight / 2;
        event.m_wheelRotation = rotation;
        event.m_wheelDelta = 120;
        event.SetControlDown(ctrl);
        event.SetShiftDown(shift);
        Send(event);
    }
    void Middle(wxEventType type, int x, bool down) {
        wxMouseEvent event(type);
        event.m_x = x;
        event.m_y = kHeight / 2;
        event.m_middleDown = down;
        Send(event);
    }
    // Whether the plot took the key (a key it passes on is skipped).
    bool Key(int code, bool ctrl = false, bool shift = false) {
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.m_keyCode = code;
        event.SetControlDown(ctrl);
        event.SetShiftDown(shift);
        event.SetEventObject(m_panel);
        m_panel->GetEventHandler()->ProcessEvent(event);
        return !event.GetSkipped();
    }
    wxImage Render() {
        wxBitmap bitmap(kWidth, kHeight, 24);
        {
            wxMemoryDC dc(bitmap);
            m_panel->Draw(dc, wxSize(kWidth, kHeight));
        }
        return bitmap.ConvertToImage();
    }
    template <class Change>
    void ChangeView(Change&& change) {
        PlotView view = m_panel->View();
        change(view);
        m_panel->SetView(view);
    }
};

bool SameImage(const wxImage& a, const wxImage& b) {
    return a.GetWidth() == b.GetWidth() && a.GetHeight() == b.GetHeight() &&
           std::equal(a.GetData(), a.GetData() + a.GetWidth() * a.GetHeight() * 3, b.GetData());
}

TEST_F(ZoomPanel, WheelAndMiddleButtonZoomAndPan) {
    ASSERT_EQ(m_panel->PlotSize(), wxSize(kWidth, kHeight));
    // A plain wheel is not the plot's.
    Wheel(200, 120, false, false);
    EXPECT_EQ(m_panel->Zoom().Factor(), 1);

    // Ctrl+wheel up zooms in around the mouse: what was under it stays.
    Wheel(200, 240, true, false);
    EXPECT_EQ(m_panel->Zoom().Factor(), 4);
    EXPECT_NEAR(m_panel->Zoom().FrameFraction(0.25), 0.25, 1e-12);
    Wheel(200, -120, true, false);
    EXPECT_EQ(m_panel->Zoom().Factor(), 2);
    EXPECT_NEAR(m_panel->Zoom().FrameFraction(0.25), 0.25, 1e-12);

    // Shift+wheel down pans on a division.
    const double start = m_panel->Zoom().Start();
    Wheel(200, -120, false, true);
    EXPECT_NEAR(m_panel->Zoom().Start(), start + 0.1 / 2, 1e-12);

    // The middle button drags the picture with the mouse.
    const double dragged = m_panel->Zoom().Start();
    Middle(wxEVT_MIDDLE_DOWN, 500, true);
    Middle(wxEVT_MOTION, 420, true);
    Middle(wxEVT_MIDDLE_UP, 420, false);
    EXPECT_NEAR(m_panel->Zoom().Start(), dragged + 80.0 / (kWidth * 2), 1e-12);
    Middle(wxEVT_MOTION, 300, false);  // released: no more drag
    EXPECT_NEAR(m_panel->Zoom().Start(), dragged + 80.0 / (kWidth * 2), 1e-12);

    // In X-Y mode the wheel does nothing to the zoom, which waits there.
    const TimeZoom kept = m_panel->Zoom();
    ChangeView([](PlotView& v) { v.xyMode = true; });
    Wheel(200, 120, true, false);
    EXPECT_EQ(m_panel->Zoom(), kept);
}

TEST_F(ZoomPanel, KeysZoomPanAndLeaveTheWindowsKeysAlone) {
    EXPECT_TRUE(Key('+'));
    EXPECT_TRUE(Key(WXK_NUMPAD_ADD));
    EXPECT_EQ(m_panel->Zoom().Factor(), 4);
    EXPECT_NEAR(m_panel->Zoom().FrameFraction(0.5), 0.5, 1e-12);
    EXPECT_TRUE(Key('-'));
    EXPECT_EQ(m_panel->Zoom().Factor(), 2);

    // Without the cursors, Left and Right pan (Shift: half the plot).
    EXPECT_TRUE(Key(WXK_RIGHT));
    EXPECT_NEAR(m_panel->Zoom().Start(), 0.25 + 0.05, 1e-12);
    EXPECT_TRUE(Key(WXK_LEFT, false, true));
    EXPECT_NEAR(m_panel->Zoom().Start(), 0.05, 1e-12);
    // With them, the arrows are the cursors' again.
    ChangeView([](PlotView& v) { v.options.cursors = true; });
    const TimeZoom before = m_panel->Zoom();
    const double cursor = m_panel->Cursors().timeX[0];
    EXPECT_TRUE(Key(WXK_RIGHT));
    EXPECT_EQ(m_panel->Zoom(), before);
    // A pixel of the plot zoomed x2: half a pixel of the whole frame's.
    EXPECT_NEAR(m_panel->Cursors().timeX[0], cursor + 1.0 / (2 * kWidth), 1e-9);

    // Ctrl+Home is a recording's first frame: passed on. Home alone is x1.
    EXPECT_FALSE(Key(WXK_HOME, true));
    EXPECT_EQ(m_panel->Zoom(), before);
    EXPECT_TRUE(Key(WXK_HOME));
    EXPECT_EQ(m_panel->Zoom().Factor(), 1);
    // At x1 a key that would change nothing is passed on, as before the zoom.
    EXPECT_FALSE(Key(WXK_HOME));
    EXPECT_FALSE(Key('-'));
}

TEST_F(ZoomPanel, AZoomUndoneGivesBackThePictureOfX1) {
    ChangeView([](PlotView& v) {
        v.options.cursors = true;
        v.options.measurements = true;
    });
    const wxImage whole = Render();
    Key('+');
    Key('+');
    Wheel(300, -120, false, true);  // the arrows are the cursors' here
    const wxImage zoomed = Render();
    EXPECT_FALSE(SameImage(zoomed, whole));
    Key(WXK_HOME);
    EXPECT_TRUE(SameImage(Render(), whole));
}

class ZoomMenu : public AppFixture {};

TEST_F(ZoomMenu, TheViewMenusItemsReachThePlot) {
    StartBoard();
    MainFrameTestPeer& app = MakeFrame();
    wxMenuBar* bar = app.frame->GetMenuBar();
    ASSERT_NE(bar->FindItem(ID_ZoomIn), nullptr);
    app.Menu(ID_ZoomIn);
    app.Menu(ID_ZoomIn);
    EXPECT_EQ(app.Panel().Zoom().Factor(), 4);
    app.Menu(ID_ZoomOut);
    EXPECT_EQ(app.Panel().Zoom().Factor(), 2);
    app.Menu(ID_ZoomReset);
    EXPECT_EQ(app.Panel().Zoom().Factor(), 1);
    // The plot's own menu has them too.
    EXPECT_NE(app.PlotMenu()->FindItem(ID_ZoomReset), nullptr);
}

}  // namespace
}  // namespace Varnel
