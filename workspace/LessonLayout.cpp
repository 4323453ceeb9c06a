/*
 * Divides the client area into the panels' rectangles by plain arithmetic on the given sizes; it
 * moves no window. A panel of size zero gives its room to its neighbours.
 */
#include "workspace/LessonLayout.h"

namespace {

// The office panel sits in the bottom-right corner, right of the course tabs' strip.
const int kTabsRightGap = 100;
const int kOfficeRightGap = 95;
const int kOfficeWidth = 90;

RECT Box(int x, int y, int width, int height)
{
    return {x, y, x + width, y + height};
}

} // namespace

LessonLayout ComputeLessonLayout(int cx, int cy, const LessonPanelSizes& sizes)
{
    const int wh = sizes.weekBarHeight;
    const int th = sizes.tabsHeight;
    const int nw = sizes.courseListWidth;
    const int bw = sizes.buttons.cx;
    const int nh = sizes.noticeHeight;
    const int top = wh + nh;
    // The height left between the top bands and the tabs: cy 700, week bar 60, notice 34 and tabs
    // 40 leave 566.
    const int middle = cy - th - top;
    LessonLayout layout;
    layout.weekBar = Box(0, 0, cx - bw, wh);
    layout.buttons = Box(cx - bw, 0, bw, wh);
    layout.notice = Box(0, wh, cx, nh);
    layout.courseList = Box(0, top, nw, middle);
    layout.tabs = Box(0, cy - th, cx - kTabsRightGap, th);
    // With cx 1000 the tabs end at 900 and the office panel spans 905 to 995.
    layout.office = Box(cx - kOfficeRightGap, cy - th, kOfficeWidth, th);
    layout.blankPage = Box(0, top, cx, middle);
    layout.splitter = Box(nw, top, cx - nw, middle);
    return layout;
}
