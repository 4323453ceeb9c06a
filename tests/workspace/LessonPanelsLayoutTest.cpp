// The lesson window's panels made the way it makes them, each in its slot of one parent window: the week
// bar across the top, the card column on the left, the connect strip and the Office link on the right.
// With OLVIX_PANEL_HOLD_MS set, the window stays up that long after the checks, for a look at it.

#include "workspace/ButtonsPanel.h"
#include "workspace/CourseNavPanel.h"
#include "workspace/OfficePanel.h"
#include "workspace/PanelPlacement.h"
#include "workspace/WeekPanel.h"

#include "foundation/Clock.h"
#include "tests/foundation/DrawingTestSupport.h"
#include "tests/shell/DialogTestSupport.h"
#include "tests/workspace/PanelTestSupport.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

// Makes a card's record: the arguments are what differs between cards, the rest is the same for
// each. The test below pairs lx "1" with the homework titles and "0" with the others.
std::shared_ptr<CourseInfo> Card(const std::string& id, const char* lx, const char* subject, const char* title)
{
    auto course = std::make_shared<CourseInfo>();
    course->id = id;
    course->lx = lx;
    course->xkname = subject;
    course->title = title;
    course->ksname = "第1节";
    course->njname = "初一";
    course->dyname = "第一单元";
    course->jiename = "第1课时";
    course->create_time = "1710460800";
    return course;
}

TEST(LessonPanelsLayoutTest, EachPanelFillsItsSlotOfTheParent)
{
    ShellTest::SkinScope skin(1);
    DrawingTest::EnsureGdiplus();
    Utils::DateTime wednesday;
    wednesday.year = 2024;
    wednesday.month = 3;
    wednesday.day = 13;
    // Holds the clock at this day while in scope, so it comes before the week bar is made; the
    // date text checked below would otherwise follow the day of the run.
    Utils::FixedNowScope now(wednesday);
    const int width = 900, height = 640;
    // Declared before the panels and so destroyed after them.
    PanelTest::RecordingParent parent(width, height);

    CWeekPanel week;
    CourseNavPanel column;
    CButtonsPanel buttons;
    COfficePanel office;
    // The column's view keeps a reference to the week bar, which must outlive it: declared
    // earlier, the bar is destroyed later.
    column.GetView().SetDaySource([&week] { return week.GetDateText(); });
    const RECT weekSlot = {0, 0, width, week.GetHeight()};
    ASSERT_NE(nullptr, CreateChildPanel(week, parent.Hwnd(), weekSlot));
    // Made at a token size first; the strip is asked for its preferred size once its window
    // exists, then moved to its slot.
    ASSERT_NE(nullptr, CreateChildPanel(buttons, parent.Hwnd(), {0, 0, 10, 10}));
    const SIZE strip = buttons.GetPreferredSize();
    // Flush with the right edge, just under the week bar: a strip 200 wide would span 700 to 900.
    const RECT buttonsSlot = {width - strip.cx, weekSlot.bottom, width, weekSlot.bottom + strip.cy};
    SetWindowPos(buttons.GetHwnd(), nullptr, buttonsSlot.left, buttonsSlot.top, strip.cx, strip.cy, SWP_NOZORDER);
    // With a 900 by 640 parent this is 770 to 890 across and 612 to 636 down.
    const RECT officeSlot = {width - 130, height - 28, width - 10, height - 4};
    ASSERT_NE(nullptr, CreateChildPanel(office, parent.Hwnd(), officeSlot));
    ASSERT_NE(nullptr, CreateChildPanel(column, parent.Hwnd(), {0, weekSlot.bottom, 10, height}));
    const RECT columnSlot = {0, weekSlot.bottom, column.GetButtonWidth(), height};
    // The call takes a width and a height, not a right and bottom edge; columnSlot.right serves as
    // the width because the slot starts at 0.
    SetWindowPos(column.GetHwnd(), nullptr, 0, columnSlot.top, columnSlot.right, height - columnSlot.top, SWP_NOZORDER);

    CourseList day = {Card("k0", "0", "语文", "《春》朱自清"), Card("k1", "0", "英语", "Unit 3 \"My Friends\""),
                      Card("k2", "1", "物理", "作业：欧姆定律与电阻"), Card("k3", "1", "数学", "作业：勾股定理")};
    // Counts are keyed by course id; only "k2", one of the two homework cards, has one.
    column.GetView().SetFinishCounts({{"k2", 12}});
    column.SetCourseList(day);

    const struct {
        HWND wnd;
        RECT slot;
    } placed[] = {{week.GetHwnd(), weekSlot},
                  {buttons.GetHwnd(), buttonsSlot},
                  {office.GetHwnd(), officeSlot},
                  {column.GetHwnd(), columnSlot}};
    for (const auto& p : placed) {
        RECT rect = {};
        GetWindowRect(p.wnd, &rect);
        // GetWindowRect answers in screen coordinates while the slots are in the parent's client
        // area. The rectangle is mapped as two points, its corners.
        MapWindowPoints(nullptr, parent.Hwnd(), reinterpret_cast<POINT*>(&rect), 2);
        EXPECT_TRUE(EqualRect(&p.slot, &rect))
            << rect.left << "," << rect.top << "," << rect.right << "," << rect.bottom;
        // True only if the parent is visible too.
        EXPECT_TRUE(IsWindowVisible(p.wnd));
        EXPECT_EQ(parent.Hwnd(), GetParent(p.wnd));
    }
    EXPECT_EQ("2024-03-13", week.GetDateText());
    EXPECT_EQ(4u, column.GetView().GetCards().size());

    PanelTest::Pump(100);
    // A value that is not a number reads as 0 and adds no holding time.
    if (const char* hold = std::getenv("OLVIX_PANEL_HOLD_MS"))
        PanelTest::Pump(static_cast<DWORD>(std::atoi(hold)));
}

} // namespace
