/*
 * Each test builds a TabFixture: a dialog with one tab control that is attached to the skin by
 * hand, filled with tabs and painted once. Tests then ask the skin for its own item rectangles
 * through UWM_SKINTAB_GETITEMRECT and aim simulated clicks or pixel samples at them. What the
 * control reports to its parent is collected in the fixture's notifications and counted
 * afterwards. Layout, selection, the timing of button clicks and the look of the selected tab are
 * covered this way.
 */
#include "CtrlTestSupport.h"
#include "SkinTestSupport.h"

#include "skin/SkinMessages.h"
#include "skin/SkinTab.h"
#include "tests/framework/FrameworkTestSupport.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <string>

using CtrlTest::Hex;
using CtrlTest::Near;
using SkinLib::CSkinTab;

namespace {

const WORD kTabId = 400;

// The hook leaves tab controls alone; their owner attaches them.
CSkinTab* AttachTab(HWND tab)
{
    // The result of Attach is not looked at. If no tab object was made, the cast below gives null,
    // and the tests check for that before using it.
    SkinTest::EnabledManager()->Attach(tab);
    return dynamic_cast<CSkinTab*>(SkinLib::SubClassMap::Find(tab));
}

void InsertTabs(HWND tab, int count)
{
    for (int i = 0; i < count; ++i) {
        std::wstring text = L"第" + std::to_wstring(i + 1) + L"课";
        TCITEMW item = {};
        item.mask = TCIF_TEXT;
        // TCITEMW takes a non-const pointer, hence &text[0] instead of c_str(). The string
        // outlives the call because SendMessageW returns only when the message has been handled.
        item.pszText = &text[0];
        ::SendMessageW(tab, TCM_INSERTITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    }
}

RECT SkinItemRect(HWND tab, int index)
{
    // The rectangle starts as zeros, so an index the skin refuses shows up as an empty rectangle
    // unless the handler writes to it.
    RECT rect = {};
    ::SendMessageW(tab, UWM_SKINTAB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&rect));
    return rect;
}

// Button messages are sent, not posted, so their handlers have run when each call returns. The
// final pump delivers what those handlers posted, which callers rely on when they count
// notifications.
void Click(HWND wnd, POINT point, DWORD holdMs = 0)
{
    ::SendMessageW(wnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(point.x, point.y));
    if (holdMs != 0) {
        const DWORD start = ::GetTickCount();
        // The unsigned subtraction stays right when the tick count wraps round. Pumping during the
        // hold lets timers and posted messages run as they would under a real finger.
        while (::GetTickCount() - start < holdMs) {
            FrameworkTest::PumpMessages();
            ::Sleep(10);
        }
    }
    ::SendMessageW(wnd, WM_LBUTTONUP, 0, MAKELPARAM(point.x, point.y));
    FrameworkTest::PumpMessages();
}

POINT Centre(const RECT& rect)
{
    return POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

// The order in the constructor matters: the skin object is attached before the tabs are inserted,
// so the insert messages already pass through it. The forced redraw then completes a first paint
// before a test reads any geometry.
struct TabFixture {
    explicit TabFixture(int tabs, short width = 280)
    {
        dialog = CtrlTest::CreateCtrlDialog({{WC_TABCONTROLW, kTabId, 0, 5, 5, width, 100, nullptr}}, &notifications);
        tab = ::GetDlgItem(dialog, kTabId);
        object = AttachTab(tab);
        InsertTabs(tab, tabs);
        ::RedrawWindow(tab, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    }
    // The body runs before the members are destroyed, so notifications still exists for anything
    // the dialog reports while it is being torn down.
    ~TabFixture() { ::DestroyWindow(dialog); }

    CtrlTest::Notifications notifications;
    HWND dialog = nullptr;
    HWND tab = nullptr;
    CSkinTab* object = nullptr;
};

} // namespace

TEST(TabTest, TenTabsShareTheRowBeforeTheStripButton)
{
    TabFixture fixture(10);
    ASSERT_NE(nullptr, fixture.object);
    // A 500-pixel control: the strip button is first placed at 470-498, so a tab is at most
    // (470 - 2) / 10 - 4 = 42 pixels wide.
    ::SetWindowPos(fixture.tab, nullptr, 0, 0, 500, 150, SWP_NOMOVE | SWP_NOZORDER);
    ASSERT_EQ(10u, fixture.object->GetItems().size());
    // x is the expected left edge of the next tab: the first starts at 2 and a gap of 4 follows
    // each. If all ten were 42 wide, the last would span 416 to 458 and the button would start at
    // 462.
    int x = 2;
    for (int i = 0; i < 10; ++i) {
        const RECT rect = SkinItemRect(fixture.tab, i);
        EXPECT_EQ(x, rect.left) << i;
        EXPECT_LE(rect.right - rect.left, 42) << i;
        EXPECT_GT(rect.right - rect.left, 0) << i;
        EXPECT_EQ(28, rect.bottom) << i;
        x = rect.right + 4;
    }
    EXPECT_EQ(x, fixture.object->GetStripButtonRect().left) << "the strip button follows the last tab";
    RECT rect = {};
    // Index 10 is one past the last of ten tabs and must be refused.
    EXPECT_FALSE(::SendMessageW(fixture.tab, UWM_SKINTAB_GETITEMRECT, 10, reinterpret_cast<LPARAM>(&rect)));
    // The page starts under the strip.
    RECT page = {0, 0, 500, 150};
    ::SendMessageW(fixture.tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&page));
    EXPECT_EQ(28, page.top);
}

TEST(TabTest, ClickOnATabSelectsItAndNotifies)
{
    TabFixture fixture(3);
    ASSERT_NE(nullptr, fixture.object);
    EXPECT_EQ(0, ::SendMessageW(fixture.tab, TCM_GETCURSEL, 0, 0));
    // The skin's tabs are laid out differently from the control's own; the click still selects the
    // tab under it.
    RECT tab2 = SkinItemRect(fixture.tab, 2);
    Click(fixture.tab, POINT{tab2.left + 3, 5});
    EXPECT_EQ(2, ::SendMessageW(fixture.tab, TCM_GETCURSEL, 0, 0));
    EXPECT_EQ(1, fixture.notifications.Count(WM_NOTIFY, kTabId, static_cast<UINT>(TCN_SELCHANGE)));

    // A click in the empty part of the strip selects nothing.
    RECT client = {};
    ::GetClientRect(fixture.tab, &client);
    Click(fixture.tab, POINT{client.right - 3, 5});
    EXPECT_EQ(2, ::SendMessageW(fixture.tab, TCM_GETCURSEL, 0, 0));
    // The count covers both clicks, so a total still at 1 means that the second click sent no
    // TCN_SELCHANGE.
    EXPECT_EQ(1, fixture.notifications.Count(WM_NOTIFY, kTabId, static_cast<UINT>(TCN_SELCHANGE)));
}

TEST(TabTest, CloseBoxAndStripButtonPostOnlyQuickClicks)
{
    struct Case {
        const char* name;
        bool stripButton;
        DWORD holdMs;
        int posted;
    };
    // A hold of 600 ms has to cancel the click and an immediate release has to post once. The
    // exact limit between them is left open by these cases.
    const Case cases[] = {
        {"quick close", false, 0, 1},
        {"held close", false, 600, 0},
        {"quick strip button", true, 0, 1},
        {"held strip button", true, 600, 0},
    };
    for (const Case& test : cases) {
        TabFixture fixture(3);
        ASSERT_NE(nullptr, fixture.object);
        // The close box belongs to tab 1 while tab 0 is selected, so a click that also selected
        // its tab would be noticed by the selection check below.
        const POINT point = test.stripButton ? Centre(fixture.object->GetStripButtonRect())
                                             : Centre(fixture.object->GetItems()[1].closeRect);
        Click(fixture.tab, point, test.holdMs);
        FrameworkTest::PumpMessages();
        const UINT message = test.stripButton ? UWM_SKINTAB_BUTTON : UWM_SKINTAB_CLOSE_ITEM;
        const WORD item = test.stripButton ? 0 : 1;
        EXPECT_EQ(test.posted, fixture.notifications.Count(message, item, 0)) << test.name;
        EXPECT_EQ(0, ::SendMessageW(fixture.tab, TCM_GETCURSEL, 0, 0)) << test.name << ": selection unchanged";
    }
}

TEST(TabTest, SelectedTabOpensOntoThePage)
{
    TabFixture fixture(3);
    ASSERT_NE(nullptr, fixture.object);
    ::SendMessageW(fixture.tab, TCM_SETCURSEL, 1, 0);
    ::RedrawWindow(fixture.tab, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    int width = 0, height = 0;
    auto surface = CtrlTest::CaptureWindow(fixture.tab, width, height);
    // Tabs end at 28, which is exclusive, so row 27 is the last row of the strip, where the
    // dividing line runs.
    const int line = 27;
    for (int i = 0; i < 3; ++i) {
        const RECT rect = SkinItemRect(fixture.tab, i);
        const uint32_t pixel = surface->At((rect.left + rect.right) / 2, line);
        if (i == 1)
            EXPECT_FALSE(Near(pixel, 0xD0D0D0, 4)) << "no line under the selected tab: " << Hex(pixel);
        else
            EXPECT_TRUE(Near(pixel, 0xD0D0D0, 4)) << "tab " << i << ": " << Hex(pixel);
    }
    // The selected face runs from a light top into the selection colour at the bottom.
    const RECT selected = SkinItemRect(fixture.tab, 1);
    // Row 25 is close to the end of the colour run but not on it, so the tolerance is a wide 24
    // instead of the 4 used for the flat line.
    const uint32_t bottom = surface->At(selected.left + 3, line - 2);
    EXPECT_TRUE(Near(bottom, 0x50ADDA, 24)) << Hex(bottom);
}
