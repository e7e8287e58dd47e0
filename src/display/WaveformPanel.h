#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <wx/bitmap.h>
#include <wx/panel.h>

#include "analysis/Fft.h"
#include "analysis/Measurements.h"
#include "display/Colours.h"
#include "display/LineRaster.h"
#include "display/MeasureOverlay.h"
#include "display/PlotGeometry.h"
#include "protocol/FrameHeader.h"
#include "settings/ViewOptions.h"

class wxDC;

namespace Varnel {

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
    // Forgets the frame on screen (its samples would be misread under new
    // scales or sweep); the plot shows the grid alone until the next frame.
    void ClearFrame();

    // Trouble the user must see without reading the log: drawn as a banner in
    // the plot's corner until replaced or cleared (an empty text). With
    // `staleFrame` the banner also says that the frame shown is from before
    // the trouble; the next frame, or ClearFrame, takes that line away.
    void SetNotice(const std::string& text, bool staleFrame = false);
    const std::string& Notice() const { return m_notice; }
    bool FrameIsStale() const { return m_staleFrame; }

    // What OnPaint draws: Draw, and while the plot has the focus a frame
    // inside its edge that pictures and exports never carry.
    void DrawOnScreen(wxDC& dc, const wxSize& size);

    // The whole paint pipeline into any DC of the given size: what OnPaint runs
    // on its buffered DC, and what tests and export run on a memory DC. The
    // grid and labels come from a cached layer; markers, traces and spectra are
    // rasterised into a pixel layer that reaches the DC in one blit.
    void Draw(wxDC& dc, const wxSize& size);

    // The same picture drawn step by step with the DC's own line calls: the
    // yardstick the fast path is checked against.
    void DrawReference(wxDC& dc, const wxSize& size);

    std::array<std::vector<std::int16_t>, 2> m_samples;
    FrameHeader m_header;
    std::array<std::vector<ComplexF>, 2> m_spectrum;
    std::array<bool, 2> m_showTrace{true, true};
    std::array<bool, 2> m_showSpectrum{false, false};
    bool m_xyMode = false;
    std::int32_t m_syncPosition = 50;
    std::int32_t m_syncLevel = 50;
    std::array<float, 2> m_scaleMv{1000.0f, 1000.0f};

    // The View menu's measuring aids (display/PanelOverlay.cpp): stores the
    // options and the channel the voltage cursors read, and repaints once.
    // With every option off the plot is drawn exactly as without them.
    void SetViewOptions(const ViewOptions& options, int cursorChannel);
    const ViewOptions& GetViewOptions() const { return m_view; }
    // Measurements of the frame on screen; kept up to date while shown.
    const FrameMeasurements& Measurements() const { return m_measurements; }
    const CursorSet& Cursors() const { return m_cursors; }

private:
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnMouse(wxMouseEvent& event);
    void OnMouseCaptureLost(wxMouseCaptureLostEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    // A keyboard user must see where the focus is.
    void OnFocusChange(wxFocusEvent& event);
    void DrawFocusFrame(wxDC& dc, const wxSize& size) const;

    // display/PanelOverlay.cpp: cursors and readouts, drawn with the DC's own
    // calls over the finished picture.
    struct ReadoutLine {
        std::string text;
        Rgb colour;
    };
    void DrawOverlay(wxDC& dc, const wxSize& size);
    void DrawReadout(wxDC& dc, const wxSize& size, Corner corner,
                     const std::vector<ReadoutLine>& lines);
    bool StyledSpectrum() const { return m_view.spectrumDb || m_view.spectrumZoom != 1; }
    SpectrumStyle StyleOfSpectrum(int channel) const;
    void SpectrumPlotPoints(int channel, int width, int height, std::vector<PlotPoint>& out) const;

    // Steps of the reference paint, in the order DrawReference calls them; the
    // grid layer of the fast paint is drawn with the first two.
    GridGeometry Grid(const wxSize& size) const;
    void DrawGrid(wxDC& dc, const wxSize& size);
    void DrawScaleLabels(wxDC& dc, const wxSize& size);
    void DrawSyncMarkers(wxDC& dc, const wxSize& size);
    void DrawTrace(wxDC& dc, const wxSize& size, int channel);
    void DrawXY(wxDC& dc, const wxSize& size);
    void DrawSpectrum(wxDC& dc, const wxSize& size, int channel);
    static void DrawPolyline(wxDC& dc, const Rgb& colour, const std::vector<PlotPoint>& points);
    // Last step of every paint, over whatever the plot shows.
    void DrawNotice(wxDC& dc, const wxSize& size);

    // How the pixel layer stores a pixel; the grid layer is kept in the same form.
    struct LayerFormat {
        int bytesPerPixel = 3;
        int red = 0;
        int green = 1;
        int blue = 2;
        bool operator==(const LayerFormat& o) const;
    };
    // What the grid layer shows; it is redrawn only when one of these changes.
    struct GridKey {
        int width = 0;
        int height = 0;
        std::int32_t syncPosition = 0;
        std::array<float, 2> scaleMv{};
        std::array<bool, 2> showTrace{};
        std::array<bool, 2> showSpectrum{};
        bool xyMode = false;
        std::uint32_t points = 0;
        std::uint32_t sampleInterval = 0;
        bool haveChannel1Samples = false;
        bool spectrumDb = false;
        int spectrumZoom = 1;
        LayerFormat format;
        bool operator==(const GridKey& o) const;
    };
    struct CairoLayer;

    GridKey CurrentGridKey(const wxSize& size, const LayerFormat& format) const;
    bool UpdateGridLayer(const wxSize& size, const LayerFormat& format);
    void ComposeLayer(const PixelLayer& layer);
    void RasterPlot(const PixelLayer& layer);
    bool DrawThroughCairo(wxDC& dc, const wxSize& size);
    bool DrawThroughBitmap(wxDC& dc, const wxSize& size);

    bool m_gridValid = false;
    GridKey m_gridKey;
    std::vector<std::uint8_t> m_gridPixels;    // the grid layer, rows of width pixels
    std::unique_ptr<CairoLayer> m_cairoLayer;  // pixel layer where the DC draws with Cairo
    wxBitmap m_plotBitmap;                     // pixel layer elsewhere
    std::vector<PlotPoint> m_points;           // reused by every polyline
    std::string m_notice;
    bool m_staleFrame = false;

    ViewOptions m_view;
    FrameMeasurements m_measurements;
    CursorSet m_cursors;
    int m_dragCursor = -1;
    int m_spectrumMargin = 0;  // rows the styled spectrum leaves to the frequency labels

    wxDECLARE_EVENT_TABLE();
};

}  // namespace Varnel
