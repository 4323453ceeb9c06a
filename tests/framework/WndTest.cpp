/*
 * Checks the binding between window handles and framework objects over their whole life. Windows
 * are created, attached, detached, subclassed by others and destroyed in different orders, and
 * after each the lookup by handle and the object's own handle must agree. Several tests compare
 * the map's count with a baseline to find entries left behind, one of them with threads working on
 * the map at once. Others delete an object from inside its own handler, on memory that faults when
 * touched, or look at what creation and close requests do.
 */
#include "FrameworkTestSupport.h"

#include "framework/Button.h"
#include "framework/Edit.h"
#include "framework/WindowMap.h"
#include "framework/Wnd.h"
#include "tests/support/GuardedBlocks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using FrameworkTest::PumpMessages;
using Win32xx::CWnd;
using Win32xx::WindowMap::Count;

namespace {

class TestWnd : public CWnd {
public:
    void PreRegisterClass(WNDCLASS& wc) override { wc.lpszClassName = L"OlvixFrameworkTestWnd"; }
    // Hidden: under a bare X server every visible top-level window costs seconds to take down.
    void PreCreate(CREATESTRUCT& cs) override
    {
        cs.style = WS_POPUP;
        cs.x = 10;
        cs.y = 10;
        cs.cx = 200;
        cs.cy = 120;
    }
    int OnCreate(CREATESTRUCT* cs) override
    {
        // The handlers log their names, so one comparison of `events` checks both that they ran
        // and in what order.
        events += "create;";
        return 0;
    }
    void OnInitialUpdate() override { events += "initial;"; }
    void OnDestroy() override { events += "destroy;"; }
    // A counter is enough here; the test looks at whether drawing was reached, not at what was
    // drawn.
    void OnDraw(Win32xx::CDC* dc) override { ++paints; }

    std::string events;
    int paints = 0;
};

TEST(WndTest, CreationBindsTheWindowAndNcDestroyUnbindsIt)
{
    TestWnd wnd;
    HWND handle = wnd.Create();
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(CWnd::GetCWndPtr(handle), &wnd);
    EXPECT_EQ(wnd.events, "create;initial;");

    // Sent directly, because a hidden window would not get a WM_PAINT from the queue.
    wnd.SendMessage(WM_PAINT);
    EXPECT_EQ(wnd.paints, 1);

    ::DestroyWindow(handle);
    EXPECT_EQ(wnd.events, "create;initial;destroy;");
    // The object outlives its window here and must no longer hold the dead handle.
    EXPECT_EQ(wnd.GetHwnd(), nullptr);
    EXPECT_EQ(CWnd::GetCWndPtr(handle), nullptr);
}

TEST(WndTest, TheMapSurvivesManyCreateDestroyCycles)
{
    // The tests compare with a baseline instead of 0, because other windows may be registered at
    // the time.
    const size_t baseline = Count();
    // Each of the three ways of ending gets 100 of the 300 rounds. Windows may reuse handle values
    // along the way, so a stale entry could also surface as a wrong object in a later lookup.
    for (int i = 0; i < 300; ++i) {
        TestWnd* wnd = new TestWnd;
        HWND handle = wnd->Create();
        ASSERT_NE(handle, nullptr);
        ASSERT_EQ(CWnd::GetCWndPtr(handle), wnd);
        switch (i % 3) {
        case 0: // the object goes first and takes its window along
            delete wnd;
            break;
        case 1: // the window goes first; the object is reused once
            ::DestroyWindow(handle);
            // The same object must be able to take a new window once the old one is gone.
            handle = wnd->Create();
            ASSERT_NE(handle, nullptr);
            ASSERT_EQ(CWnd::GetCWndPtr(handle), wnd);
            wnd->Destroy();
            delete wnd;
            break;
        default: // closed like a user would
            // With no OnClose override in TestWnd, the close request ends in the destruction of
            // the window.
            wnd->SendMessage(WM_CLOSE);
            ASSERT_FALSE(::IsWindow(handle));
            delete wnd;
            break;
        }
        ASSERT_EQ(CWnd::GetCWndPtr(handle), nullptr);
    }
    EXPECT_EQ(Count(), baseline);
}

TEST(WndTest, ConcurrentLookupsKeepTheMapConsistent)
{
    const size_t baseline = Count();
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &failures] {
            // The vector is never resized, so the object addresses given to the map stay valid
            // until the thread ends.
            std::vector<TestWnd> objects(16);
            for (int round = 0; round < 2000; ++round) {
                for (int i = 0; i < 16; ++i) {
                    // Invented handles, distinct for each thread and slot: thread 1, slot 2 gives
                    // 0x7010008. The offsets within a thread reach only 60, far below the 0x10000
                    // between threads, so threads compete for the map but not for an entry.
                    HWND fake = reinterpret_cast<HWND>(static_cast<INT_PTR>(0x7000000 + t * 0x10000 + i * 4));
                    // A lookup right after the insertion must find this thread's own object,
                    // whatever the other threads are doing to the map.
                    if (!Win32xx::WindowMap::Add(fake, &objects[i]) || Win32xx::WindowMap::Find(fake) != &objects[i])
                        ++failures;
                }
                // Removing all 16 entries each round makes the next round insert them anew and
                // brings the count back to the baseline.
                for (int i = 0; i < 16; ++i)
                    Win32xx::WindowMap::Remove(
                        reinterpret_cast<HWND>(static_cast<INT_PTR>(0x7000000 + t * 0x10000 + i * 4)), &objects[i]);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // The threads only count failures; the assertion is made here, after all of them have been
    // joined.
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(Count(), baseline);
}

// A subclass procedure that puts its previous procedure back while it handles WM_DESTROY, as the skin
// engine does; installed before or after the framework's.
WNDPROC g_otherPrevious = nullptr;
// Shows that the other subclass procedure really was in the chain; without that the tests would
// prove nothing.
int g_otherMessages = 0;
LRESULT CALLBACK OtherSubclass(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    ++g_otherMessages;
    WNDPROC previous = g_otherPrevious;
    if (message == WM_DESTROY)
        ::SetWindowLongPtrW(wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
    // Calls the local copy of the previous procedure, so the message is still passed down after
    // the procedure has been taken out of the window.
    return ::CallWindowProcW(previous, wnd, message, wParam, lParam);
}

// Puts OtherSubclass on top of whatever procedure the window has now. The previous procedure is
// kept in a single global, so only one window at a time can be subclassed this way.
void SubclassWithOther(HWND wnd)
{
    g_otherMessages = 0;
    g_otherPrevious =
        reinterpret_cast<WNDPROC>(::SetWindowLongPtrW(wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(OtherSubclass)));
}

// Gives each test a parent window and makes plain system controls in it, which the framework does
// not know until a wrapper is attached.
class ParentWindow : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(m_parent.Create(), nullptr); }
    HWND MakeControl(const wchar_t* className, DWORD style = 0)
    {
        return ::CreateWindowExW(0, className, L"", WS_CHILD | WS_VISIBLE | style, 0, 0, 100, 20, m_parent, nullptr,
                                 nullptr, nullptr);
    }
    TestWnd m_parent;
};

TEST_F(ParentWindow, AnAttachedControlMapsBackToItsObjectAndKeepsWorking)
{
    HWND edit = MakeControl(L"Edit");
    // Kept so that the test can tell whether Detach puts exactly this procedure back.
    const LONG_PTR original = ::GetWindowLongPtrW(edit, GWLP_WNDPROC);
    Win32xx::CEdit wrapper;
    ASSERT_TRUE(wrapper.Attach(edit));
    EXPECT_EQ(CWnd::GetCWndPtr(edit), &wrapper);
    // The refused temporary is destroyed at once; the checks that follow show that the first
    // binding is unaffected.
    EXPECT_FALSE(Win32xx::CEdit().Attach(edit)); // one object per window

    wrapper.SetWindowText(L"编辑框");
    EXPECT_EQ(wrapper.GetWindowText(), L"编辑框");
    // Selects the first two of the three characters; the -1 start values below show that GetSel
    // wrote both ends.
    wrapper.SetSel(0, 2);
    int start = -1, end = -1;
    wrapper.GetSel(start, end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 2);

    // Detaching gives up the control without destroying it, so the window must still exist
    // afterwards.
    EXPECT_EQ(wrapper.Detach(), edit);
    EXPECT_EQ(CWnd::GetCWndPtr(edit), nullptr);
    EXPECT_EQ(::GetWindowLongPtrW(edit, GWLP_WNDPROC), original);
    EXPECT_TRUE(::IsWindow(edit));
}

TEST_F(ParentWindow, ASubclasserAboveTheFrameworkKeepsTheChainAndTheMapRight)
{
    HWND button = MakeControl(L"Button");
    Win32xx::CButton wrapper;
    ASSERT_TRUE(wrapper.Attach(button));
    // Messages now go to OtherSubclass, then to the framework, then to the button. At WM_DESTROY
    // the other procedure puts the framework's back, so the final WM_NCDESTROY still arrives
    // there.
    SubclassWithOther(button);
    ::SetWindowTextW(button, L"按钮");
    EXPECT_GT(g_otherMessages, 0);
    EXPECT_EQ(wrapper.GetWindowText(), L"按钮");

    ::DestroyWindow(button);
    EXPECT_EQ(wrapper.GetHwnd(), nullptr);
    EXPECT_EQ(CWnd::GetCWndPtr(button), nullptr);
}

TEST_F(ParentWindow, ASubclasserBelowThatCutsTheFrameworkOutAtDestroyLeavesNoStaleEntry)
{
    // The skin engine's order: the control is subclassed at its creation, the framework attaches later.
    HWND button = MakeControl(L"Button");
    // Messages will go to the framework first and to OtherSubclass second. At WM_DESTROY the
    // latter installs the button's own procedure, which takes the framework out before
    // WM_NCDESTROY, so the binding has to be cleared without that message.
    SubclassWithOther(button);
    Win32xx::CButton wrapper;
    ASSERT_TRUE(wrapper.Attach(button));
    ::SetWindowTextW(button, L"皮肤");
    EXPECT_GT(g_otherMessages, 0);

    ::DestroyWindow(button);
    EXPECT_EQ(wrapper.GetHwnd(), nullptr);
    EXPECT_EQ(CWnd::GetCWndPtr(button), nullptr);
}

TEST_F(ParentWindow, DetachingBelowAnotherSubclasserKeepsTheChainWorking)
{
    HWND edit = MakeControl(L"Edit");
    {
        Win32xx::CEdit wrapper;
        ASSERT_TRUE(wrapper.Attach(edit));
        SubclassWithOther(edit);
        // The other procedure sits on top and still calls the framework's as its previous one, so
        // restoring the window's procedure here would cut the other one out of the chain.
        wrapper.Detach();
    }
    // The framework's procedure is still in the chain without an object: messages pass through it.
    ::SetWindowTextW(edit, L"还能用");
    wchar_t text[16] = {};
    ::GetWindowTextW(edit, text, 16);
    EXPECT_STREQ(text, L"还能用");
    ::DestroyWindow(edit);
    EXPECT_FALSE(::IsWindow(edit));
}

TEST_F(ParentWindow, AFrameworkControlIsCreatedAsItsStandardClass)
{
    Win32xx::CButton button;
    HWND handle = button.CreateEx(0, L"Button", L"检查", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, RECT{0, 0, 80, 20},
                                  m_parent, 42);
    ASSERT_NE(handle, nullptr);
    wchar_t className[32] = {};
    ::GetClassNameW(handle, className, 32);
    // The real class name must still be the system's, since code that looks for standard buttons
    // goes by it.
    EXPECT_STREQ(className, L"Button");
    EXPECT_EQ(button.GetDlgCtrlID(), 42);
    EXPECT_EQ(CWnd::GetCWndPtr(handle), &button);
    button.SetCheck(BST_CHECKED);
    EXPECT_EQ(button.GetCheck(), BST_CHECKED);

    Win32xx::CButton made;
    // No style is given here, so the child style and the parent link come from the wrapper's own
    // defaults.
    ASSERT_NE(made.Create(m_parent), nullptr);
    EXPECT_TRUE(made.GetStyle() & WS_CHILD);
    EXPECT_EQ(::GetParent(made), m_parent.GetHwnd());
}

// Deletes itself from one of its own handlers, the way a close button that owns its window does, or a
// window that frees itself when it is destroyed; the handler may or may not say it handled the message.
class SelfDeletingWnd : public TestWnd, public FrameworkTest::Guarded {
public:
    // Selects the handler that deletes the object and, for commands, what that handler returns.
    enum class When { CommandHandled, CommandNotHandled, NotifyNotHandled, Destroy };
    explicit SelfDeletingWnd(When when) : m_when(when) { }

    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        if (m_when == When::Destroy)
            return FALSE;
        // Worked out before the deletion, because m_when is gone afterwards.
        const BOOL handled = m_when == When::CommandHandled;
        DestroyAndDelete();
        return handled;
    }
    LRESULT OnNotify(WPARAM wParam, LPARAM lParam) override
    {
        DestroyAndDelete();
        // Zero reports the notification as not handled, which tempts the caller to go on with
        // default handling on an object that no longer exists.
        return 0;
    }
    void OnDestroy() override
    {
        if (m_when == When::Destroy)
            delete this;
    }

private:
    void DestroyAndDelete()
    {
        // Copied to a local first; after `delete this` the member can no longer be read.
        HWND handle = GetHwnd();
        delete this;
        ::DestroyWindow(handle);
    }
    When m_when;
};

TEST(WndTest, AnObjectDeletedByItsOwnHandlerIsNeverTouchedAgain)
{
    struct Case {
        const char* what;
        SelfDeletingWnd::When when;
        UINT message;
    };
    // A WM_NOTIFY has to point to a real header, since the receiver may read its fields while
    // routing the message.
    NMHDR header = {};
    // A fault while the window is being destroyed is swallowed, so only the fault count shows it; one in a
    // message sent from here ends the program. The destroyed case comes first to be reported either way.
    const Case cases[] = {
        {"destroyed", SelfDeletingWnd::When::Destroy, WM_CLOSE},
        {"command, handled", SelfDeletingWnd::When::CommandHandled, WM_COMMAND},
        {"command, passed on", SelfDeletingWnd::When::CommandNotHandled, WM_COMMAND},
        {"notification, passed on", SelfDeletingWnd::When::NotifyNotHandled, WM_NOTIFY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t baseline = Count();
        const int faultsBefore = TestSupport::GuardedBlocks::FaultCount();
        SelfDeletingWnd* wnd = new SelfDeletingWnd(c.when);
        HWND handle = wnd->Create();
        ASSERT_NE(handle, nullptr);

        // WM_CLOSE only marks the destroyed case in the table and is not sent; the other messages
        // are sent, with the header as lParam for the notification.
        if (c.message == WM_CLOSE)
            ::DestroyWindow(handle);
        else
            ::SendMessageW(handle, c.message, 1, c.message == WM_NOTIFY ? reinterpret_cast<LPARAM>(&header) : 0);
        EXPECT_FALSE(::IsWindow(handle));
        EXPECT_EQ(CWnd::GetCWndPtr(handle), nullptr);
        // Confirms that the handler did delete the object, without which the unchanged fault count
        // would say nothing.
        EXPECT_TRUE(FrameworkTest::Guarded::LastIsReleased());
        EXPECT_EQ(TestSupport::GuardedBlocks::FaultCount(), faultsBefore) << "the deleted object was touched";
        // The entry must be gone from the map as well, or a later window with the same handle
        // value would find a deleted object.
        EXPECT_EQ(Count(), baseline);
    }
}

// Destroys its window from OnInitialUpdate, as a window whose content cannot be loaded does.
class FailingWnd : public TestWnd {
public:
    // The window dies while Create is still running, after the handle exists but before the caller
    // has received it.
    void OnInitialUpdate() override { Destroy(); }
};

TEST(WndTest, CreationReportsNoWindowWhenOnInitialUpdateDestroysIt)
{
    FailingWnd wnd;
    // Create must not return the handle it obtained earlier, because that window no longer exists.
    EXPECT_EQ(wnd.Create(), nullptr);
    EXPECT_EQ(wnd.GetHwnd(), nullptr);
}

class ClosingWnd : public TestWnd {
public:
    // Counts the request and does nothing else, so the window stays open.
    void OnClose() override { ++closes; }
    int closes = 0;
};

TEST(WndTest, CloseRequestsGoToOnClose)
{
    ClosingWnd keeps;
    ASSERT_NE(keeps.Create(), nullptr);
    keeps.SendMessage(WM_CLOSE);
    EXPECT_EQ(keeps.closes, 1);
    // The close request alone must not destroy the window; that is left to OnClose.
    EXPECT_TRUE(keeps.IsWindow());

    // The counterpart without an override: here the default OnClose destroys the window.
    TestWnd closes;
    HWND handle = closes.Create();
    closes.SendMessage(WM_CLOSE);
    EXPECT_FALSE(::IsWindow(handle));
    // Clears what the closed window left in the queue, so that it does not reach a later test on
    // this thread.
    PumpMessages();
}

} // namespace
