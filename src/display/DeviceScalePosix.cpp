// GTK (and the other toolkits with logical coordinates): the DC scales on its
// own, so the plot's pixels are the window's and only the layers are denser.
#include <algorithm>
#include <cmath>

#include <wx/dc.h>
#include <wx/font.h>
#include <wx/window.h>

#include "display/DeviceScale.h"

namespace Varnel {

DeviceScale DeviceScaleOf(const wxDC& dc) {
    DeviceScale scale;
    scale.devicePixels = std::max(1, static_cast<int>(std::lround(dc.GetContentScaleFactor())));
    return scale;
}

int WindowUnitsPerPlotPixel(const wxWindow&) {
    return 1;
}

wxFont InPlotPixels(const wxFont& font, const wxWindow&) {
    return font;
}

void DrawScaledGridLayer(wxDC& dc, int scale, GridLayerSource& source) {
    // Cairo's scaled pens cover whole blocks of device pixels and its text is
    // set at the device's resolution, so the DC's own scaling serves. It
    // centres a scaled one-pixel pen on the pixel's top-left corner, half a
    // block up and left of where the block is.
    dc.SetUserScale(scale, scale);
    dc.SetDeviceOrigin(scale / 2, scale / 2);
    source.DrawInPlotPixels(dc);
}

}  // namespace Varnel
