/*
 * Sizes a padded box around stacked lines of text and places it by the plot's lower right corner.
 */
#include "display/NoticeGeometry.h"

#include <algorithm>

namespace Varnel {

NoticeLayout LayOutNotice(int plotWidth, int plotHeight, const std::vector<TextSize>& lines) {
    NoticeLayout layout;
    // No lines give a default layout without origins.
    if (lines.empty()) return layout;
    int textWidth = 0;
    int textHeight = 0;
    for (const TextSize& line : lines) {
        textWidth = std::max(textWidth, line.width);
        textHeight += line.height;
    }
    layout.width = textWidth + 2 * kNoticePadding;
    layout.height = textHeight + 2 * kNoticePadding;
    // A box too large for the plot is held at the left or top edge and runs over the opposite one.
    layout.x = std::max(0, plotWidth - kNoticeRightInset - layout.width);
    layout.y = std::max(0, plotHeight - kNoticeBottomInset - layout.height);
    int y = layout.y + kNoticePadding;
    for (const TextSize& line : lines) {
        layout.lineOrigins.push_back({layout.x + kNoticePadding, y});
        y += line.height;
    }
    return layout;
}

}  // namespace Varnel
