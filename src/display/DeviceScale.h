#pragma once

class wxDC;
class wxFont;
class wxWindow;

namespace Varnel {

// How the plot's pixels, in which all its geometry is laid out, meet the
// screen's. GTK gives windows and DCs logical coordinates and scales them
// itself; wxMSW gives device pixels and leaves the scaling to the program.
struct DeviceScale {
    // Device pixels per plot pixel: 2 on a screen of twice the density.
    int devicePixels = 1;
    // The DC's own coordinate units per plot pixel.
    int dcUnits = 1;
};

DeviceScale DeviceScaleOf(const wxDC& dc);

// The window's coordinate units (client size, mouse) per plot pixel.
int WindowUnitsPerPlotPixel(const wxWindow& window);

// Makes a one-pixel pen on `dc`, drawn at `scale` device pixels per plot
// pixel, cover its own plot pixel's block of device pixels.
void AlignScaledPens(wxDC& dc, int scale);

// `font` as `window` would show it, sized in plot pixels for a DC whose user
// scale takes plot pixels to device pixels (where the toolkit sizes fonts for
// the screen already, they would otherwise be scaled twice).
wxFont InPlotPixels(const wxFont& font, const wxWindow& window);

// The scale at which the grid layer can be drawn for a layer of `scale`
// device pixels per plot pixel: `scale`, or 1 where the toolkit's scaled pens
// fail (the layer then widens each grid pixel to its block).
int GridDrawScale(int scale);

}  // namespace Varnel
