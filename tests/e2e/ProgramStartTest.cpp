#include "tests/e2e/ProgramSession.h"

using E2E::ProgramSession;

namespace {

using E2E::kEndMs;
using E2E::kStartMs;

class ProgramStartTest : public ProgramSession { };

} // namespace

TEST_F(ProgramStartTest, ControllerWindowIsAHiddenPopupOfTheClient)
{
    ASSERT_TRUE(Start());
    HWND controller = WaitForController(kStartMs);
    ASSERT_NE(nullptr, controller);
    DWORD owner = 0;
    GetWindowThreadProcessId(controller, &owner);
    EXPECT_EQ(ProcessId(), owner);
    EXPECT_FALSE(IsWindowVisible(controller));
    EXPECT_EQ(static_cast<LONG_PTR>(WS_POPUP), GetWindowLongPtrW(controller, GWL_STYLE) & ~WS_CLIPSIBLINGS);
    EXPECT_TRUE(Running());
}

TEST_F(ProgramStartTest, SecondStartLeavesAndExitEndsTheClient)
{
    ASSERT_TRUE(Start());
    HWND controller = WaitForController(kStartMs);
    ASSERT_NE(nullptr, controller);

    EXPECT_EQ(-1, RunProgram(L"", kEndMs));
    EXPECT_TRUE(Running()) << "the running client is left as it was";
    EXPECT_TRUE(IsWindow(controller));

    EXPECT_EQ(0, RunProgram(L"-exit", kEndMs));
    EXPECT_EQ(1, WaitExit(kEndMs)) << "a client leaving from its sign-in dialog ends with 1";
    EXPECT_TRUE(WinDriver::WaitGone(controller, kEndMs));
    EXPECT_EQ(1, RunProgram(L"-exit", kEndMs)) << "no client is left to ask";
}
