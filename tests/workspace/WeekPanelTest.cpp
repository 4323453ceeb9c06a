// The week bar on a fixed clock, in a plain parent window standing for the lesson window: which weekday
// it starts on and announces, where the arrows and weekdays move the date, a phone's date, clicks while
// a lesson loads, the weekday menu and the bar's buttons.

#include "workspace/WeekPanel.h"

#include "foundation/Clock.h"
#include "tests/shell/DialogTestSupport.h"
#include "tests/workspace/PanelTestSupport.h"
#include "workspace/PanelPlacement.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

using PanelTest::RecordingParent;

namespace {

// Opens the bar on a chosen day, feeds it clicks, date texts and right-button releases, and
// compares its date, its checked weekday and the commands its parent recorded. Open fixes the
// clock, then makes the parent, then the panel, and pumps so that the starting announcement is
// already recorded; tests that look only at later commands clear the record first. The online and
// busy answers are read from fixture fields through lambdas, so a test can change them while the
// bar is up. Weekday announcements carry the button's id, such as 301 for Monday and 307 for
// Sunday.
const int kBarWidth = 800;

Utils::DateTime Day(int year, int month, int day)
{
    Utils::DateTime date;
    date.year = year;
    date.month = month;
    date.day = day;
    date.hour = 23; // late in the day: the bar's day is the clock's, not the UTC day
    date.minute = 30;
    return date;
}

// The menu is recorded, not shown (a shown menu would hold the test in its loop).
class RecordingWeekPanel : public CWeekPanel {
public:
    struct Shown {
        bool grayed;
        POINT at;
    };
    std::vector<Shown> m_menus;

protected:
    void TrackMenu(HMENU menu, POINT screen) override
    {
        // The item's state is read during the call, so the record does not depend on the menu
        // handle afterwards. For a menu without items GetMenuState returns -1, which this mask
        // would also read as grayed.
        m_menus.push_back({(GetMenuState(menu, 0, MF_BYPOSITION) & MF_GRAYED) != 0, screen});
    }
};

class WeekPanelTest : public ::testing::Test {
protected:
    // Skinned as in the program.
    ShellTest::SkinScope m_skin{1};

    // The clock is fixed first because the bar takes its starting day from it. A failed ASSERT
    // here only leaves Open, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop as well.
    void Open(const Utils::DateTime& now)
    {
        m_now = std::make_unique<Utils::FixedNowScope>(now);
        m_parent = std::make_unique<RecordingParent>(kBarWidth, 100);
        m_panel = std::make_unique<RecordingWeekPanel>();
        m_panel->SetOnlineCheck([this] { return m_online; });
        m_panel->SetBusyCheck([this] { return m_busy; });
        ASSERT_NE(nullptr, CreateChildPanel(*m_panel, m_parent->Hwnd(), {0, 0, kBarWidth, m_panel->GetHeight()}));
        PanelTest::Pump(50);
    }
    // Goes in the reverse order of Open: the panel leaves before the parent window, whose
    // destruction would take the child window with it. Resetting an empty pointer does nothing, so
    // a test may call this between cases and the framework may call it again.
    void TearDown() override
    {
        m_panel.reset();
        m_parent.reset();
        m_now.reset();
    }

    // The weekday commands the parent got, as their ids.
    std::vector<int> SentIds() const
    {
        std::vector<int> ids;
        // The whole wParam is kept, so a match with 307 also requires a zero notification code in
        // the high word.
        for (const auto& received : m_parent->Of(WM_COMMAND))
            ids.push_back(static_cast<int>(received.wParam));
        return ids;
    }
    // Returns a list rather than one day, so that no check at all, or two at once, fails the
    // comparison too. The arrows, 0 and 8, are left out.
    std::vector<int> CheckedDays() const
    {
        std::vector<int> days;
        for (int day = 1; day <= 7; ++day) {
            if (SendMessageW(m_panel->GetButton(day), BM_GETCHECK, 0, 0) == BST_CHECKED)
                days.push_back(day);
        }
        return days;
    }
    // Sent, so the click has been handled when this returns; anything the bar posts in answer
    // still needs a pump.
    void Click(int index) { SendMessageW(m_panel->GetButton(index), BM_CLICK, 0, 0); }
    // In screen coordinates, which is what OnRButtonUp is given.
    POINT CentreOf(int index) const
    {
        RECT rect = {};
        GetWindowRect(m_panel->GetButton(index), &rect);
        return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    }

    std::unique_ptr<Utils::FixedNowScope> m_now;
    std::unique_ptr<RecordingParent> m_parent;
    std::unique_ptr<RecordingWeekPanel> m_panel;
    bool m_online = true;
    bool m_busy = false;
};

TEST(WeekPanelDaysTest, WeekdaysRunMondayToSunday)
{
    // The dates include a leap day, a year's first and last days, and 1 March 1900: 1900 divides
    // by 4 but is no leap year, so counting a 29 February there would shift the weekday by one.
    const struct {
        Utils::DateTime date;
        int weekday;
    } cases[] = {
        {Day(2024, 3, 11), 1}, {Day(2024, 3, 13), 3},  {Day(2024, 3, 15), 5},
        {Day(2024, 3, 17), 7}, {Day(2024, 2, 29), 4},  {Day(2024, 1, 1), 1},
        {Day(2000, 1, 1), 6},  {Day(2023, 12, 31), 7}, {Day(1900, 3, 1), 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.date.year) + "-" + std::to_string(c.date.month) + "-" +
                     std::to_string(c.date.day));
        EXPECT_EQ(c.weekday, CWeekPanel::WeekdayOf(c.date));
    }
}

TEST_F(WeekPanelTest, StartingOnSundayChecksSundayAndAnnouncesItOnce)
{
    ASSERT_NO_FATAL_FAILURE(Open(Day(2024, 3, 17)));
    EXPECT_EQ("2024-03-17", m_panel->GetDateText());
    ASSERT_EQ(std::vector<int>{307}, SentIds());
    EXPECT_EQ(reinterpret_cast<LPARAM>(m_panel->GetButton(7)), m_parent->Of(WM_COMMAND)[0].lParam);
    EXPECT_EQ(std::vector<int>{7}, CheckedDays());
}

TEST_F(WeekPanelTest, ArrowsAndWeekdaysMoveTheDateAndAnnounceOnlyANewWeekday)
{
    // A weekday button stays within the Monday-to-Sunday week of the current date: Wednesday on
    // Friday the 15th gives 15 - 5 + 3 = 13, and Sunday on Monday the 11th gives 11 - 1 + 7 = 17.
    // An arrow moves one day and may cross into the next week or month.
    const struct {
        const char* what;
        Utils::DateTime start;
        int button;
        const char* date;
        std::vector<int> sent;
        int checked;
    } cases[] = {
        {"back from a Monday", Day(2024, 3, 11), 0, "2024-03-10", {307}, 7},
        {"on from a Sunday", Day(2024, 3, 17), 8, "2024-03-18", {301}, 1},
        {"Wednesday on a Friday", Day(2024, 3, 15), 3, "2024-03-13", {303}, 3},
        {"Sunday on a Monday", Day(2024, 3, 11), 7, "2024-03-17", {307}, 7},
        {"the checked day", Day(2024, 3, 15), 5, "2024-03-15", {}, 5},
        {"on over a month's end", Day(2024, 2, 29), 8, "2024-03-01", {305}, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(Open(c.start));
        // Drops the starting announcement, so that SentIds holds only what the click caused.
        m_parent->Clear();
        Click(c.button);
        EXPECT_EQ(c.date, m_panel->GetDateText());
        EXPECT_EQ(c.sent, SentIds());
        EXPECT_EQ(std::vector<int>{c.checked}, CheckedDays());
        TearDown();
    }
}

TEST_F(WeekPanelTest, PhoneDateAWeekOnAnnouncesTheSameWeekdayAgainAndNoDateChangesNothing)
{
    ASSERT_NO_FATAL_FAILURE(Open(Day(2024, 3, 15)));
    m_parent->Clear();
    // Both the 15th and the 22nd are Fridays. Unlike a click on the checked day, this changes the
    // date, so 305 has to be sent although the check does not move.
    m_panel->SelectDate("2024-03-22");
    EXPECT_EQ("2024-03-22", m_panel->GetDateText());
    EXPECT_EQ(std::vector<int>{305}, SentIds());
    EXPECT_EQ(std::vector<int>{5}, CheckedDays());

    m_parent->Clear();
    // The date already shown comes first; the others are no dates, including 30 February in a leap
    // year and a thirteenth month. The record is checked after the loop, so none of them may
    // announce anything.
    for (const char* text : {"2024-03-22", "", "明天", "2024-02-30", "2024-13-01", "--"}) {
        SCOPED_TRACE(text);
        m_panel->SelectDate(text);
        EXPECT_EQ("2024-03-22", m_panel->GetDateText());
    }
    EXPECT_TRUE(SentIds().empty());

    // A one-digit month and a time after the date are accepted, and the text comes back with two
    // digits. The 20th is a Wednesday, hence 303.
    m_panel->SelectDate("2024-3-20 08:00:00");
    EXPECT_EQ("2024-03-20", m_panel->GetDateText());
    EXPECT_EQ(std::vector<int>{303}, SentIds());
    EXPECT_EQ(std::vector<int>{3}, CheckedDays());
}

TEST_F(WeekPanelTest, ClicksWhileALessonLoadsAreIgnoredAndTheCheckStays)
{
    ASSERT_NO_FATAL_FAILURE(Open(Day(2024, 3, 15)));
    m_parent->Clear();
    m_busy = true;
    for (int button : {0, 3, 8}) {
        SCOPED_TRACE(button);
        Click(button);
        EXPECT_EQ("2024-03-15", m_panel->GetDateText());
        // An auto radio button takes the check by itself when clicked, so ignoring the click also
        // means that Friday must end up checked again.
        EXPECT_EQ(std::vector<int>{5}, CheckedDays());
    }
    SendMessageW(m_panel->GetHwnd(), WM_COMMAND, kRefreshDayCommand, 0);
    // Without the pump, a refresh posted in spite of the loading lesson would go unseen.
    PanelTest::Pump(50);
    EXPECT_TRUE(m_parent->Messages().empty());

    m_busy = false;
    Click(3);
    EXPECT_EQ("2024-03-13", m_panel->GetDateText());
    SendMessageW(m_panel->GetHwnd(), WM_COMMAND, kRefreshDayCommand, 0);
    EXPECT_EQ(std::vector<int>{303}, SentIds()) << "the refresh is posted, not sent";
    PanelTest::Pump(50);
    EXPECT_EQ((std::vector<int>{303, static_cast<int>(kRefreshDayCommand)}), SentIds());
}

TEST_F(WeekPanelTest, RefreshItemIsGrayedOfflineAndOnAnotherDay)
{
    ASSERT_NO_FATAL_FAILURE(Open(Day(2024, 3, 15)));
    // The clock says Friday, day 5. The item is enabled only for that day while online; day 2 is
    // grayed for being another day, and offline grays today as well.
    const struct {
        bool online;
        int day;
        bool grayed;
    } cases[] = {{true, 5, false}, {true, 2, true}, {false, 5, true}, {false, 7, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.online) + " " + std::to_string(c.day));
        m_online = c.online;
        m_panel->m_menus.clear();
        m_panel->OnRButtonUp(CentreOf(c.day));
        ASSERT_EQ(1u, m_panel->m_menus.size());
        EXPECT_EQ(c.grayed, m_panel->m_menus[0].grayed);
    }
    // Over an arrow or the bar itself: no menu.
    m_panel->m_menus.clear();
    m_panel->OnRButtonUp(CentreOf(0));
    RECT bar = {};
    GetWindowRect(m_panel->GetHwnd(), &bar);
    // Two pixels in from the bar's corner is clear of the buttons, which start at 8 across and 7
    // down.
    m_panel->OnRButtonUp({bar.left + 2, bar.top + 2});
    EXPECT_TRUE(m_panel->m_menus.empty());

    // A release addressed to a weekday button reaches the bar on its way through the message loop.
    m_online = true;
    MSG release = {};
    release.hwnd = m_panel->GetButton(5);
    release.message = WM_RBUTTONUP;
    // The point is in the button's client coordinates, as Windows delivers it, not in the screen
    // coordinates passed to OnRButtonUp above.
    release.lParam = MAKELPARAM(4, 4);
    EXPECT_TRUE(m_panel->PreTranslateMessage(&release));
    ASSERT_EQ(1u, m_panel->m_menus.size());
    EXPECT_FALSE(m_panel->m_menus[0].grayed);
}

TEST_F(WeekPanelTest, CaptionsStylesAndPlaces)
{
    ASSERT_NO_FATAL_FAILURE(Open(Day(2024, 3, 13)));
    EXPECT_EQ(41, m_panel->GetHeight());
    const wchar_t* const captions[] = {L"〈",     L"星期一", L"星期二", L"星期三", L"星期四",
                                       L"星期五", L"星期六", L"星期日", L"〉"};
    for (int i = 0; i < kWeekButtonCount; ++i) {
        SCOPED_TRACE(i);
        const HWND button = m_panel->GetButton(i);
        EXPECT_EQ(kWeekFirstButtonId + i, GetDlgCtrlID(button));
        wchar_t text[16] = {};
        GetWindowTextW(button, text, 16);
        EXPECT_STREQ(captions[i], text);
        const LONG style = GetWindowLongW(button, GWL_STYLE);
        const bool weekday = i >= 1 && i <= 7;
        EXPECT_EQ(weekday ? BS_AUTORADIOBUTTON : BS_PUSHBUTTON, style & BS_TYPEMASK);
        // WS_GROUP on Monday starts the radio group there, so checking one weekday unchecks the
        // others.
        EXPECT_EQ(i == 1, (style & WS_GROUP) != 0);
        EXPECT_TRUE(IsWindowVisible(button));
    }
    auto placed = [&](int index) {
        RECT rect = {};
        GetWindowRect(m_panel->GetButton(index), &rect);
        MapWindowPoints(nullptr, m_panel->GetHwnd(), reinterpret_cast<POINT*>(&rect), 2);
        return rect;
    };
    const RECT back = placed(0), forward = placed(8);
    EXPECT_EQ((std::vector<LONG>{8, 7, 38, 40}), (std::vector<LONG>{back.left, back.top, back.right, back.bottom}));
    EXPECT_EQ((std::vector<LONG>{kBarWidth - 38, 7, kBarWidth - 8, 40}),
              (std::vector<LONG>{forward.left, forward.top, forward.right, forward.bottom}));
    // The 84 pixels are 39 at each end and six gaps of 1 between the days. Here (800 - 84) / 7 is
    // 102 with 2 left over, so the days start at 39, 142 and so on.
    const int width = (kBarWidth - 84) / 7;
    int x = 39;
    for (int day = 1; day <= 7; ++day) {
        SCOPED_TRACE(day);
        const RECT rect = placed(day);
        EXPECT_EQ(x, rect.left);
        // Sunday takes the remainder: it starts at 657 and ends at 761, 104 wide instead of 102,
        // so the row always meets the forward arrow with the same gap.
        EXPECT_EQ(day < 7 ? x + width : kBarWidth - 39, rect.right);
        EXPECT_EQ(7, rect.top);
        EXPECT_EQ(40, rect.bottom);
        x = rect.right + 1;
    }
}

} // namespace
