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
#include <wx/frame.h>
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
    "Generator 1 amplitude in volts",
    "Generator 1 Set",
    "Generator 2 waveform",
    "Generator 2 frequency in hertz",
    "Generator 2 amplitude",
    "Generator 2 amplitude in volts",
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
    // 125 pixels a row; at this width the strip flows into two rows.
    const int rows = strip->GetMinSize().y / (125 * scale);
    EXPECT_TRUE(rows == 1 || rows == 2) << strip->GetMinSize().y;
    EXPECT_EQ(strip->GetMinSize().y, rows * 125 * scale);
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

// The grid layer of a plot drawn at two device pixels per plot pixel, beside
// the same plot at one: its lines must be the plain picture's, each pixel
// widened to its 2 x 2 block, and its labels set at the device's resolution.
class PlotAtTwiceTheDensity : public ::testing::Test {
protected:
    void SetUp() override {
        m_frame = new wxFrame(nullptr, wxID_ANY, "plot");
        m_plot = new WaveformPanel(m_frame, wxID_ANY);
        PlotView view;
        // Every kind of label: time, frequency and decibel labels, and the
        // scale labels of both channels.
        view.showSpectrum = {true, false};
        view.options.spectrumDb = true;
        m_plot->SetView(view);
        m_frame->SetClientSize(m_frame->FromDIP(wxSize(660, 400)));
        m_frame->Show();
    }
    void TearDown() override { m_frame->Destroy(); }

    wxImage Render(const wxSize& size, int scale) {
        wxBitmap bitmap;
        EXPECT_TRUE(bitmap.CreateScaled(size.x, size.y, 24, scale));
        {
            wxMemoryDC dc(bitmap);
            m_plot->Draw(dc, size);
        }
        return bitmap.ConvertToImage();
    }

    // The labels' boxes in plot pixels, as the plot lays them out.
    std::vector<wxRect> LabelBoxes(const wxSize& size) {
        wxBitmap bitmap(size, 24);
        wxMemoryDC dc(bitmap);
        struct OnDc : TextMeasure {
            OnDc(wxDC& d, const WaveformPanel& p) : dc(d), plot(p) {}
            TextSize Measure(const std::string& text, PlotFont font) const override {
                dc.SetFont(plot.FontOf(font));
                const wxSize extent = dc.GetTextExtent(wxString::FromUTF8(text));
                return {extent.x, extent.y};
            }
            wxDC& dc;
            const WaveformPanel& plot;
        };
        PlotModel model = m_plot->Model();
        PlotScene scene;
        model.ComposeGrid(size.x, size.y, OnDc(dc, *m_plot), scene);
        std::vector<wxRect> boxes;
        for (const PlotStroke& s : scene) {
            if (s.kind != PlotStroke::Kind::Text) continue;
            dc.SetFont(m_plot->FontOf(s.font));
            const wxSize extent = dc.GetTextExtent(wxString::FromUTF8(s.text));
            boxes.emplace_back(s.x0, s.y0, extent.x, extent.y);
        }
        return boxes;
    }

    wxFrame* m_frame = nullptr;
    WaveformPanel* m_plot = nullptr;
};

bool IsColour(const wxImage& image, int x, int y, const Rgb& c) {
    return image.GetRed(x, y) == c.r && image.GetGreen(x, y) == c.g && image.GetBlue(x, y) == c.b;
}

TEST_F(PlotAtTwiceTheDensity, LinesAreThePlainPictureWidenedAndLabelsAreSharp) {
    const wxSize size(400, 240);
    const wxImage one = Render(size, 1);
    const wxImage two = Render(size, 2);
    ASSERT_EQ(two.GetSize(), size * 2);
    std::vector<wxRect> boxes = LabelBoxes(size);
    ASSERT_GT(boxes.size(), 20u);

    // Away from the labels every plot pixel is its block, of the plain
    // picture's colour: the dotted graticule's dots and the solid centre line
    // where they were, two device pixels wide. The sync markers are left
    // out: the raster layer draws them at either density.
    int gridPixels = 0;
    for (int y = 0; y < size.y; ++y) {
        for (int x = 0; x < size.x; ++x) {
            const bool nearLabel = std::any_of(boxes.begin(), boxes.end(), [&](const wxRect& r) {
                return wxRect(r).Inflate(2).Contains(x, y);
            });
            if (nearLabel || IsColour(one, x, y, MarkerColour)) continue;
            bool marker = false;
            for (int k = 0; k < 4; ++k) {
                marker |= IsColour(two, 2 * x + k % 2, 2 * y + k / 2, MarkerColour);
            }
            if (marker) continue;
            gridPixels += IsColour(one, x, y, GridColour);
            for (int k = 0; k < 4; ++k) {
                const int dx = 2 * x + k % 2, dy = 2 * y + k / 2;
                ASSERT_TRUE(two.GetRed(dx, dy) == one.GetRed(x, y) &&
                            two.GetGreen(dx, dy) == one.GetGreen(x, y) &&
                            two.GetBlue(dx, dy) == one.GetBlue(x, y))
                    << "device pixel " << dx << "," << dy << " of plot pixel " << x << "," << y;
            }
        }
    }
    EXPECT_GT(gridPixels, 2 * size.x);

    // Each label is set about twice as large as the plain one, within its
    // place (its size measured in the font it is drawn in, a plot pixel or
    // two apart), and somewhere in the labels a block is not one colour: they
    // were set at the device's resolution, not widened.
    int mixedBlocks = 0;
    for (const wxRect& box : boxes) {
        if (!wxRect(size).Contains(box)) continue;
        wxRect inkOne, inkTwo;
        for (int y = box.y; y < box.GetBottom() + 1; ++y) {
            for (int x = box.x; x < box.GetRight() + 1; ++x) {
                if (!IsColour(one, x, y, BackgroundColour)) inkOne.Union(wxRect(x, y, 1, 1));
                int background = 0;
                for (int k = 0; k < 4; ++k) {
                    const int dx = 2 * x + k % 2, dy = 2 * y + k / 2;
                    const bool blank = IsColour(two, dx, dy, BackgroundColour);
                    background += blank;
                    if (!blank) inkTwo.Union(wxRect(dx, dy, 1, 1));
                }
                mixedBlocks += background != 0 && background != 4;
            }
        }
        const std::string where = "label at " + std::to_string(box.x) + "," + std::to_string(box.y);
        ASSERT_FALSE(inkOne.IsEmpty()) << where;
        EXPECT_GE(inkTwo.width * 10, inkOne.width * 16) << where;
        EXPECT_GE(inkTwo.height * 10, inkOne.height * 16) << where;
    }
    EXPECT_GT(mixedBlocks, 100);
}

// Where the cursor colour lies, leaving out the cursors' lines across the
// plot: the readouts' frames.
wxRect ReadoutArea(const wxImage& image) {
    const int w = image.GetWidth(), h = image.GetHeight();
    std::vector<int> rows(h), columns(w);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const bool on = IsColour(image, x, y, CursorColour);
            rows[y] += on;
            columns[x] += on;
        }
    }
    wxRect area;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (rows[y] > w / 3 || columns[x] > h / 3) continue;
            if (IsColour(image, x, y, CursorColour)) area.Union(wxRect(x, y, 1, 1));
        }
    }
    return area;
}

TEST_F(PlotAtTwiceTheDensity, ReadoutsKeepTheirPlaceAndSize) {
    PlotView view = m_plot->View();
    view.options.cursors = true;
    m_plot->SetView(view);
    const wxSize size(400, 240);
    const wxRect one = ReadoutArea(Render(size, 1));
    const wxRect two = ReadoutArea(Render(size, 2));
    ASSERT_GT(one.width, 20);
    ASSERT_GT(one.height, 20);
    EXPECT_NEAR(two.x, 2 * one.x, 4);
    EXPECT_NEAR(two.y, 2 * one.y, 4);
    // Sized by the texts measured at the device's resolution, where small
    // glyphs are hinted a little narrower: twice the plain size, nearly.
    EXPECT_NEAR(two.width, 2 * one.width, one.width / 10 + 4);
    EXPECT_NEAR(two.height, 2 * one.height, one.height / 10 + 4);
}

}  // namespace
}  // namespace Varnel
