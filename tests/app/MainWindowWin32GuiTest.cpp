// The main window as Windows hands it to other programs: the names a screen
// reader hears, asked through MSAA as screen readers ask, and the window's
// fixed sizes and plot at the screen's DPI (the test's Wine prefix sets it,
// VARNEL_TEST_DPI says which).
#include <windows.h>

#include <oleacc.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/scrolwin.h>

#include "app/MainFrame.h"
#include "display/Colours.h"
#include "display/PlotGeometry.h"
#include "display/WaveformPanel.h"

namespace Varnel {
namespace {

// What a client of MSAA gets for the window's client area, as UTF-8.
std::string NameHeard(wxWindow* window) {
    IAccessible* object = nullptr;
    if (FAILED(AccessibleObjectFromWindow(static_cast<HWND>(window->GetHWND()), OBJID_CLIENT,
                                          __uuidof(IAccessible),
                                          reinterpret_cast<void**>(&object))) ||
        !object) {
        return "<no accessible object>";
    }
    VARIANT self;
    VariantInit(&self);
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR name = nullptr;
    const HRESULT result = object->get_accName(self, &name);
    std::string heard = "<no name>";
    if (SUCCEEDED(result) && name) heard = wxString(name, SysStringLen(name)).utf8_string();
    SysFreeString(name);
    object->Release();
    return heard;
}

void ForEachDescendant(wxWindow* window, const std::function<void(wxWindow*)>& visit) {
    for (wxWindow* child : window->GetChildren()) {
        visit(child);
        ForEachDescendant(child, visit);
    }
}

const char* const kNames[] = {
    "Sync level",
    "Scope screen",
    "Sync position",
    "Channel 1 volts per division",
    "Channel 1 probe",
    "Show channel 1",
    "Channel 1 FFT",
    "Channel 2 volts per division",
    "Channel 2 probe",
    "Show channel 2",
    "Channel 2 FFT",
    "Sync source",
    "Sync polarity",
    "Sweep time per division",
    "Hold",
    "Generator 1 waveform",
    "Generator 1 frequency in hertz",
    "Generator 1 amplitude",
    "Generator 1 Set",
    "Generator 2 waveform",
    "Generator 2 frequency in hertz",
    "Generator 2 amplitude",
    "Generator 2 Set",
    "Serial port",
    "Refresh port list",
    "Defaults",
    "Log TX",
    "Log pane",
};

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_frame = new MainFrame();
        // Within the test's screen at any DPI, so that all of it is painted.
        m_frame->SetSize(m_frame->FromDIP(wxSize(760, 480)));
        m_frame->Show();
        m_frame->Update();
    }
    void TearDown() override { m_frame->Destroy(); }

    wxWindow* Named(const char* name) {
        wxWindow* window = wxWindow::FindWindowByName(name, m_frame);
        EXPECT_NE(window, nullptr) << name;
        return window;
    }

    MainFrame* m_frame = nullptr;
};

TEST_F(MainWindowTest, ScreenReadersHearEachControlsOwnName) {
    for (const char* name : kNames) {
        if (wxWindow* window = Named(name)) {
            EXPECT_EQ(NameHeard(window), name);
        }
    }
    // Every control the keyboard reaches is heard by a name of the table, and
    // no two by the same one. A panel around controls hands the focus on.
    const auto stop = [](wxWindow* window) {
        return window->AcceptsFocusFromKeyboard() && window->IsShownOnScreen();
    };
    std::multiset<std::string> heard;
    ForEachDescendant(m_frame, [&](wxWindow* window) {
        const wxWindowList& children = window->GetChildren();
        if (stop(window) && std::none_of(children.begin(), children.end(), stop)) {
            heard.insert(NameHeard(window));
        }
    });
    EXPECT_EQ(heard, std::multiset<std::string>(std::begin(kNames), std::end(kNames)));
    // The short visible labels stay as they were.
    EXPECT_EQ(Named("Generator 1 Set")->GetLabel(), "Set");
    EXPECT_EQ(Named("Show channel 2")->GetLabel(), "Show");
    EXPECT_EQ(Named("Channel 1 FFT")->GetLabel(), "FFT");
}

int ExpectedScale() {
    const char* dpi = std::getenv("VARNEL_TEST_DPI");
    return dpi ? std::atoi(dpi) / 96 : 1;
}

TEST_F(MainWindowTest, FixedSizesFollowTheScreensDpi) {
    const int scale = ExpectedScale();
    ASSERT_EQ(m_frame->GetDPIScaleFactor(), scale);
    EXPECT_EQ(Named("Generator 1 Set")->GetMinSize().x, 35 * scale);
    EXPECT_EQ(Named("Generator 2 frequency in hertz")->GetMinSize().x, 50 * scale);
    wxWindow* strip = Named("Generator 1 Set");
    while (strip && !dynamic_cast<wxScrolled<wxPanel>*>(strip)) strip = strip->GetParent();
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->GetMinSize().y, 125 * scale);
}

TEST_F(MainWindowTest, PlotIsPaintedAtTheScreensDevicePixels) {
    const int scale = ExpectedScale();
    auto* plot = dynamic_cast<WaveformPanel*>(Named("Scope screen"));
    ASSERT_NE(plot, nullptr);
    const wxSize device = plot->GetClientSize();
    const wxSize size = plot->PlotSize();
    ASSERT_EQ(size, device / scale);
    ASSERT_GT(size.y, 100);

    // The picture on screen, read back from the window after its paint.
    plot->Refresh();
    plot->Update();
    wxBitmap shot(device, 24);
    {
        wxClientDC screen(plot);
        wxMemoryDC dc(shot);
        ASSERT_TRUE(dc.Blit(0, 0, device.x, device.y, &screen, 0, 0));
    }
    const wxImage image = shot.ConvertToImage();
    // The sync position marker, placed in plot pixels, covers every device
    // column of its plot column down the plot: the layers have the window's
    // device size, neither stretched nor cut to a corner.
    const int marker = SyncMarkerX(size.x, plot->View().syncPosition);
    for (int dx = 0; dx < scale; ++dx) {
        int on = 0;
        for (int y = 0; y < device.y; ++y) {
            on += image.GetRed(marker * scale + dx, y) == MarkerColour.r &&
                  image.GetGreen(marker * scale + dx, y) == MarkerColour.g &&
                  image.GetBlue(marker * scale + dx, y) == MarkerColour.b;
        }
        EXPECT_GT(on, device.y / 2) << "device column " << dx << " of the marker";
    }
}

}  // namespace
}  // namespace Varnel
