#include "foundation/DebugPrivilege.h"
#include "foundation/WindowThreadCall.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// A plain window of this (the test's) thread, destroyed with the object.
class ThreadWindow {
public:
    ThreadWindow()
        : m_window(CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr))
    {
    }
    ~ThreadWindow()
    {
        if (IsWindow(m_window))
            DestroyWindow(m_window);
    }
    HWND Handle() const { return m_window; }

private:
    HWND m_window;
};

// Pumps this thread's messages until `caller` has ended; false when it did not end in time.
bool PumpUntilEnded(std::thread& caller, const std::atomic<bool>& ended)
{
    const ULONGLONG deadline = GetTickCount64() + 10000;
    while (!ended && GetTickCount64() < deadline) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
    }
    caller.join();
    return ended;
}

void PumpFor(DWORD ms)
{
    const ULONGLONG deadline = GetTickCount64() + ms;
    while (GetTickCount64() < deadline) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
    }
}

} // namespace

TEST(CallOnWindowThreadTest, RunsOnTheWindowsThreadWhenItPumps)
{
    ThreadWindow window;
    ASSERT_NE(nullptr, window.Handle());
    const DWORD windowThread = GetCurrentThreadId();

    struct Case {
        const char* name;
        DWORD fnMs; // how long fn itself takes
        DWORD limitMs;
    } cases[] = {
        {"quick", 0, 2000},
        // Started within the limit, fn is waited for even though it ends after it.
        {"outlasts the limit", 600, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<DWORD> ranOn{0};
        std::atomic<bool> fnEnded{false}, failed{false}, ended{false}, result{false};
        std::thread caller([&] {
            result = Utils::CallOnWindowThread(
                window.Handle(),
                [&] {
                    ranOn = GetCurrentThreadId();
                    Sleep(c.fnMs);
                    fnEnded = true;
                },
                c.limitMs, [&] { failed = true; });
            // The caller returns only after fn has ended.
            EXPECT_TRUE(fnEnded);
            ended = true;
        });
        ASSERT_TRUE(PumpUntilEnded(caller, ended));
        EXPECT_TRUE(result);
        EXPECT_FALSE(failed);
        EXPECT_EQ(windowThread, ranOn.load());
    }
}

TEST(CallOnWindowThreadTest, ABusyThreadGetsNoLateCall)
{
    ThreadWindow window;
    std::atomic<bool> ran{false}, failed{false}, result{true};
    std::atomic<DWORD> failedOn{0}, callerThread{0};
    // This thread does not pump while the caller waits, as a UI thread stuck in a long job.
    std::thread caller([&] {
        callerThread = GetCurrentThreadId();
        result = Utils::CallOnWindowThread(
            window.Handle(), [&] { ran = true; }, 200,
            [&] {
                failed = true;
                failedOn = GetCurrentThreadId();
            });
    });
    caller.join();
    EXPECT_FALSE(result);
    EXPECT_TRUE(failed);
    EXPECT_EQ(callerThread.load(), failedOn.load());
    // The thread is free again: the message that waited in its queue must not run fn now.
    PumpFor(300);
    EXPECT_FALSE(ran);
}

TEST(CallOnWindowThreadTest, OwnThreadRunsAtOnceAndNoWindowFails)
{
    ThreadWindow window;
    bool ran = false;
    EXPECT_TRUE(Utils::CallOnWindowThread(
        window.Handle(), [&] { ran = true; }, 0));
    EXPECT_TRUE(ran);

    HWND gone = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    DestroyWindow(gone);
    for (HWND target : {static_cast<HWND>(nullptr), gone}) {
        bool called = false, failed = false;
        EXPECT_FALSE(Utils::CallOnWindowThread(
            target, [&] { called = true; }, 100, [&] { failed = true; }));
        EXPECT_FALSE(called);
        EXPECT_TRUE(failed);
    }
}

TEST(DebugPrivilegeTest, EnablingIsRepeatable)
{
    // Whether the account may hold the privilege depends on the machine; asking twice must agree.
    const bool first = Utils::EnableDebugPrivilege();
    EXPECT_EQ(first, Utils::EnableDebugPrivilege());
}

// An account without the privilege: AdjustTokenPrivileges succeeds though it grants nothing, and its
// success is what is reported. The privilege leaves this test process's token for good; nothing else
// here needs it.
TEST(DebugPrivilegeTest, ATokenWithoutThePrivilegeStillReportsSuccess)
{
    HANDLE token = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token));
    LUID debug = {};
    ASSERT_TRUE(LookupPrivilegeValueW(nullptr, SE_DEBUG_NAME, &debug));
    TOKEN_PRIVILEGES removed = {};
    removed.PrivilegeCount = 1;
    removed.Privileges[0].Luid = debug;
    removed.Privileges[0].Attributes = SE_PRIVILEGE_REMOVED;
    ASSERT_TRUE(AdjustTokenPrivileges(token, FALSE, &removed, sizeof(removed), nullptr, nullptr));
    const auto held = [&] {
        DWORD size = 0;
        GetTokenInformation(token, TokenPrivileges, nullptr, 0, &size);
        std::vector<BYTE> buffer(size);
        if (!GetTokenInformation(token, TokenPrivileges, buffer.data(), size, &size))
            return true;
        const auto* list = reinterpret_cast<const TOKEN_PRIVILEGES*>(buffer.data());
        for (DWORD i = 0; i < list->PrivilegeCount; ++i) {
            const LUID& luid = list->Privileges[i].Luid;
            if (luid.LowPart == debug.LowPart && luid.HighPart == debug.HighPart)
                return true;
        }
        return false;
    };
    ASSERT_FALSE(held());

    EXPECT_TRUE(Utils::EnableDebugPrivilege());
    EXPECT_FALSE(held()) << "the privilege came back";
    CloseHandle(token);
}
