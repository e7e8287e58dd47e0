#pragma once

#include <vector>

namespace Varnel {

struct ScreenRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const ScreenRect& o) const {
        return x == o.x && y == o.y && width == o.width && height == o.height;
    }
};

// The window's geometry as the settings file keeps it; -1 is "not stored",
// the toolkit's own rule for a coordinate to keep.
struct StoredGeometry {
    int x = -1;
    int y = -1;
    int width = -1;
    int height = -1;
};

// Where the main window opens and how big, in the toolkit's (logical) pixels.
// `workAreas` are the work areas (the screen less panels and docks) of the
// displays connected now, the primary one first. The size is the stored one,
// else `firstSize`, never larger than the work area of the display the window
// opens on: the one that holds most of the stored window, or, when no
// position is stored or the stored window is on no display (a monitor that
// has gone), the primary one, centred there. A stored position is moved just as
// far as keeps the whole window, its title bar included, on its display.
// No display at all leaves the stored geometry alone.
ScreenRect FitWindow(const StoredGeometry& stored, int firstWidth, int firstHeight,
                     const std::vector<ScreenRect>& workAreas);

}  // namespace Varnel
