// The cursors' mouse and key handling. Where they are drawn, with the
// readouts, comes from the plot model's overlay layer.
#include <wx/wx.h>

#include "display/DeviceScale.h"
#include "display/WaveformPanel.h"

namespace Varnel {

namespace {

constexpr int kCursorGrab = 5;  // pixels either side of a cursor that pick it up

}  // namespace

void WaveformPanel::OnMouse(wxMouseEvent& event) {
    event.Skip();
    const wxSize size = PlotSize();
    const wxPoint at = event.GetPosition() / WindowUnitsPerPlotPixel(*this);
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
        m_dragCursor = CursorAt(m_overlay.cursors, at.x, at.y, size.x, size.y, kCursorGrab);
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
        const int pixel = m_dragCursor < 2 ? at.x : at.y;
        PlaceCursor(m_overlay.cursors, m_dragCursor, pixel, size.x, size.y);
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
// Down) by a pixel, ten with Shift; Enter makes the other one of each pair
// active (Space stays Run/Stop, cursors or not). Tab always goes on to the next control (Shift+Tab back), so a
// keyboard user is never held in the plot.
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
    // Ctrl and Alt with an arrow belong to the window's keys (sweep, scale).
    if (!View().options.cursors || View().xyMode || event.ControlDown() || event.AltDown()) {
        event.Skip();
        return;
    }
    const wxSize size = PlotSize();
    const int step = event.ShiftDown() ? 10 : 1;
    switch (event.GetKeyCode()) {
        case WXK_LEFT:
            NudgeCursor(m_overlay.cursors, m_overlay.cursors.activeTime, -step, size.x, size.y);
            break;
        case WXK_RIGHT:
            NudgeCursor(m_overlay.cursors, m_overlay.cursors.activeTime, step, size.x, size.y);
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
