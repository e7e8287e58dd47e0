#include "display/WaveformPanel.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/utils.h>

#include "display/PanelFixture.h"
#include "display/PlotGeometry.h"
#include "protocol/FrameEncoder.h"

namespace Varnel {
namespace {

constexpr int kWidth = 1320;
constexpr int kHeight = 800;

using Testing::Is;

class WaveformPanelTest : public Testing::PanelFixture {
protected:
    // Changes the view as the main window does: as a whole, through the setter.
    template <class Change>
    void ChangeView(Change&& change) {
        PlotView view = m_panel->View();
        change(view);
        m_panel->SetView(view);
    }

    wxImage Render(int w = kWidth, int h = kHeight) {
        wxBitmap bitmap(w, h, 24);
        {
            wxMemoryDC dc(bitmap);
            m_panel->Draw(dc, wxSize(w, h));
        }
        return bitmap.ConvertToImage();
    }

    // Channel 1 a flat +1024 (row h / 4), channel 2 a flat -1024 (row 3h / 4).
    void FlatFrame(std::uint32_t points = 1000) {
        m_panel->SetFrameData(std::vector<std::int16_t>(points, 1024),
                              std::vector<std::int16_t>(points, -1024),
                              MakeFrameHeader(points, 10));
    }
};

TEST_F(WaveformPanelTest, ConstructionStyleAndDefaults) {
    EXPECT_TRUE(m_panel->HasFlag(wxFULL_REPAINT_ON_RESIZE));
    EXPECT_FALSE(m_panel->HasFlag(wxTAB_TRAVERSAL));
    EXPECT_EQ(m_panel->GetBackgroundStyle(), wxBG_STYLE_PAINT);
    EXPECT_EQ(m_panel->View().syncPosition, 50);
    EXPECT_EQ(m_panel->View().syncLevel, 50);
    EXPECT_EQ(m_panel->Model().Header().Points(), 0u);
    EXPECT_TRUE(m_panel->Model().Samples(0).empty());
}

TEST_F(WaveformPanelTest, SetFrameDataCopiesAndTransformsOnlyEnabledChannels) {
    std::vector<std::int16_t> ch1(1024), ch2(1024, 7);
    for (int j = 0; j < 1024; ++j) ch1[j] = static_cast<std::int16_t>((j * 37) % 2000 - 1000);
    ChangeView([](PlotView& v) { v.showSpectrum = {true, false}; });
    m_panel->SetFrameData(ch1, ch2, MakeFrameHeader(1024, 4));

    const PlotModel& model = m_panel->Model();
    EXPECT_EQ(model.Samples(0), ch1);
    EXPECT_EQ(model.Samples(1), ch2);
    EXPECT_EQ(model.Header().SampleInterval(), 4u);
    std::vector<ComplexF> expected(ch1.begin(), ch1.end());
    ApplyWindow(expected.data(), 1024);
    ComputeFft(expected.data(), 1024);
    EXPECT_EQ(model.Spectrum(0), expected);
    EXPECT_TRUE(model.Spectrum(1).empty());

    // Handing the panel its own vectors keeps the samples, takes the header.
    m_panel->SetFrameData(model.Samples(0), model.Samples(1), MakeFrameHeader(1024, 8));
    EXPECT_EQ(model.Samples(0), ch1);
    EXPECT_EQ(model.Header().SampleInterval(), 8u);
    EXPECT_EQ(model.Spectrum(0), expected);
}

TEST_F(WaveformPanelTest, TimeModeDrawsGridMarkersAndTracesOnTheirRows) {
    FlatFrame();
    const wxImage image = Render();
    // Centre line grey across the width, except where the position marker
    // (drawn later) crosses it.
    const int markerX = SyncMarkerX(kWidth, 50);
    for (int x = 0; x < kWidth; ++x) {
        if (x != markerX) {
            ASSERT_TRUE(Is(image, x, kHeight / 2, GridColour)) << x;
        }
    }
    // Markers in green: the position line and the level line.
    for (int y = 300; y < 350; ++y) ASSERT_TRUE(Is(image, markerX, y, MarkerColour)) << y;
    const int levelY = SyncMarkerY(kHeight, 50);
    for (int x = 100; x < 1200; ++x) ASSERT_TRUE(Is(image, x, levelY, MarkerColour)) << x;
    // Traces over everything else on their rows.
    const int row1 = kHeight / 2 - 1024 * kHeight / 4096;
    const int row2 = kHeight / 2 + 1024 * kHeight / 4096;
    for (int x = 1; x < 1318; ++x) {
        ASSERT_TRUE(Is(image, x, row1, Channel1Colour)) << x;
        ASSERT_TRUE(Is(image, x, row2, Channel2Colour)) << x;
    }
    EXPECT_TRUE(Is(image, 700, 300, BackgroundColour));
}

TEST_F(WaveformPanelTest, XYModeDrawsTheFigureAloneWithoutTracesOrMarkers) {
    std::vector<std::int16_t> ramp(2048), flat(2048, -1024);
    for (int j = 0; j < 2048; ++j) ramp[j] = static_cast<std::int16_t>(j - 1024);
    m_panel->SetFrameData(ramp, flat, MakeFrameHeader(2048, 10));
    ChangeView([](PlotView& v) { v.xyMode = true; });
    const wxImage image = Render();

    const int row = kHeight / 2 + 1024 * kHeight / 4096;
    for (int x = kWidth / 2 - 320; x < kWidth / 2 + 320; ++x) {
        ASSERT_TRUE(Is(image, x, row, MarkerColour)) << x;
    }
    const int markerX = SyncMarkerX(kWidth, 50);
    for (int y = 100; y < kHeight - 100; ++y) {
        ASSERT_FALSE(Is(image, markerX, y, MarkerColour)) << y;
        for (int x = 100; x < kWidth - 100; ++x) {
            ASSERT_FALSE(Is(image, x, y, Channel1Colour)) << x << "," << y;
            ASSERT_FALSE(Is(image, x, y, Channel2Colour)) << x << "," << y;
        }
    }
}

// FFT ticked off while frames go on, then ticked again under Hold: the
// spectrum drawn must be the frame's on screen, not one left from before.
TEST_F(WaveformPanelTest, TickingFftAgainShowsTheSpectrumOfTheFrameOnScreen) {
    auto sine = [](int cycles) {
        std::vector<std::int16_t> s(1024);
        for (int j = 0; j < 1024; ++j)
            s[j] = static_cast<std::int16_t>(
                std::lround(1500.0 * std::sin(2 * M_PI * cycles * j / 1024)));
        return s;
    };
    const FrameHeader header = MakeFrameHeader(1024, 4);
    ChangeView([](PlotView& v) { v.showSpectrum = {true, false}; });
    m_panel->SetFrameData(sine(16), sine(16), header);
    ChangeView([](PlotView& v) { v.showSpectrum = {false, false}; });
    m_panel->SetFrameData(sine(100), sine(100), header);
    ChangeView([](PlotView& v) { v.showSpectrum = {true, false}; });
    const wxImage shown = Render();

    m_panel = new WaveformPanel(m_frame, wxID_ANY);
    ChangeView([](PlotView& v) { v.showSpectrum = {true, false}; });
    m_panel->SetFrameData(sine(100), sine(100), header);
    const wxImage expected = Render();
    ASSERT_EQ(shown.GetSize(), expected.GetSize());
    EXPECT_EQ(0, std::memcmp(shown.GetData(), expected.GetData(), kWidth * kHeight * 3));
}

TEST_F(WaveformPanelTest, SpectrumPeakIsDrawnAtEightyPercentHeight) {
    std::vector<std::int16_t> sine(1024);
    for (int j = 0; j < 1024; ++j) {
        sine[j] =
            static_cast<std::int16_t>(std::lround(1500.0 * std::sin(2 * M_PI * 16 * j / 1024)));
    }
    ChangeView([](PlotView& v) { v.showTrace = {false, false}; });
    ChangeView([](PlotView& v) { v.showSpectrum = {true, false}; });
    m_panel->SetFrameData(sine, std::vector<std::int16_t>(1024, 0), MakeFrameHeader(1024, 4));
    const wxImage image = Render();

    const int x = kWidth * 16 / 512;
    const int y = kHeight - static_cast<int>(static_cast<float>(kHeight) * 0.8f);
    bool lit = false;
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) lit = lit || Is(image, x + dx, y + dy, Channel1Colour);
    }
    EXPECT_TRUE(lit);
    // Nothing of channel 1 above the peak in the plot's middle.
    for (int yy = 50; yy < y - 1; ++yy) {
        for (int xx = 100; xx < 1200; ++xx) ASSERT_FALSE(Is(image, xx, yy, Channel1Colour));
    }
}

}  // namespace
}  // namespace Varnel

namespace Varnel {
namespace {

// The window holds what a paint event drew. Other tests in the same process
// (a splash that comes and goes) change how soon the window is mapped and
// what the root window shows where it stands, so the test waits for the
// panel's own paint event, not for a number of yields, and reads the
// window's pixels rather than the screen's. The timeout only ends a run that
// never gets one.
TEST_F(WaveformPanelTest, PaintEventDrawsThePlotOnTheWindow) {
    bool painted = false;
    m_panel->Bind(wxEVT_PAINT, [&painted](wxPaintEvent& event) {
        painted = true;
        event.Skip();  // the panel's own handler draws
    });
    m_frame->SetPosition(wxPoint(0, 0));
    m_frame->SetClientSize(400, 300);
    m_panel->SetSize(m_frame->GetClientSize());
    FlatFrame();
    m_frame->Show();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!painted && std::chrono::steady_clock::now() < end) {
        wxYield();
        wxMilliSleep(1);
    }
    ASSERT_TRUE(painted) << "the shown panel was never painted";

    const wxSize size = m_panel->GetClientSize();
    wxBitmap grab(size.x, size.y, 24);
    {
        wxClientDC window(m_panel);
        wxMemoryDC dc(grab);
        dc.Blit(0, 0, size.x, size.y, &window, 0, 0);
    }
    const wxImage image = grab.ConvertToImage();
    const int row1 = size.y / 2 - 1024 * size.y / 4096;
    EXPECT_TRUE(Is(image, size.x / 2, row1, Channel1Colour));
    EXPECT_TRUE(Is(image, size.x / 2 + 7, size.y / 2, GridColour));
}

// A new frame paints only the part of the window it changed: the grid back
// where the last lines lay, the new lines and the readouts. What the window
// then shows must be what a paint of the whole window shows.
TEST_F(WaveformPanelTest, AFramesPaintOfWhatChangedLeavesTheWindowAsAWholePaintWould) {
    bool painted = false;
    long paintedArea = 0;
    m_panel->Bind(wxEVT_PAINT, [&](wxPaintEvent& event) {
        event.Skip();
        // After the panel's own handler, which learns what the paint covers.
        m_panel->CallAfter([&] {
            paintedArea = 0;
            for (const PixelRect& r : m_panel->PaintedRects())
                paintedArea += long(r.x1 - r.x0 + 1) * (r.y1 - r.y0 + 1);
            painted = true;
        });
    });
    auto waitForPaint = [&] {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!painted && std::chrono::steady_clock::now() < end) {
            wxYield();
            wxMilliSleep(1);
        }
        return painted;
    };
    auto grab = [&] {
        const wxSize size = m_panel->GetClientSize();
        wxBitmap bitmap(size.x, size.y, 24);
        {
            wxClientDC window(m_panel);
            wxMemoryDC dc(bitmap);
            dc.Blit(0, 0, size.x, size.y, &window, 0, 0);
        }
        return bitmap.ConvertToImage();
    };
    auto frame = [&](std::int16_t level1, std::int16_t level2) {
        std::vector<std::int16_t> ch1(1000), ch2(1000);
        for (std::size_t i = 0; i < ch1.size(); ++i) {
            // A small square wave on each level, so the readouts have figures.
            const std::int16_t step = (i / 50) % 2 ? 40 : -40;
            ch1[i] = static_cast<std::int16_t>(level1 + step);
            ch2[i] = static_cast<std::int16_t>(level2 - step);
        }
        painted = false;
        m_panel->SetFrameData(ch1, ch2, MakeFrameHeader(1000, 10));
    };
    ChangeView([](PlotView& view) {
        view.options.measurements = true;
        view.options.cursors = true;
    });
    m_frame->SetPosition(wxPoint(0, 0));
    m_frame->SetClientSize(640, 480);
    m_panel->SetSize(m_frame->GetClientSize());
    frame(1024, -1024);
    m_frame->Show();
    ASSERT_TRUE(waitForPaint()) << "the shown panel was never painted";
    const wxSize size = m_panel->GetClientSize();

    struct Case {
        std::int16_t level1, level2;
    };
    // The lines move, cross, and come back; the readouts' figures change.
    const Case cases[] = {{1536, -512}, {-1024, 1024}, {300, 300}, {1024, -1024}};
    const long whole = long(size.x) * size.y;
    for (const Case& c : cases) {
        // The toolkit may still be settling the new window (its size, an
        // expose) and paint the whole of it with a frame: then the frame is
        // given again, until one paints only what it changed.
        for (int tries = 0; tries < 5; ++tries) {
            frame(c.level1, c.level2);
            ASSERT_TRUE(waitForPaint()) << c.level1;
            if (paintedArea < whole) break;
        }
        // Lines across the plot and four readouts, but not the whole window.
        EXPECT_LT(paintedArea, whole * 3 / 4) << c.level1;
        const wxImage part = grab();
        painted = false;
        m_panel->Refresh();
        ASSERT_TRUE(waitForPaint()) << c.level1;
        EXPECT_EQ(paintedArea, whole) << c.level1;
        const wxImage all = grab();
        ASSERT_EQ(part.GetWidth(), all.GetWidth());
        ASSERT_EQ(part.GetHeight(), all.GetHeight());
        long differ = 0;
        for (int y = 0; y < all.GetHeight(); ++y) {
            for (int x = 0; x < all.GetWidth(); ++x) {
                if (part.GetRed(x, y) != all.GetRed(x, y) ||
                    part.GetGreen(x, y) != all.GetGreen(x, y) ||
                    part.GetBlue(x, y) != all.GetBlue(x, y)) {
                    ++differ;
                }
            }
        }
        EXPECT_EQ(differ, 0) << "levels " << c.level1 << ", " << c.level2;
        // The new trace is there, where a plain paint puts it.
        const int row1 = size.y / 2 - (c.level1 + 40) * size.y / 4096;
        bool found = false;
        for (int x = 0; x < size.x && !found; ++x) found = Is(part, x, row1, Channel1Colour);
        EXPECT_TRUE(found) << c.level1;
    }
}

}  // namespace
}  // namespace Varnel
