/*
 * Copies the panel's settings over a by-value view, channel by channel and then the shared ones,
 * leaving its other fields as passed in.
 */
#include "display/PanelView.h"

#include <optional>

#include "protocol/Commands.h"

namespace Varnel {

PlotView PlotViewOf(const PanelState& p, PlotView view) {
    for (int c = 0; c < 2; ++c) {
        if (const std::optional<float> mv = ScaleMillivolts(p.scale[c])) view.scaleMv[c] = *mv;
        view.showTrace[c] = p.scope[c];
        view.showSpectrum[c] = p.fft[c];
    }
    // Sweep 0 turns XY mode on, 3 turns it off, and -1 leaves it alone.
    if (p.sweep >= 0) view.xyMode = p.sweep == 0;
    view.syncPosition = p.syncPosition;
    view.syncLevel = p.syncLevel;
    return view;
}

}  // namespace Varnel
