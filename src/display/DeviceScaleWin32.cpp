// wxMSW with per-monitor DPI: windows and DCs address device pixels, a DC's
// content scale is its window's DPI over 96 (or its bitmap's own factor), and
// fonts come sized for the screen's DPI.
#include <algorithm>
#include <cmath>

#include <wx/dc.h>
#include <wx/font.h>
#include <wx/window.h>

#include "display/DeviceScale.h"

namespace Varnel {

namespace {

int Whole(double factor) {
    // Fractional factors (125 %, 150 %) round: the plot's one-pixel lines stay
    // whole device pixels rather than smearing over two.
    return std::max(1, static_cast<int>(std::lround(factor)));
}

}  // namespace

DeviceScale DeviceScaleOf(const wxDC& dc) {
    DeviceScale scale;
    scale.devicePixels = Whole(dc.GetContentScaleFactor());
    scale.dcUnits = scale.devicePixels;
    return scale;
}

int WindowUnitsPerPlotPixel(const wxWindow& window) {
    return Whole(window.GetDPIScaleFactor());
}

void AlignScaledPens(wxDC&, int) {
    // GDI widens a scaled pen from the pixel's corner down and right already.
}

wxFont InPlotPixels(const wxFont& font, const wxWindow& window) {
    wxFont f(font);
    f.WXAdjustToPPI(window.GetDPI() / WindowUnitsPerPlotPixel(window));
    return f;
}

int GridDrawScale(int) {
    // GDI draws a scaled one-pixel pen one device pixel thin, and a scaled
    // dotted pen not at all: the grid is drawn at plot pixels and widened.
    return 1;
}

}  // namespace Varnel
