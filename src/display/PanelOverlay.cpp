// The scope screen's measuring aids: the readouts of measurements and cursors,
// the cursors themselves with their mouse and key handling, and the spectrum
// as the View menu shapes it. Geometry and texts come from MeasureOverlay;
// this file only stores state, measures texts and draws.
#include <algorithm>

#include <wx/dc.h>
#include <wx/graphics.h>
#include <wx/wx.h>

#include "analysis/SpectrumPeak.h"
#include "display/DeviceScale.h"
#include "display/WaveformPanel.h"

namespace Varnel {

namespace {

// Orange: none of the channels, the grid or the markers use it.
constexpr Rgb kCursorColour{255, 160, 0};
constexpr int kCursorGrab = 5;  // pixels either side of a cursor that pick it up

wxColour Colour(const Rgb& c) {
    return wxColour(c.r, c.g, c.b);
}

}  // namespace

void WaveformPanel::DrawReadout(wxDC& dc, const wxSize& size, Corner corner,
                                const std::vector<ReadoutLine>& lines) {
    if (lines.empty()) return;
    constexpr int kPad = 3;
    int width = 0;
    int lineHeight = 0;
    std::vector<wxString> texts;
    for (const ReadoutLine& line : lines) {
        texts.push_back(wxString::FromUTF8(line.text.c_str()));
        wxCoord tw = 0, th = 0;
        dc.GetTextExtent(texts.back(), &tw, &th);
        width = std::max(width, static_cast<int>(tw));
        lineHeight = std::max(lineHeight, static_cast<int>(th));
    }
    const int boxWidth = width + 2 * kPad;
    const int boxHeight = lineHeight * static_cast<int>(lines.size()) + 2 * kPad;
    const PlotPoint at =
        ReadoutPos(corner, size.x, size.y, boxWidth, boxHeight, View().options.largeLabels);
    // An opaque box keeps the figures legible over traces and grid alike.
    dc.SetPen(wxPen(Colour(lines.front().colour), 1, wxPENSTYLE_SOLID));
    dc.SetBrush(wxBrush(Colour(BackgroundColour), wxBRUSHSTYLE_SOLID));
    dc.DrawRectangle(at.x, at.y, boxWidth, boxHeight);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        dc.SetTextForeground(Colour(lines[i].colour));
        dc.DrawText(texts[i], at.x + kPad, at.y + kPad + lineHeight * static_cast<int>(i));
    }
}

void WaveformPanel::DrawOverlay(wxDC& dc, const wxSize& size) {
    const PlotView& view = View();
    const FrameHeader& header = m_model.Header();
    if (!view.options.measurements && !view.options.cursors) return;
    // Crisp one-pixel frames and cursors, as the rest of the picture; the fast
    // paint reaches here on a DC that would smooth them.
    if (wxGraphicsContext* gc = dc.GetGraphicsContext()) gc->SetAntialiasMode(wxANTIALIAS_NONE);
    const int w = size.x;
    const int h = size.y;
    dc.SetFont(FontOf(PlotFont::ScaleLabels));
    const Rgb colours[2] = {Channel1Colour, Channel2Colour};

    // Time cursors mean nothing on the X-Y figure, which has no time axis.
    if (view.options.cursors && !view.xyMode) {
        for (int i = 0; i < kCursorCount; ++i) {
            const bool active = i == m_cursors.activeTime || i == m_cursors.activeVolt;
            dc.SetPen(
                wxPen(Colour(kCursorColour), 1, active ? wxPENSTYLE_SOLID : wxPENSTYLE_SHORT_DASH));
            if (i < 2) {
                const int x = CursorPixel(m_cursors.timeX[i], w);
                dc.DrawLine(x, 0, x, h);
            } else {
                const int y = CursorPixel(m_cursors.voltY[i - 2], h);
                dc.DrawLine(0, y, w, y);
            }
        }
        std::vector<ReadoutLine> lines;
        for (const std::string& text :
             CursorLines(m_cursors, header.Points(), header.SampleInterval(), view.syncPosition,
                         VoltsPerCount(header, m_cursors.voltChannel))) {
            lines.push_back({text, kCursorColour});
        }
        DrawReadout(dc, size, Corner::BottomLeft, lines);
    }

    if (view.options.measurements) {
        for (int c = 0; c < 2; ++c) {
            if (!(view.showTrace[c] || view.showSpectrum[c] || view.xyMode)) continue;
            std::vector<ReadoutLine> lines;
            for (const std::string& text : MeasurementLines(Measurements().channel[c], c)) {
                lines.push_back({text, colours[c]});
            }
            DrawReadout(dc, size, c == 0 ? Corner::TopLeft : Corner::TopRight, lines);
        }
        // Each spectrum on screen names its strongest component.
        std::vector<ReadoutLine> peaks;
        for (int c = 0; c < 2 && !view.xyMode; ++c) {
            const std::vector<ComplexF>& s = m_model.Spectrum(c);
            if (!view.showSpectrum[c] || s.empty()) continue;
            peaks.push_back(
                {SpectrumPeakLine(c, FindSpectrumPeak(s.data(), s.size(), SampleSeconds(header),
                                                      VoltsPerCount(header, c))),
                 colours[c]});
        }
        DrawReadout(dc, size, Corner::BottomRight, peaks);
    }
}

void WaveformPanel::OnMouse(wxMouseEvent& event) {
    event.Skip();
    if (!View().options.cursors || View().xyMode) return;
    const wxSize size = PlotSize();
    const wxPoint at = event.GetPosition() / WindowUnitsPerPlotPixel(*this);
    if (event.LeftDown()) {
        SetFocus();
        m_dragCursor = CursorAt(m_cursors, at.x, at.y, size.x, size.y, kCursorGrab);
        if (m_dragCursor < 0) return;
        if (m_dragCursor < 2) {
            m_cursors.activeTime = m_dragCursor;
        } else {
            m_cursors.activeVolt = m_dragCursor;
        }
        // A window that is not on screen cannot hold the mouse (nor get it).
        if (!HasCapture() && IsShownOnScreen()) CaptureMouse();
        Refresh();
    } else if (event.Dragging() && m_dragCursor >= 0) {
        const int pixel = m_dragCursor < 2 ? at.x : at.y;
        PlaceCursor(m_cursors, m_dragCursor, pixel, size.x, size.y);
        Refresh();
    } else if (event.LeftUp() && m_dragCursor >= 0) {
        m_dragCursor = -1;
        if (HasCapture()) ReleaseMouse();
    }
}

void WaveformPanel::OnMouseCaptureLost(wxMouseCaptureLostEvent&) {
    m_dragCursor = -1;
}

// Arrows move the active time cursor (Left, Right) and voltage cursor (Up,
// Down) by a pixel, ten with Shift; Tab makes the other one of each pair active.
void WaveformPanel::OnKeyDown(wxKeyEvent& event) {
    // Ctrl and Alt with an arrow belong to the window's keys (sweep, scale).
    if (!View().options.cursors || View().xyMode || event.ControlDown() || event.AltDown()) {
        event.Skip();
        return;
    }
    const wxSize size = PlotSize();
    const int step = event.ShiftDown() ? 10 : 1;
    switch (event.GetKeyCode()) {
        case WXK_LEFT:
            NudgeCursor(m_cursors, m_cursors.activeTime, -step, size.x, size.y);
            break;
        case WXK_RIGHT:
            NudgeCursor(m_cursors, m_cursors.activeTime, step, size.x, size.y);
            break;
        case WXK_UP:
            NudgeCursor(m_cursors, m_cursors.activeVolt, -step, size.x, size.y);
            break;
        case WXK_DOWN:
            NudgeCursor(m_cursors, m_cursors.activeVolt, step, size.x, size.y);
            break;
        case WXK_TAB:
            m_cursors.activeTime = 1 - m_cursors.activeTime;
            m_cursors.activeVolt = 5 - m_cursors.activeVolt;
            break;
        default:
            event.Skip();
            return;
    }
    Refresh();
}

}  // namespace Varnel
