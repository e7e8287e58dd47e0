#pragma once

#include "display/PlotModel.h"
#include "settings/PanelState.h"

namespace Varnel {

// The plot drawing this panel: `view` with the panel's part replaced. A scale
// or sweep without a selection keeps what `view` had. It lives with the plot,
// not with the panel, so the panel's header never reaches the display.
PlotView PlotViewOf(const PanelState& panel, PlotView view);

}  // namespace Varnel
