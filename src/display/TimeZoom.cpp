/*
 * Holds the view as a factor and a start fraction, and turns them into whole pixels only when
 * given a width. Zooming and panning change the two numbers and then pass through Clamp, so the
 * view stays inside the frame; the returned flags tell whether anything moved. The bar's layout
 * reads the same fractions.
 */
#include "display/TimeZoom.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "text/Translate.h"

namespace Varnel {

void TimeZoom::Clamp() {
    // At x4 the start may run from 0 to 0.75; at x1 only 0 is left.
    m_start = std::clamp(m_start, 0.0, 1.0 - 1.0 / m_factor);
}

bool TimeZoom::ZoomAround(double at, int steps) {
    at = std::clamp(at, 0.0, 1.0);
    int factor = m_factor;
    for (; steps > 0 && factor < kMaxFactor; --steps) factor *= 2;
    for (; steps < 0 && factor > 1; ++steps) factor /= 2;
    if (factor == m_factor) return false;
    // Taken before the factor changes, since it depends on the old one. From x1 with `at` 0.5, one
    // step gives anchor 0.5 and start 0.5 - 0.5 / 2 = 0.25.
    const double anchor = FrameFraction(at);
    m_factor = factor;
    m_start = anchor - at / m_factor;
    Clamp();
    return true;
}

bool TimeZoom::Pan(double fraction) {
    const double before = m_start;
    m_start += fraction / m_factor;
    Clamp();
    // Compared after clamping, so a push against the frame's end reports no change.
    return m_start != before;
}

bool TimeZoom::Drag(int pixels, int width) {
    if (width <= 0) return false;
    return Pan(-static_cast<double>(pixels) / width);
}

bool TimeZoom::Reset() {
    const bool changed = Zoomed() || m_start != 0.0;
    m_factor = 1;
    m_start = 0.0;
    return changed;
}

ZoomSpan TimeZoom::SpanAt(int width) const {
    if (!Zoomed() || width <= 0) return {};
    const std::int64_t laidOut = static_cast<std::int64_t>(width) * m_factor;
    // Rounding must not carry the offset past the last full plot width.
    const std::int64_t offset = std::clamp<std::int64_t>(
        std::llround(m_start * static_cast<double>(laidOut)), 0, laidOut - width);
    return {m_factor, static_cast<int>(offset)};
}

std::string ZoomCaption(int factor) {
    // U+00D7, the multiplication sign.
    return "\xC3\x97" + std::to_string(factor) + "  " + Tr("measurements: whole frame");
}

ZoomBarLayout LayOutZoomBar(const TimeZoom& zoom, int width, TextSize caption, int sideWidth) {
    constexpr int kGap = 8;
    constexpr int kTop = 1;
    ZoomBarLayout out;
    const int room = width - 2 * sideWidth;
    const int barWidth = std::clamp(room / 4, 40, 160);
    const int total = barWidth + kGap + caption.width;
    if (total > room || caption.height <= 0) return out;
    const int x = std::max(sideWidth, (width - total) / 2);
    const int barHeight = std::max(6, caption.height - 4);
    const int barTop = kTop + (caption.height - barHeight) / 2;
    out.frame = {x, barTop, x + barWidth, barTop + barHeight};
    // Inside the frame's one-pixel edge, at least two pixels wide at x64.
    const int inner = barWidth - 2;
    int left = x + 1 + static_cast<int>(std::lround(zoom.Start() * inner));
    int right = x + 1 + static_cast<int>(std::lround((zoom.Start() + zoom.Visible()) * inner));
    if (right - left < 2) right = std::min(left + 2, x + 1 + inner);
    // At the frame's end the right edge cannot grow, so the left one gives way: with inner 38 at
    // x64, offsets 37 and 38 become 36 and 38.
    left = std::min(left, right - 2);
    out.shown = {left, barTop + 1, right, barTop + barHeight - 1};
    out.caption = {x + barWidth + kGap, kTop};
    return out;
}

}  // namespace Varnel
