#include "foundation/AppInfo.h"
#include "tests/shell/DialogTestSupport.h"
#include "tests/shell/ShellTestSupport.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <regex>
#include <string>

using ShellTest::ProgramPath;

namespace {

const DWORD kRestoreWaitMs = 5000;

BOOL CALLBACK FindOtherProcessDialog(HWND wnd, LPARAM param)
{
    DWORD process = 0;
    GetWindowThreadProcessId(wnd, &process);
    wchar_t className[16] = {};
    GetClassNameW(wnd, className, 16);
    if (process == GetCurrentProcessId() || lstrcmpW(className, L"#32770") != 0 || !IsWindowVisible(wnd))
        return TRUE;
    *reinterpret_cast<HWND*>(param) = wnd;
    return FALSE;
}

// The client's shown dialog: a visible dialog of another process, polled for up to `timeoutMs`.
HWND WaitForClientDialog(DWORD timeoutMs)
{
    HWND found = nullptr;
    ShellTest::PumpUntil(
        [&] {
            EnumWindows(FindOtherProcessDialog, reinterpret_cast<LPARAM>(&found));
            return found != nullptr;
        },
        timeoutMs);
    return found;
}

} // namespace

// One client per session: a second start is refused and brings the running client's sign-in dialog back
// from the task bar to the front; "-exit" ends the first, which is still at its sign-in dialog, so it
// leaves with 1.
TEST(InstanceTest, SecondStartIsRefusedAndExitEndsTheClient)
{
    TestSupport::TempFolder root;
    ShellTest::CacheRootScope scope(root.Path());
    ASSERT_EQ(nullptr, FindWindowW(L"OlvixContrlCenter", nullptr));
    ShellTest::RunningProgram client(ProgramPath(), L"");
    ASSERT_TRUE(client.Started());
    HWND controller = ShellTest::WaitForWindow(L"OlvixContrlCenter", 30000);
    ASSERT_NE(nullptr, controller);
    EXPECT_EQ(static_cast<LONG_PTR>(WS_POPUP), GetWindowLongPtrW(controller, GWL_STYLE) & ~WS_CLIPSIBLINGS);
    EXPECT_FALSE(IsWindowVisible(controller));

    HWND dialog = WaitForClientDialog(30000);
    ASSERT_NE(nullptr, dialog);
    ShowWindow(dialog, SW_MINIMIZE);
    ASSERT_TRUE(IsIconic(dialog));

    EXPECT_EQ(-1, ShellTest::RunProgram(ProgramPath(), L""));
    EXPECT_TRUE(IsWindow(controller)) << "the running client is left as it was";
    EXPECT_TRUE(
        ShellTest::PumpUntil([&] { return !IsIconic(dialog) && GetForegroundWindow() == dialog; }, kRestoreWaitMs));
    EXPECT_TRUE(IsWindowVisible(dialog));

    EXPECT_EQ(0, ShellTest::RunProgram(ProgramPath(), L"-exit"));
    EXPECT_EQ(1, client.WaitExit(30000));
    EXPECT_EQ(nullptr, FindWindowW(L"OlvixContrlCenter", nullptr));
}

// The web service refuses every request whose "Version" header is not four dotted numbers, so the
// program itself must carry a version resource (the test programs share its resources).
TEST(InstanceTest, TheProgramCarriesTheVersionItSendsToTheService)
{
    const std::string version = Utils::FileVersionInfo(ProgramPath()).GetFileVersion();
    EXPECT_TRUE(std::regex_match(version, std::regex("[0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+"))) << version;
    EXPECT_EQ(version, Utils::GetAppVersion());
}
