/*
 * Checks the application's message loop through the order of entries in a log string. The windows
 * and the idle handler of a test append to the same string, so one comparison shows who saw a
 * message and in which order. The tests empty the queue and the log after creating their windows,
 * post the input and then run the loop until a quit message ends it. They cover idle processing,
 * failed start-up, the way keys climb the parent windows and accelerators.
 */
#include "FrameworkTestSupport.h"

#include "framework/WinApp.h"
#include "framework/Wnd.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Win32xx::CWinApp;
using Win32xx::CWnd;

namespace {

const UINT WM_TEST_WORK = WM_APP + 10;

class RecordingWnd : public CWnd {
public:
    // The log is held by reference and must outlive the window, since messages sent during
    // destruction still reach WndProc.
    RecordingWnd(std::string name, std::string& log) : m_name(std::move(name)), m_log(log) { }

    void PreRegisterClass(WNDCLASS& wc) override { wc.lpszClassName = L"OlvixLoopTestWnd"; }
    void PreCreate(CREATESTRUCT& cs) override
    {
        // Without a parent the window becomes a hidden popup; with one, only the size is set here.
        if (cs.hwndParent == nullptr) {
            cs.style = WS_POPUP;
            cs.cx = 100;
            cs.cy = 100;
        } else {
            cs.cx = 50;
            cs.cy = 50;
        }
    }
    BOOL PreTranslateMessage(MSG* msg) override
    {
        if (msg->message == WM_KEYDOWN)
            m_log += m_name + ";";
        // FALSE lets the key go on to the next window in the chain and finally to normal dispatch.
        return FALSE;
    }
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_TEST_WORK) {
            m_log += "work;";
            return 0;
        }
        // The "key@" entry marks a key that was really dispatched to this window, unlike the bare
        // name, which marks a pre-translation.
        if (message == WM_KEYDOWN)
            m_log += "key@" + m_name + ";";
        return WndProcDefault(message, wParam, lParam);
    }
    // The loop's end is tied to the command: the accelerator test posts no quit message of its
    // own.
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        m_log += "command" + std::to_string(LOWORD(wParam)) + ";";
        ::PostQuitMessage(0);
        return TRUE;
    }

private:
    std::string m_name;
    std::string& m_log;
};

class IdleApp : public CWinApp {
public:
    explicit IdleApp(std::string& log) : m_log(log) { }
    // Asks for more idle calls on counts 0 and 1 and stops on 2, so one idle phase logs idle0,
    // idle1 and idle2. The first phase ends by posting more work, the second by quitting.
    BOOL OnIdle(LONG count) override
    {
        m_log += "idle" + std::to_string(count) + ";";
        if (count < 2)
            return TRUE;
        if (++m_idlePhases == 1) {
            // More work arrives: the loop handles it, then idles again from 0.
            ::PostMessageW(target, WM_TEST_WORK, 0, 0);
        } else {
            ::PostQuitMessage(0x12345);
        }
        return FALSE;
    }
    HWND target = nullptr;

private:
    std::string& m_log;
    int m_idlePhases = 0;
};

TEST(MessageLoopTest, TheIdleHandlerRunsWhenTheQueueEmptiesAndTheQuitCodeIsItsLowWord)
{
    std::string log;
    RecordingWnd wnd("top", log);
    ASSERT_NE(wnd.Create(), nullptr);
    FrameworkTest::PumpMessages();
    log.clear();
    IdleApp app(log);
    app.target = wnd;
    wnd.PostMessage(WM_TEST_WORK);
    wnd.PostMessage(WM_TEST_WORK);
    // The quit code 0x12345 does not fit into a word; its low word is 0x2345.
    EXPECT_EQ(app.MessageLoop(), 0x2345);
    // The second idle phase starts at 0 again because a message was handled in between.
    EXPECT_EQ(log, "work;work;idle0;idle1;idle2;work;idle0;idle1;idle2;");
}

class FailingApp : public CWinApp {
public:
    BOOL InitInstance() override { return FALSE; }
};

TEST(MessageLoopTest, AFailedInitialisationQuitsWithMinusOneWithoutALoop)
{
    EXPECT_EQ(Win32xx::GetApp(), nullptr);
    {
        FailingApp app;
        EXPECT_EQ(Win32xx::GetApp(), &app);
        EXPECT_EQ(app.Run(), -1);
        MSG msg;
        // Run posted a quit message although no loop ran. Taking it out of the queue also keeps it
        // from ending the loop of a later test on this thread.
        ASSERT_TRUE(::PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
        EXPECT_EQ(static_cast<int>(msg.wParam), -1);
    }
    EXPECT_EQ(Win32xx::GetApp(), nullptr);
}

TEST(MessageLoopTest, KeysGoUpThePreTranslateChainToTheTopLevelWindowOnly)
{
    std::string log;
    RecordingWnd owner("owner", log);
    ASSERT_NE(owner.Create(), nullptr);
    RecordingWnd top("top", log);
    // The class name is already registered, because `owner` was created first. `owner` is passed
    // as the parent of a popup, which makes it the owner and not a parent.
    ASSERT_NE(top.CreateEx(0, L"OlvixLoopTestWnd", L"", WS_POPUP, 0, 0, 100, 100, owner, nullptr), nullptr);
    RecordingWnd child("child", log);
    ASSERT_NE(child.Create(top), nullptr);
    // A grandchild the framework does not handle.
    HWND plain =
        ::CreateWindowExW(0, L"Static", L"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, child, nullptr, nullptr, nullptr);
    FrameworkTest::PumpMessages();
    log.clear();

    ::PostMessageW(plain, WM_KEYDOWN, 'A', 1);
    ::PostQuitMessage(0);
    CWinApp app;
    EXPECT_EQ(app.MessageLoop(), 0);
    // The key was posted to the static control, so no "key@" entry appears. The chain passes
    // `child`, stops at `top` as the top-level window and does not reach `owner`.
    EXPECT_EQ(log, "child;top;");
}

TEST(MessageLoopTest, AcceleratorsTranslateBeforeTheChain)
{
    std::string log;
    RecordingWnd wnd("top", log);
    ASSERT_NE(wnd.Create(), nullptr);
    FrameworkTest::PumpMessages();
    log.clear();
    // Maps the virtual key F5, without modifiers, to command 555.
    ACCEL accel = {FVIRTKEY, VK_F5, 555};
    HACCEL table = ::CreateAcceleratorTableW(&accel, 1);
    CWinApp app;
    app.SetAccelerators(table, wnd);
    ::PostMessageW(wnd, WM_KEYDOWN, VK_F5, 1);
    EXPECT_EQ(app.MessageLoop(), 0);
    // Neither "top;" nor "key@top;" appears: the accelerator consumed the key before
    // pre-translation and dispatch.
    EXPECT_EQ(log, "command555;");
    ::DestroyAcceleratorTable(table);
}

} // namespace
