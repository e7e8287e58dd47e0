#include "display/NoticeGeometry.h"

#include <gtest/gtest.h>

namespace Varnel {
namespace {

TEST(NoticeGeometry, BannerSitsInTheCornerClearOfTheLabelsAndInsideThePlot) {
    struct Case {
        int width;
        int height;
        std::vector<TextSize> lines;
    };
    const Case cases[] = {
        {1100, 600, {{300, 14}}},
        {1100, 600, {{300, 14}, {340, 14}}},
        // Smaller than the insets and the text: pinned to the top left.
        {200, 30, {{300, 14}, {340, 14}}},
        {0, 0, {{10, 10}}},
    };
    for (const Case& c : cases) {
        const NoticeLayout box = LayOutNotice(c.width, c.height, c.lines);
        ASSERT_EQ(box.lineOrigins.size(), c.lines.size());
        EXPECT_GE(box.x, 0);
        EXPECT_GE(box.y, 0);
        const bool fits = c.width >= box.width + kNoticeRightInset &&
                          c.height >= box.height + kNoticeBottomInset;
        if (fits) {
            // Right of the box: channel 2's label column; below: the frequency labels.
            EXPECT_EQ(box.x + box.width, c.width - kNoticeRightInset) << c.width;
            EXPECT_EQ(box.y + box.height, c.height - kNoticeBottomInset) << c.height;
        } else {
            EXPECT_TRUE(box.x == 0 || box.y == 0);
        }
        // Each line inside the box, one under the other.
        int y = box.y + kNoticePadding;
        for (std::size_t i = 0; i < c.lines.size(); ++i) {
            EXPECT_EQ(box.lineOrigins[i].y, y);
            EXPECT_LE(box.lineOrigins[i].x + c.lines[i].width, box.x + box.width);
            y += c.lines[i].height;
        }
        EXPECT_LE(y, box.y + box.height);
    }
    EXPECT_EQ(LayOutNotice(800, 600, {}).width, 0);
}

}  // namespace
}  // namespace Varnel
