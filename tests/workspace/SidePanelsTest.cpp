// The lesson window's two small panels in a plain parent window: the connect strip (its ids, its hidden
// group switch, the connection panel it opens once and keeps, the connect state) and the Office help
// link, which opens the help page in the bundled browser.

#include "workspace/ButtonsPanel.h"
#include "workspace/OfficePanel.h"

#include "foundation/NetworkInfo.h"
#include "foundation/WidgetIdCounter.h"
#include "shell/AppMessages.h"
#include "shell/ManualDlg.h"
#include "tests/foundation/DrawingTestSupport.h"
#include "tests/workspace/BrowserRecorder.h"
#include "tests/shell/DialogTestSupport.h"
#include "tests/workspace/PanelTestSupport.h"
#include "workspace/PanelPlacement.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <gdiplus.h>

#include <memory>
#include <string>

using PanelTest::RecordingParent;

namespace {

// Drives the two panels through real window messages and reads back control ids, captions, places
// and what the parent received. Before each test the fixture starts GDI+ and makes a fresh parent;
// the test then creates its panel as a child of it. PlacedIn gives a control's rectangle in its
// parent's client coordinates, so the expected places do not depend on where the window stands on
// the screen. The connect test needs ModalCloser ticking before the first click, because that
// click does not return until the dialog has ended.
RECT PlacedIn(HWND child, HWND parent)
{
    RECT rect = {};
    GetWindowRect(child, &rect);
    // A null source window means screen coordinates; the count of 2 converts both corners of the
    // rectangle in one call.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// Ends the modal connection panel from inside its own loop: the first visible top-level dialog of this
// thread other than the parent gets IDOK, and counts as seen.
struct ModalCloser {
    // Static because the timer and enumeration callbacks are plain functions with no object; a
    // test sets both fields before it starts the timer.
    static HWND s_parent;
    static int s_closed;
    static BOOL CALLBACK Each(HWND wnd, LPARAM)
    {
        wchar_t name[16] = {};
        GetClassNameW(wnd, name, 16);
        // TRUE goes on to the next window. #32770 is the system's window class for dialogs, so
        // other top-level windows of the thread are passed over.
        if (wnd == s_parent || !IsWindowVisible(wnd) || std::wstring(name) != L"#32770")
            return TRUE;
        ++s_closed;
        // Posted, so this callback returns before the dialog ends. Posted messages are taken from
        // the queue before WM_TIMER, so the dialog gets its IDOK before another tick can count it.
        PostMessageW(wnd, WM_COMMAND, IDOK, 0);
        return FALSE;
    }
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) { EnumThreadWindows(GetCurrentThreadId(), Each, 0); }
};
HWND ModalCloser::s_parent = nullptr;
int ModalCloser::s_closed = 0;

class SidePanelsTest : public ::testing::Test {
protected:
    // Skinned as in the program.
    ShellTest::SkinScope m_skin{1};

    void SetUp() override
    {
        DrawingTest::EnsureGdiplus();
        m_parent = std::make_unique<RecordingParent>(400, 120);
    }

    std::unique_ptr<RecordingParent> m_parent;
};

TEST_F(SidePanelsTest, ButtonsTakeTwoWidgetIdsAndTheGroupSwitchIsNeverSeen)
{
    CButtonsPanel panel;
    EXPECT_EQ(panel.GetConnectId() + 1, panel.GetGroupId());
    // Taking the next id shows that construction used exactly two: anything more would leave a gap
    // after the group id.
    EXPECT_EQ(panel.GetGroupId() + 1, Utils::WidgetIdCounter::Next()) << "the counter moved on by two";
    EXPECT_EQ(151, panel.GetPreferredSize().cx) << "no picture before the window";
    EXPECT_EQ(40, panel.GetPreferredSize().cy);

    ASSERT_NE(nullptr, CreateChildPanel(panel, m_parent->Hwnd(), {0, 0, 10, 10}));
    const SIZE size = panel.GetPreferredSize();
    // The frame is 100 pixels wide, a quarter of the strip, with 8 pixels left free on each side:
    // the button then runs from 8 to 108.
    EXPECT_EQ(116, size.cx) << "one frame of the 400-pixel strip and 16";
    EXPECT_EQ(37, size.cy);
    // The panel was created at 10 by 10; it gets its preferred size before the button's place is
    // measured.
    SetWindowPos(panel.GetHwnd(), nullptr, 0, 0, size.cx, size.cy, SWP_NOZORDER);
    const RECT connect = PlacedIn(panel.GetConnectButton(), panel.GetHwnd());
    EXPECT_EQ((std::vector<LONG>{8, 6, 108, 35}),
              (std::vector<LONG>{connect.left, connect.top, connect.right, connect.bottom}));
    EXPECT_EQ(panel.GetConnectId(), GetDlgCtrlID(panel.GetConnectButton()));
    const RECT group = PlacedIn(panel.GetGroupButton(), panel.GetHwnd());
    EXPECT_TRUE(IsRectEmpty(&group));
    wchar_t text[16] = {};
    GetWindowTextW(panel.GetGroupButton(), text, 16);
    EXPECT_STREQ(L"习题组", text);

    // A button without size takes no mouse click: its command, as the button sends it.
    SendMessageW(panel.GetHwnd(), WM_COMMAND, MAKEWPARAM(panel.GetGroupId(), BN_CLICKED),
                 reinterpret_cast<LPARAM>(panel.GetGroupButton()));
    PanelTest::Pump(30);
    ASSERT_EQ(1u, m_parent->Of(UWM_XTGROUP_PANEL_TOGGLE).size());
    EXPECT_EQ(0u, m_parent->Of(UWM_XTGROUP_PANEL_TOGGLE)[0].wParam);
    EXPECT_EQ(0, m_parent->Of(UWM_XTGROUP_PANEL_TOGGLE)[0].lParam);
}

TEST_F(SidePanelsTest, ConnectButtonOpensOneConnectionPanelWithThisComputersCode)
{
    CButtonsPanel panel;
    ASSERT_NE(nullptr, CreateChildPanel(panel, m_parent->Hwnd(), {0, 0, 116, 37}));
    SendMessageW(panel.GetHwnd(), UWM_SET_CONNECT_STATE, 2, 0);
    EXPECT_EQ(2, panel.GetConnectState());
    wchar_t text[16] = {};
    GetWindowTextW(panel.GetConnectButton(), text, 16);
    EXPECT_STREQ(L"点击连接", text);

    ModalCloser::s_parent = m_parent->Hwnd();
    ModalCloser::s_closed = 0;
    // Started before the click: SendMessage stays inside the dialog's modal loop, and only a timer
    // dispatched by that loop can end it.
    const UINT_PTR timer = SetTimer(nullptr, 0, 200, ModalCloser::Tick);
    SendMessageW(panel.GetConnectButton(), BM_CLICK, 0, 0);
    ASSERT_NE(nullptr, panel.GetManualDlg());
    CManualDlg* first = panel.GetManualDlg();
    SendMessageW(panel.GetConnectButton(), BM_CLICK, 0, 0);
    KillTimer(nullptr, timer);
    EXPECT_EQ(2, ModalCloser::s_closed) << "shown modally, twice";
    EXPECT_EQ(first, panel.GetManualDlg()) << "made once, kept";
    Utils::LocalAdapterInfo adapter;
    Utils::GetLocalAdapterInfo(adapter);
    // The expected code is computed from this machine's own adapter address, so the test holds on
    // any computer.
    EXPECT_EQ(std::wstring(CManualDlg::MakeVerifyCode(adapter.address).c_str()),
              std::wstring(panel.GetManualDlg()->GetCodeText().c_str()));
}

TEST_F(SidePanelsTest, OfficeLinkFillsItsPanelAndOpensTheHelpPageInTheBrowser)
{
    WorkspaceTest::BrowserRecorder recorder;
    // Stops the test before the click if the recorder is not ready.
    ASSERT_TRUE(recorder.Ready());
    COfficePanel panel;
    ASSERT_NE(nullptr, CreateChildPanel(panel, m_parent->Hwnd(), {10, 10, 130, 34}));
    EXPECT_EQ(kOfficeHelpButtonId, GetDlgCtrlID(panel.GetButton()));
    wchar_t text[16] = {};
    GetWindowTextW(panel.GetButton(), text, 16);
    EXPECT_STREQ(L"无法打开文档?", text);
    // The panel was placed from 10,10 to 130,34, so a link that fills it measures 120 by 24 from
    // the panel's own corner.
    const RECT link = PlacedIn(panel.GetButton(), panel.GetHwnd());
    EXPECT_EQ((std::vector<LONG>{0, 0, 120, 24}), (std::vector<LONG>{link.left, link.top, link.right, link.bottom}));

    SendMessageW(panel.GetButton(), BM_CLICK, 0, 0);
    const std::string logged = recorder.WaitLines(1);
    EXPECT_NE(std::string::npos, logged.find("chrome.exe")) << logged;
    EXPECT_NE(std::string::npos, logged.find("Office")) << logged;
}

} // namespace
