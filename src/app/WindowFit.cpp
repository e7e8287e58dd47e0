/*
 * Fits a window into one work area in three steps: choose the area by overlap, limit the size,
 * then place the window. The size must be settled first, because both the centring and the
 * position limits are computed from it.
 */
#include "app/WindowFit.h"

#include <algorithm>

namespace Varnel {

namespace {

// Shared area of two rectangles; those that merely touch give 0. The product is taken in long long
// because it can exceed an int.
long long Overlap(const ScreenRect& a, const ScreenRect& b) {
    const long long w = std::min<long long>(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
    const long long h = std::min<long long>(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
    return w > 0 && h > 0 ? w * h : 0;
}

}  // namespace

ScreenRect FitWindow(const StoredGeometry& stored, int firstWidth, int firstHeight,
                     const std::vector<ScreenRect>& workAreas) {
    ScreenRect window{stored.x, stored.y, stored.width > 0 ? stored.width : firstWidth,
                      stored.height > 0 ? stored.height : firstHeight};
    if (workAreas.empty()) return window;

    const bool positioned = stored.x != -1 && stored.y != -1;
    const ScreenRect* area = &workAreas.front();
    bool centre = true;
    if (positioned) {
        long long best = 0;
        for (const ScreenRect& candidate : workAreas) {
            const long long overlap = Overlap(candidate, window);
            if (overlap > best) {
                best = overlap;
                area = &candidate;
                centre = false;
            }
        }
    }

    window.width = std::clamp(window.width, 1, std::max(1, area->width));
    window.height = std::clamp(window.height, 1, std::max(1, area->height));
    if (centre) {
        window.x = area->x + (area->width - window.width) / 2;
        window.y = area->y + (area->height - window.height) / 2;
    } else {
        // In an area 1920 wide starting at 0, an 800-wide window stored at x = 1500 moves to 1120.
        window.x = std::clamp(window.x, area->x, area->x + area->width - window.width);
        window.y = std::clamp(window.y, area->y, area->y + area->height - window.height);
    }
    return window;
}

}  // namespace Varnel
