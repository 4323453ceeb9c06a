// Where pages sit at fit width, and which pages a stretch of the document meets.

#include "platform/vqpdf/PageLayout.h"

#include <gtest/gtest.h>

using vqpdf::PageLayout;
using vqpdf::PageSize;

// The second page is 300 rows high at width 400 in each case, so its top and the total height show
// whether the first page's height was carried on.
TEST(PageLayoutTest, PagesAreStackedAtTheViewWidthAndOverlongPagesAreShownSmaller)
{
    // Height is the view width times the page's height over its width: 300 x 600 gives 800, while
    // 100000 x 1 is held at 1 row. The strip reaches the height cap, so its width shrinks and left
    // is (400 - 10) / 2 = 195.
    const struct {
        const char* what;
        PageSize size;
        int left, width, height;
    } cases[] = {
        {"landscape", {200, 150}, 0, 400, 300},
        {"portrait", {300, 600}, 0, 400, 800},
        {"wider than tall by far", {100000, 1}, 0, 400, 1},
        {"a strip: capped height, narrower, centred", {1, 100000}, 195, 10, PageLayout::kMaxPageHeight},
        {"the largest PDF page", {14400, 14400}, 0, 400, 400},
    };
    for (const auto& c : cases) {
        PageLayout layout;
        layout.Build({c.size, {200, 150}}, 400);
        ASSERT_EQ(layout.Count(), 2) << c.what;
        const vqpdf::PageSlot& slot = layout.Slot(0);
        EXPECT_EQ(slot.top, 0) << c.what;
        EXPECT_NEAR(slot.left, c.left, 1) << c.what;
        EXPECT_NEAR(slot.width, c.width, 1) << c.what;
        EXPECT_EQ(slot.height, c.height) << c.what;
        EXPECT_EQ(layout.Slot(1).top, slot.height + PageLayout::kGap) << c.what;
        EXPECT_EQ(layout.Height(), slot.height + PageLayout::kGap + 300) << c.what;
    }
}

TEST(PageLayoutTest, VisiblePagesOfAStretchIncludeOnlyThoseItMeets)
{
    PageLayout layout;
    layout.Build(std::vector<PageSize>(5, PageSize{200, 150}), 400); // pages at 0, 308, 616, 924, 1232
    // The range excludes `end`. 0+301 stops inside the gap, 0+309 takes in row 308, where the
    // second page starts; a stretch within a gap gives an empty range at the next page.
    const struct {
        long long top;
        int height;
        int first, end;
    } cases[] = {
        {0, 300, 0, 1},  {0, 301, 0, 1},   {0, 309, 0, 2},     {300, 8, 1, 1}, // only the gap
        {299, 10, 0, 2}, {616, 300, 2, 3}, {1000, 5000, 3, 5}, {5000, 300, 5, 5},
    };
    for (const auto& c : cases) {
        int first = -1, end = -1;
        layout.Visible(c.top, c.height, first, end);
        EXPECT_EQ(first, c.first) << c.top << "+" << c.height;
        EXPECT_EQ(end, c.end) << c.top << "+" << c.height;
    }
}
