// What the plot's persistence layer takes from a paint: the channels' time
// traces in the palette's colours, each in its own channel, with or without a
// spectrum over them, and X-Y's figure; never the references or M.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>

#include "display/PanelFixture.h"
#include "protocol/FrameEncoder.h"

namespace Varnel {
namespace {

constexpr int kW = 600;
constexpr int kH = 400;

struct Lit {
    int channel1 = 0;
    int channel2 = 0;
};

class PersistencePanel : public Testing::PanelFixture {
protected:
    // A frame of a sine on channel 1 and a square on channel 2, painted with
    // persistence on; how many pixels each channel's layer lit.
    Lit PaintOnce(const PlotView& view) {
        m_panel->SetView(view);
        m_panel->SetPersistence(PersistenceLevel::Infinite);
        std::vector<std::int16_t> ch1(1024), ch2(1024);
        for (int i = 0; i < 1024; ++i) {
            ch1[i] = static_cast<std::int16_t>(800 * std::sin(i / 40.0));
            ch2[i] = (i / 128) % 2 ? 600 : -600;
        }
        m_panel->SetFrameData(ch1, ch2, MakeFrameHeader(1024, 4));
        wxBitmap bitmap(kW, kH, 24);
        wxMemoryDC dc(bitmap);
        m_panel->Draw(dc, wxSize(kW, kH));
        Lit lit;
        const PersistenceLayer& layer = m_panel->Persistence();
        for (int y = 0; y < layer.Height(); ++y) {
            for (int x = 0; x < layer.Width(); ++x) {
                lit.channel1 += layer.Brightness(0, x, y) != 0;
                lit.channel2 += layer.Brightness(1, x, y) != 0;
            }
        }
        return lit;
    }
};

TEST_F(PersistencePanel, TakesEachChannelsTraceInItsOwnChannel) {
    struct Case {
        std::string name;
        bool safeColours, lightPlot, spectrum, xy;
        bool channel1Lit, channel2Lit;
    };
    const Case cases[] = {
        {"Classic", false, false, false, false, true, true},
        {"ColourBlindSafe", true, false, false, false, true, true},
        {"Light", false, true, false, false, true, true},
        {"UnderASpectrum", false, false, true, false, true, true},
        // The figure is one line, in the first channel of the layer.
        {"XY", false, false, false, true, true, false},
    };
    for (const Case& c : cases) {
        PlotView view = m_panel->View();
        view.options.safeColours = c.safeColours;
        view.options.lightPlot = c.lightPlot;
        view.showTrace = {true, true};
        view.showSpectrum = {c.spectrum, c.spectrum};
        view.xyMode = c.xy;
        m_panel->SetPersistence(PersistenceLevel::Off);  // empties it between cases
        const Lit lit = PaintOnce(view);
        EXPECT_EQ(lit.channel1 > 0, c.channel1Lit) << c.name;
        EXPECT_EQ(lit.channel2 > 0, c.channel2Lit) << c.name;
    }
}

// A channel whose trace is hidden lights nothing, its spectrum shown or not.
TEST_F(PersistencePanel, AHiddenTraceLightsNothing) {
    PlotView view = m_panel->View();
    view.showTrace = {true, false};
    view.showSpectrum = {false, true};
    const Lit lit = PaintOnce(view);
    EXPECT_GT(lit.channel1, 0);
    EXPECT_EQ(lit.channel2, 0);
}

}  // namespace
}  // namespace Varnel
