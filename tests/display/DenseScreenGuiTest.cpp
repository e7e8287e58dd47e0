// On a screen of two device pixels per plot pixel (GDK_SCALE=2) the plot is
// drawn at the screen's resolution, not stretched from the plot's own: the
// grid and markers fall on the doubled positions, while the labels' glyphs
// and the diagonal segments of a trace are set on the finer pixels.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>

#include "display/PanelFixture.h"
#include "display/WaveformPanel.h"
#include "protocol/FrameEncoder.h"

namespace Varnel {
namespace {

constexpr int kW = 640;
constexpr int kH = 400;
constexpr double kPi = 3.14159265358979323846;

using Testing::Is;

class DenseScreenTest : public Testing::PanelFixture {
protected:
    // The plot at kW x kH plot pixels on a DC of `scale` device pixels per plot pixel.
    wxImage Render(int scale) {
        wxBitmap bitmap;
        bitmap.CreateScaled(kW, kH, 24, scale);
        {
            wxMemoryDC dc(bitmap);
            EXPECT_EQ(dc.GetContentScaleFactor(), scale);
            m_panel->Draw(dc, wxSize(kW, kH));
        }
        return bitmap.ConvertToImage();
    }

    // Differing pixels between the scale-2 render and the scale-1 one doubled,
    // over the rows [y0, y1) of the doubled picture.
    static int Differing(const wxImage& dense, const wxImage& doubled, int y0, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = 0; x < dense.GetWidth(); ++x) {
                n += dense.GetRed(x, y) != doubled.GetRed(x, y) ||
                     dense.GetGreen(x, y) != doubled.GetGreen(x, y) ||
                     dense.GetBlue(x, y) != doubled.GetBlue(x, y);
            }
        }
        return n;
    }
};

// Unzoomed, and with the time plot zoomed x4, whose traces, grid and markers
// are laid out by the zoom at the layer's own resolution too.
TEST_F(DenseScreenTest, ScaleTwoIsDrawnAtDevicePixelsNotStretched) {
    TimeZoom zoomed;
    zoomed.ZoomAround(0.3, 2);
    for (const TimeZoom& zoom : {TimeZoom(), zoomed}) {
        SCOPED_TRACE(zoom.Factor());
        m_panel->SetZoom(zoom);
        // A sine spanning many divisions: every segment of its trace is diagonal.
        std::vector<std::int16_t> sine(4096), flat(4096, 0);
        for (int k = 0; k < 4096; ++k) {
            sine[k] = static_cast<std::int16_t>(
                std::lround(1500 * std::sin(2 * kPi * 3 * zoom.Factor() * k / 4096)));
        }
        PlotView view;
        view.showTrace = {true, false};
        m_panel->SetView(view);
        m_panel->SetFrameData(sine, flat, MakeFrameHeader(4096));

        const wxImage plain = Render(1);
        const wxImage dense = Render(2);
        ASSERT_EQ(plain.GetSize(), wxSize(kW, kH));
        ASSERT_EQ(dense.GetSize(), wxSize(2 * kW, 2 * kH));
        const wxImage doubled = plain.Scale(2 * kW, 2 * kH, wxIMAGE_QUALITY_NEAREST);

        // The grid in the same place: the solid centre line covers both device
        // rows of its plot row, and each vertical grid line both device columns.
        const GridGeometry grid = m_panel->Model().Grid(kW, kH);
        for (int dy = 0; dy < 2; ++dy) {
            int centre = 0;
            for (int x = 0; x < 2 * kW; ++x) centre += Is(dense, x, 2 * (kH / 2) + dy, GridColour);
            EXPECT_GT(centre, kW) << "centre line, device row " << dy;
        }
        for (int i = grid.FirstLine(); i <= grid.LastLine(); ++i) {
            const int x = grid.LineX(i);
            if (x < 0 || x >= kW) continue;
            for (int dx = 0; dx < 2; ++dx) {
                int same = 0, grid1 = 0;
                for (int y = 0; y < 2 * kH; ++y) {
                    const bool inDoubled = Is(doubled, 2 * x + dx, y, GridColour);
                    grid1 += inDoubled;
                    same += inDoubled && Is(dense, 2 * x + dx, y, GridColour);
                }
                EXPECT_GT(grid1, kH / 4) << "grid line " << i;
                EXPECT_GT(same, grid1 * 3 / 4) << "grid line " << i << " moved";
            }
        }
        // The sync markers as well, two device pixels wide.
        const ZoomSpan span = zoom.SpanAt(kW);
        const int marker = SyncMarkerX(kW * span.factor, view.syncPosition) - span.offset;
        for (int dx = 0; dx < 2 && marker >= 0 && marker < kW; ++dx) {
            int on = 0;
            for (int y = 0; y < 2 * kH; ++y) on += Is(dense, 2 * marker + dx, y, MarkerColour);
            EXPECT_GT(on, kH) << "marker column " << dx;
        }

        // The labels in the top division (time and scale labels) are set anew,
        // not stretched; the grid's own rows are left out.
        EXPECT_GT(Differing(dense, doubled, 4, 2 * grid.RowY(1) - 4), 100);

        // The trace keeps its shape and its width, on finer steps: every trace
        // pixel lies near the doubled trace, yet many are not the doubled ones,
        // and a column of the trace is at least two device pixels deep.
        int trace = 0, moved = 0, far = 0;
        for (int y = 0; y < 2 * kH; ++y) {
            for (int x = 0; x < 2 * kW; ++x) {
                if (!Is(dense, x, y, Channel1Colour)) continue;
                ++trace;
                moved += !Is(doubled, x, y, Channel1Colour);
                bool near = false;
                for (int dy = -3; dy <= 3 && !near; ++dy) {
                    for (int dx = -3; dx <= 3 && !near; ++dx) {
                        near = x + dx >= 0 && x + dx < 2 * kW && y + dy >= 0 && y + dy < 2 * kH &&
                               Is(doubled, x + dx, y + dy, Channel1Colour);
                    }
                }
                far += !near;
            }
        }
        EXPECT_GT(trace, 2 * kW * 2);  // two pixels thick at least along its whole width
        EXPECT_GT(moved, trace / 20);
        EXPECT_EQ(far, 0);
        for (int x = 0; x < 2 * kW; x += 37) {
            int depth = 0;
            for (int y = 0; y < 2 * kH; ++y) depth += Is(dense, x, y, Channel1Colour);
            EXPECT_GE(depth, 2) << "trace column " << x;
        }
    }
}

TEST_F(DenseScreenTest, PlainBitmapStaysAtPlotPixels) {
    // The picture export draws into a plain bitmap: one pixel per plot pixel,
    // the same picture whichever scale the screen had been painted at before.
    m_panel->SetFrameData(std::vector<std::int16_t>(1000, 300),
                          std::vector<std::int16_t>(1000, -300), MakeFrameHeader(1000));
    const wxImage before = Render(1);
    Render(2);
    const wxImage after = Render(1);
    ASSERT_EQ(after.GetSize(), wxSize(kW, kH));
    EXPECT_EQ(Differing(after, before, 0, kH), 0);
}

// The readouts on a dense screen: a panel that has painted them before, at
// either density and with other figures, draws what a new one draws.
TEST_F(DenseScreenTest, ReadoutsAtScaleTwoAsANewPanelDrawsThem) {
    std::vector<std::int16_t> sine(4096), square(4096);
    for (int k = 0; k < 4096; ++k) {
        sine[k] = static_cast<std::int16_t>(std::lround(1500 * std::sin(2 * kPi * 7 * k / 4096)));
        square[k] = static_cast<std::int16_t>((k / 300) % 2 ? 800 : -800);
    }
    PlotView view;
    view.showSpectrum = {true, true};
    view.options.measurements = true;
    view.options.cursors = true;
    const auto show = [&](WaveformPanel& panel, const std::vector<std::int16_t>& ch1) {
        panel.SetView(view);
        panel.SetFrameData(ch1, square, MakeFrameHeader(4096));
        panel.SetNotice("Lost COM3", true);
    };
    show(*m_panel, square);
    Render(1);
    Render(2);
    show(*m_panel, sine);
    Render(1);
    const wxImage again = Render(2);

    auto* fresh = new WaveformPanel(m_frame, wxID_ANY);
    show(*fresh, sine);
    wxBitmap bitmap;
    bitmap.CreateScaled(kW, kH, 24, 2);
    {
        wxMemoryDC dc(bitmap);
        fresh->Draw(dc, wxSize(kW, kH));
    }
    fresh->Destroy();
    const wxImage first = bitmap.ConvertToImage();
    ASSERT_EQ(again.GetSize(), first.GetSize());
    EXPECT_EQ(Differing(again, first, 0, 2 * kH), 0);
}

}  // namespace
}  // namespace Varnel
