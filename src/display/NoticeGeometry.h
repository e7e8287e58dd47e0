#pragma once

#include <vector>

#include "display/PlotGeometry.h"

namespace Varnel {

// Where the trouble banner goes: a filled box in the plot's lower right
// corner, inside the column of channel 2's scale labels and above the row of
// frequency labels, so it hides no label. On a plot too small for that the
// box keeps to the plot's top left instead of falling off it.
struct NoticeLayout {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    std::vector<PlotPoint> lineOrigins;  // top-left corner of each line's text
};

struct TextSize {
    int width = 0;
    int height = 0;
};

inline constexpr int kNoticePadding = 4;
inline constexpr int kNoticeRightInset = 48;   // channel 2's labels ("-24.0V") take about 40 px
inline constexpr int kNoticeBottomInset = 18;  // the frequency labels' row

NoticeLayout LayOutNotice(int plotWidth, int plotHeight, const std::vector<TextSize>& lines);

}  // namespace Varnel
