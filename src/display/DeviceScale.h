#pragma once

#include "display/PlotModel.h"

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

// `font` as `window` would show it, sized in plot pixels for a DC whose user
// scale takes plot pixels to device pixels (where the toolkit sizes fonts for
// the screen already, they would otherwise be scaled twice).
wxFont InPlotPixels(const wxFont& font, const wxWindow& window);

// What drawing the grid layer needs from the widget.
class GridLayerSource {
public:
    // Draws the whole layer, background first, with the DC's own calls, in
    // plot pixels: on a DC scaled to them, or on one where they are the
    // device's pixels.
    virtual void DrawInPlotPixels(wxDC& dc) = 0;
    // The layer's strokes in plot pixels, their texts laid out by `measure`.
    virtual const PlotScene& Compose(const TextMeasure& measure) = 0;
    // The font of a text of the scene, sized in plot pixels.
    virtual wxFont Font(PlotFont font) const = 0;
    // The colour under the strokes.
    virtual Rgb Background() const = 0;

protected:
    ~GridLayerSource() = default;
};

// Draws the grid layer on `dc`, an unscaled DC on a bitmap of `scale` device
// pixels per plot pixel: every one-pixel line `scale` device pixels wide, the
// texts set at the device's resolution.
void DrawScaledGridLayer(wxDC& dc, int scale, GridLayerSource& source);

}  // namespace Varnel
