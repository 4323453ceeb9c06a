#pragma once

// ProgramSession: the fixture of every end-to-end test. Each test gets a fresh data root (the registry's
// CacheRoot pointed at an empty folder of its own), the stand-in web service back at its fixture data
// with runmode.ini beside the program pointing at it, and OlvixClient.exe run as a separate process,
// which the fixture ends (through "-exit", then by force) and whose leftovers it puts back.
//
// Use it as the base of a test fixture and drive the program's windows with WinDriver:
//
//   class SignInTest : public E2E::ProgramSession {};
//   TEST_F(SignInTest, ...) {
//       ASSERT_TRUE(Start());
//       HWND dialog = WaitForProgramWindow(L"#32770", L"", 30000);
//       WinDriver::TypeText(WinDriver::FindControl(dialog, L"Edit", L""), L"wangfang");
//       EXPECT_TRUE(WinDriver::AnswerBox(ProcessId(), L"确定", 10000));
//       EXPECT_EQ(1, WaitExit(30000));
//   }
//
// CTest runs these tests in a sandbox of their own (scripts/wine/sandbox) with its own stand-in, so the
// data root and the single-instance rule that a running client takes over are theirs alone; the shards
// take the classroom server's port 8888 one at a time (the lock port_8888).

#include "tests/support/TempFolder.h"
#include "tests/support/windriver/WinDriver.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace E2E {

// What an exit code reads as when the program did not end in time or could not be started.
constexpr int kNoExitCode = -1000;

// The bounds of the program's start and of one step of a driven lesson (a window up, a list filled, a
// reply read). They only end a test that would hang: a busy two-core machine took 20 s to show the lesson
// window that a quiet one shows in 3, so they are many times that.
constexpr DWORD kStartMs = 180000;
constexpr DWORD kStepMs = 120000;
// The bound of the program's exit (its last saves and Wine's teardown): a few seconds quiet; under a
// doubled load a restarted program once took longer than 30 s.
constexpr DWORD kEndMs = 120000;

class ProgramSession : public ::testing::Test {
protected:
    ProgramSession();
    ~ProgramSession() override;

    void SetUp() override;
    void TearDown() override;

    // OlvixClient.exe beside the test program.
    static std::wstring ProgramPath();

    // Starts the client (no arguments) or a switch run of the program; false when it could not start.
    bool Start(const std::wstring& arguments = L"");
    DWORD ProcessId() const { return m_processId; }
    bool Running() const;
    // The exit code of the started process once it ended, kNoExitCode while it runs after `timeoutMs`.
    int WaitExit(DWORD timeoutMs);
    // Ends the started process at once, as a crash, a power cut or a log-off does: no exit path runs.
    bool Kill();

    // Another start of the program, run to its end (at most `timeoutMs`, then ended): its exit code.
    static int RunProgram(const std::wstring& arguments, DWORD timeoutMs);

    // The client's controller window, found by its class from outside as other programs find it.
    static HWND WaitForController(DWORD timeoutMs);
    // A top-level window of the started process (empty class or title: any).
    HWND WaitForProgramWindow(const std::wstring& className, const std::wstring& title, DWORD timeoutMs) const;

    const std::wstring& DataRoot() const { return m_dataRoot.Path(); }

private:
    void EndProgram();
    void RestoreRunMode();

    TestSupport::TempFolder m_dataRoot;
    // What SetUp found, put back by TearDown; nothing is put back that was not saved first.
    bool m_cacheRootSaved = false;
    bool m_hadCacheRoot = false;
    std::wstring m_oldCacheRoot;
    bool m_runModeSaved = false;
    bool m_hadRunMode = false;
    std::string m_oldRunMode;
    HANDLE m_process = nullptr;
    DWORD m_processId = 0;
};

} // namespace E2E
