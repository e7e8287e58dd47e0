// The cursors' mouse and key handling. Where they are drawn, with the
// readouts, comes from the plot model's overlay layer.
#include <algorithm>

#include <wx/wx.h>

#include "display/DeviceScale.h"
#include "display/WaveformPanel.h"

namespace Varnel {

namespace {

constexpr int kCursorGrab = 5;  // pixels either side of a cursor that pick it up

}  // namespace

bool WaveformPanel::SetZoom(const TimeZoom& zoom) {
    if (zoom == m_model.Zoom()) return false;
    m_model.SetZoom(zoom);
    // Traces kept from another zoom would lie where nothing of this one is.
    m_persistence.Clear();
    Refresh();
    return true;
}

bool WaveformPanel::ZoomBy(int steps) {
    if (!m_model.TimePlotShown()) return false;
    TimeZoom zoom = m_model.Zoom();
    return zoom.ZoomAround(0.5, steps) && SetZoom(zoom);
}

bool WaveformPanel::ZoomReset() {
    TimeZoom zoom = m_model.Zoom();
    return zoom.Reset() && SetZoom(zoom);
}

// Ctrl+wheel zooms around the mouse, a notch a doubling; Shift+wheel, or a
// wheel that turns sideways, pans a division a notch. A plain wheel is left
// to the window.
void WaveformPanel::OnMouseWheel(wxMouseEvent& event) {
    const bool sideways = event.GetWheelAxis() == wxMOUSE_WHEEL_HORIZONTAL;
    if (!m_model.TimePlotShown() || !(sideways || event.ShiftDown() || event.ControlDown())) {
        event.Skip();
        return;
    }
    const int delta = event.GetWheelDelta() > 0 ? event.GetWheelDelta() : 120;
    m_wheelRest += event.GetWheelRotation();
    const int notches = m_wheelRest / delta;
    m_wheelRest -= notches * delta;
    if (notches == 0) return;
    const wxSize size = PlotSize();
    TimeZoom zoom = m_model.Zoom();
    if (sideways || event.ShiftDown()) {
        // Turning the wheel down, or sideways to the right, shows later times.
        zoom.Pan((sideways ? notches : -notches) / 10.0);
    } else if (size.x > 0) {
        const double at = double(event.GetPosition().x / WindowUnitsPerPlotPixel(*this)) / size.x;
        zoom.ZoomAround(at, notches);
    }
    SetZoom(zoom);
}

void WaveformPanel::OnMouse(wxMouseEvent& event) {
    event.Skip();
    const wxSize size = PlotSize();
    const wxPoint at = event.GetPosition() / WindowUnitsPerPlotPixel(*this);
    // The middle button drags the zoomed picture, whatever the cursors do.
    if (event.MiddleDown() && m_model.TimePlotShown()) {
        SetFocus();  // so that the zoom's keys reach the plot next
        m_panFromX = at.x;
        if (!HasCapture() && IsShownOnScreen()) CaptureMouse();
        return;
    }
    if (event.MiddleUp() && m_panFromX >= 0) {
        m_panFromX = -1;
        if (HasCapture() && m_dragCursor < 0) ReleaseMouse();
        return;
    }
    if (event.Dragging() && event.MiddleIsDown() && m_panFromX >= 0) {
        TimeZoom zoom = m_model.Zoom();
        zoom.Drag(at.x - m_panFromX, size.x);
        m_panFromX = at.x;
        SetZoom(zoom);
        return;
    }
    if (event.LeftDown() && m_onButton) {
        for (int i = 0; i < kPlotButtonCount; ++i) {
            if (!m_buttons[i].Contains(at.x, at.y)) continue;
            m_onButton(i);
            return;
        }
    }
    if (!View().options.cursors || View().xyMode) return;
    if (event.LeftDown()) {
        SetFocus();
        const ZoomSpan zoom = m_model.ZoomSpanAt(size.x);
        m_dragCursor = CursorAt(m_overlay.cursors, at.x + zoom.offset, at.y, size.x * zoom.factor,
                                size.y, kCursorGrab);
        if (m_dragCursor < 0) return;
        if (m_dragCursor < 2) {
            m_overlay.cursors.activeTime = m_dragCursor;
        } else {
            m_overlay.cursors.activeVolt = m_dragCursor;
        }
        // A window that is not on screen cannot hold the mouse (nor get it).
        if (!HasCapture() && IsShownOnScreen()) CaptureMouse();
        Refresh();
    } else if (event.Dragging() && m_dragCursor >= 0) {
        // The time cursors are placed on the frame as it is laid out
        // zoomed, held to the part on screen.
        const ZoomSpan zoom = m_model.ZoomSpanAt(size.x);
        const int pixel = m_dragCursor < 2 ? std::clamp(at.x, 0, size.x) + zoom.offset : at.y;
        PlaceCursor(m_overlay.cursors, m_dragCursor, pixel, size.x * zoom.factor, size.y);
        Refresh();
    } else if (event.LeftUp() && m_dragCursor >= 0) {
        m_dragCursor = -1;
        if (HasCapture()) ReleaseMouse();
    }
}

void WaveformPanel::OnMouseCaptureLost(wxMouseCaptureLostEvent&) {
    m_dragCursor = -1;
    m_panFromX = -1;
}

// Arrows move the active time cursor (Left, Right) and voltage cursor (Up,
// Down) by a pixel, ten with Shift; Enter makes the other one of each pair
// active (Space stays Run/Stop, cursors or not). Tab always goes on to the next control (Shift+Tab
// back), so a keyboard user is never held in the plot.
void WaveformPanel::OnKeyDown(wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_SPACE && !event.HasAnyModifiers() && m_onSpace) {
        m_onSpace();
        return;
    }
    if (event.GetKeyCode() == WXK_TAB && !event.ControlDown() && !event.AltDown()) {
        Navigate(event.ShiftDown() ? wxNavigationKeyEvent::IsBackward
                                   : wxNavigationKeyEvent::IsForward);
        return;
    }
    // Ctrl and Alt with an arrow belong to the window's keys (sweep, scale),
    // and Ctrl+Home to a recording's first frame.
    if (View().xyMode || event.ControlDown() || event.AltDown()) {
        event.Skip();
        return;
    }
    // The zoom's keys; one that changes nothing is passed on.
    TimeZoom zoom = m_model.Zoom();
    bool zoomKey = m_model.TimePlotShown();
    switch (event.GetKeyCode()) {
        case '+':
        case '=':
        case WXK_NUMPAD_ADD:
            zoom.ZoomAround(0.5, 1);
            break;
        case '-':
        case WXK_NUMPAD_SUBTRACT:
            zoom.ZoomAround(0.5, -1);
            break;
        case WXK_HOME:
        case WXK_NUMPAD_HOME:
            zoom.Reset();
            break;
        // Without the cursors, Left and Right pan a division (Shift: half the plot).
        case WXK_LEFT:
        case WXK_RIGHT:
            zoomKey = zoomKey && !View().options.cursors;
            if (zoomKey) {
                const double step = event.ShiftDown() ? 0.5 : 0.1;
                zoom.Pan(event.GetKeyCode() == WXK_LEFT ? -step : step);
            }
            break;
        default:
            zoomKey = false;
            break;
    }
    if (zoomKey) {
        if (!SetZoom(zoom)) event.Skip();
        return;
    }
    if (!View().options.cursors) {
        event.Skip();
        return;
    }
    const wxSize size = PlotSize();
    const int step = event.ShiftDown() ? 10 : 1;
    // A time cursor steps a pixel of the plot as it is laid out: zoomed, a
    // finer step of time.
    const int timeWidth = size.x * m_model.ZoomSpanAt(size.x).factor;
    switch (event.GetKeyCode()) {
        case WXK_LEFT:
            NudgeCursor(m_overlay.cursors, m_overlay.cursors.activeTime, -step, timeWidth, size.y);
            break;
        case WXK_RIGHT:
            NudgeCursor(m_overlay.cursors, m_overlay.cursors.activeTime, step, timeWidth, size.y);
            break;
        case WXK_UP:
            NudgeCursor(m_overlay.cursors, m_overlay.cursors.activeVolt, -step, size.x, size.y);
            break;
        case WXK_DOWN:
            NudgeCursor(m_overlay.cursors, m_overlay.cursors.activeVolt, step, size.x, size.y);
            break;
        case WXK_RETURN:
        case WXK_NUMPAD_ENTER:
            m_overlay.cursors.activeTime = 1 - m_overlay.cursors.activeTime;
            m_overlay.cursors.activeVolt = 5 - m_overlay.cursors.activeVolt;
            break;
        default:
            event.Skip();
            return;
    }
    Refresh();
}

}  // namespace Varnel
