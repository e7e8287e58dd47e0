#include "display/WaveformPanel.h"

#include <wx/dcbuffer.h>
#include <wx/graphics.h>
#include <wx/wx.h>

#include "display/PlotGeometry.h"

namespace Varnel {
namespace {

wxColour ToColour(const Rgb& c) {
    return wxColour(c.r, c.g, c.b);
}

// Crisp one-pixel lines, as the board's screen is drawn on Windows: Cairo
// would otherwise smear every diagonal segment over several pixels.
void DisableAntialiasing(wxDC& dc) {
    if (wxGraphicsContext* gc = dc.GetGraphicsContext()) gc->SetAntialiasMode(wxANTIALIAS_NONE);
}

}  // namespace

wxBEGIN_EVENT_TABLE(WaveformPanel, wxPanel) EVT_PAINT(WaveformPanel::OnPaint)
    EVT_SIZE(WaveformPanel::OnSize) wxEND_EVENT_TABLE()

        WaveformPanel::WaveformPanel(wxWindow* parent, wxWindowID id)
    : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetDoubleBuffered(true);
}

WaveformPanel::~WaveformPanel() = default;

void WaveformPanel::SetChannelScale(int channel, float millivoltsPerDivision) {
    if (static_cast<unsigned>(channel) >= m_scaleMv.size()) return;
    m_scaleMv[channel] = millivoltsPerDivision;
    Refresh();
}

void WaveformPanel::SetFrameData(const std::vector<std::int16_t>& channel1,
                                 const std::vector<std::int16_t>& channel2,
                                 const FrameHeader& header) {
    if (&channel1 != &m_samples[0]) m_samples[0].assign(channel1.begin(), channel1.end());
    if (&channel2 != &m_samples[1]) m_samples[1].assign(channel2.begin(), channel2.end());
    m_header = header;
    for (std::size_t c = 0; c < 2; ++c) {
        const std::vector<std::int16_t>& samples = m_samples[c];
        if (!m_showSpectrum[c] || samples.empty()) continue;
        std::vector<ComplexF>& spectrum = m_spectrum[c];
        spectrum.resize(samples.size());
        for (std::size_t j = 0; j < samples.size(); ++j) {
            spectrum[j] = ComplexF(static_cast<float>(samples[j]), 0.0f);
        }
        const int n = static_cast<int>(spectrum.size());
        ApplyWindow(spectrum.data(), n);
        ComputeFft(spectrum.data(), n);
    }
    Refresh();
}

void WaveformPanel::OnSize(wxSizeEvent& event) {
    Refresh();
    event.Skip();
}

void WaveformPanel::OnPaint(wxPaintEvent&) {
    wxBufferedPaintDC dc(this, wxBUFFER_CLIENT_AREA);
    Draw(dc, GetClientSize());
}

void WaveformPanel::Draw(wxDC& dc, const wxSize& size) {
    DisableAntialiasing(dc);
    // Each paint starts in the panel's own font; the time and frequency labels
    // use it, the scale labels switch to their own.
    dc.SetFont(GetFont());
    dc.SetBackground(wxBrush(ToColour(BackgroundColour), wxBRUSHSTYLE_SOLID));
    dc.Clear();
    DrawGrid(dc, size);
    DrawScaleLabels(dc, size);
    if (m_xyMode) {
        DrawXY(dc, size);
        return;
    }
    DrawSyncMarkers(dc, size);
    for (int c = 0; c < 2; ++c) {
        if (m_showTrace[c]) DrawTrace(dc, size, c);
    }
    for (int c = 0; c < 2; ++c) {
        if (m_showSpectrum[c]) DrawSpectrum(dc, size, c);
    }
}

GridGeometry WaveformPanel::Grid(const wxSize& size) const {
    GridGeometry g;
    g.width = size.x;
    g.height = size.y;
    g.points = m_header.Points();
    g.sampleInterval = m_header.SampleInterval();
    g.syncPosition = m_syncPosition;
    g.haveChannel1Samples = !m_samples[0].empty();
    return g;
}

void WaveformPanel::DrawGrid(wxDC& dc, const wxSize& size) {
    const int w = size.x;
    const int h = size.y;
    const GridGeometry g = Grid(size);
    const wxColour grid = ToColour(GridColour);
    const bool timeLabels = m_showTrace[0] || m_showTrace[1];
    const bool frequencyLabels = m_showSpectrum[0] || m_showSpectrum[1];

    dc.SetPen(wxPen(grid, 1, wxPENSTYLE_DOT));
    for (int k = 0; k <= 10; ++k) {
        const int y = g.RowY(k);
        dc.DrawLine(0, y, w, y);
    }
    for (int i = -10; i <= 10; ++i) {
        const int x = g.LineX(i);
        dc.DrawLine(x, 0, x, h);
        if (timeLabels) {
            const wxString text = g.TimeLabel(i);
            wxCoord tw = 0, th = 0;
            dc.GetTextExtent(text, &tw, &th);
            dc.SetTextForeground(grid);
            const PlotPoint at = TimeLabelPos(x, tw);
            dc.DrawText(text, at.x, at.y);
        }
        if (frequencyLabels) {
            const wxString text = g.FrequencyLabel(i);
            wxCoord tw = 0, th = 0;
            dc.GetTextExtent(text, &tw, &th);
            dc.SetTextForeground(grid);
            const PlotPoint at = FrequencyLabelPos(x, tw, th, h);
            dc.DrawText(text, at.x, at.y);
        }
    }
    dc.SetPen(wxPen(grid, 1, wxPENSTYLE_SOLID));
    dc.DrawLine(0, h / 2, w, h / 2);
}

void WaveformPanel::DrawScaleLabels(wxDC& dc, const wxSize& size) {
    const int w = size.x;
    const int h = size.y;
    dc.SetFont(wxFont(8, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false,
                      wxEmptyString, wxFONTENCODING_DEFAULT));
    const bool show1 = m_showTrace[0] || m_showSpectrum[0];
    const bool show2 = m_showTrace[1] || m_showSpectrum[1];
    for (int i = 0; i <= 10; ++i) {
        if (show1) {
            const wxString text = ScaleLabelText(m_scaleMv[0], i);
            wxCoord tw = 0, th = 0;
            dc.GetTextExtent(text, &tw, &th);
            dc.SetTextForeground(ToColour(Channel1Colour));
            const PlotPoint at = Channel1ScaleLabelPos(w, h, i, tw, m_xyMode);
            dc.DrawText(text, at.x, at.y);
        }
        if (show2) {
            const wxString text = ScaleLabelText(m_scaleMv[1], i);
            wxCoord tw = 0, th = 0;
            dc.GetTextExtent(text, &tw, &th);
            dc.SetTextForeground(ToColour(Channel2Colour));
            const PlotPoint at = Channel2ScaleLabelPos(w, h, i, tw);
            dc.DrawText(text, at.x, at.y);
        }
    }
}

void WaveformPanel::DrawSyncMarkers(wxDC& dc, const wxSize& size) {
    const int w = size.x;
    const int h = size.y;
    dc.SetPen(wxPen(ToColour(MarkerColour), 1, wxPENSTYLE_SOLID));
    const int x = SyncMarkerX(w, m_syncPosition);
    dc.DrawLine(x, 0, x, h);
    const int y = SyncMarkerY(h, m_syncLevel);
    dc.DrawLine(0, y, w, y);
}

void WaveformPanel::DrawPolyline(wxDC& dc, const Rgb& colour,
                                 const std::vector<PlotPoint>& points) {
    // A polyline needs two points; a single one draws nothing, as on Windows.
    if (points.size() < 2) return;
    std::vector<wxPoint> line(points.size());
    for (std::size_t k = 0; k < points.size(); ++k) line[k] = wxPoint(points[k].x, points[k].y);
    dc.SetPen(wxPen(ToColour(colour), 1, wxPENSTYLE_SOLID));
    dc.DrawLines(static_cast<int>(line.size()), line.data(), 0, 0);
}

void WaveformPanel::DrawTrace(wxDC& dc, const wxSize& size, int channel) {
    const std::vector<std::int16_t>& samples = m_samples[channel];
    if (samples.empty()) return;
    std::vector<PlotPoint> points;
    TracePoints(samples.data(), samples.size(), m_header.Points(), !m_samples[0].empty(), size.x,
                size.y, points);
    DrawPolyline(dc, channel == 0 ? Channel1Colour : Channel2Colour, points);
}

void WaveformPanel::DrawXY(wxDC& dc, const wxSize& size) {
    std::vector<PlotPoint> points;
    XYPoints(m_samples[0].data(), m_samples[0].size(), m_samples[1].data(), m_samples[1].size(),
             size.x, size.y, points);
    DrawPolyline(dc, MarkerColour, points);
}

void WaveformPanel::DrawSpectrum(wxDC& dc, const wxSize& size, int channel) {
    const std::vector<ComplexF>& spectrum = m_spectrum[channel];
    if (spectrum.empty()) return;
    std::vector<PlotPoint> points;
    SpectrumPoints(spectrum.data(), spectrum.size(), size.x, size.y, points);
    DrawPolyline(dc, channel == 0 ? Channel1Colour : Channel2Colour, points);
}

}  // namespace Varnel
