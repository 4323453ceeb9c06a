#include "tests/shell/ShellTestSupport.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <windows.h>

using ShellTest::ProgramPath;

// One client per session: a second start is refused, and "-exit" ends the first, which is still at its
// sign-in dialog, so it leaves with 1.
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

    EXPECT_EQ(-1, ShellTest::RunProgram(ProgramPath(), L""));
    EXPECT_TRUE(IsWindow(controller)) << "the running client is left as it was";

    EXPECT_EQ(0, ShellTest::RunProgram(ProgramPath(), L"-exit"));
    EXPECT_EQ(1, client.WaitExit(30000));
    EXPECT_EQ(nullptr, FindWindowW(L"OlvixContrlCenter", nullptr));
}
