#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include <wx/panel.h>

#include "analysis/Fft.h"
#include "protocol/FrameHeader.h"

class wxDC;

namespace Varnel {
struct GridGeometry;
struct PlotPoint;
}  // namespace Varnel

namespace Varnel {

// Display colours, as RGB triples so the toolkit-free layers can use them too.
struct Rgb {
    unsigned char r, g, b;
};
inline constexpr Rgb BackgroundColour{0, 0, 0};
inline constexpr Rgb Channel1Colour{0, 255, 255};
inline constexpr Rgb Channel2Colour{255, 255, 0};
inline constexpr Rgb GridColour{128, 128, 128};
inline constexpr Rgb MarkerColour{0, 255, 0};

// The oscilloscope screen. Holds the last frame and its spectra and paints
// everything on every repaint. Display members are written directly by the
// main window, which then calls Refresh.
class WaveformPanel : public wxPanel {
public:
    WaveformPanel(wxWindow* parent, wxWindowID id);
    ~WaveformPanel() override;

    void SetChannelScale(int channel, float millivoltsPerDivision);
    void SetFrameData(const std::vector<std::int16_t>& channel1,
                      const std::vector<std::int16_t>& channel2, const FrameHeader& header);

    // The whole paint pipeline into any DC of the given size: what OnPaint runs
    // on its buffered DC, and what tests and export run on a memory DC.
    void Draw(wxDC& dc, const wxSize& size);

    std::array<std::vector<std::int16_t>, 2> m_samples;
    FrameHeader m_header;
    std::array<std::vector<ComplexF>, 2> m_spectrum;
    std::array<bool, 2> m_showTrace{true, true};
    std::array<bool, 2> m_showSpectrum{false, false};
    bool m_xyMode = false;
    std::int32_t m_syncPosition = 50;
    std::int32_t m_syncLevel = 50;
    std::array<float, 2> m_scaleMv{1000.0f, 1000.0f};

private:
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);

    // Drawing steps, in the order Draw calls them.
    GridGeometry Grid(const wxSize& size) const;
    void DrawGrid(wxDC& dc, const wxSize& size);
    void DrawScaleLabels(wxDC& dc, const wxSize& size);
    void DrawSyncMarkers(wxDC& dc, const wxSize& size);
    void DrawTrace(wxDC& dc, const wxSize& size, int channel);
    void DrawXY(wxDC& dc, const wxSize& size);
    void DrawSpectrum(wxDC& dc, const wxSize& size, int channel);
    static void DrawPolyline(wxDC& dc, const Rgb& colour, const std::vector<PlotPoint>& points);

    wxDECLARE_EVENT_TABLE();
};

}  // namespace Varnel
