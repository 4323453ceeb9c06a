#pragma once

#include <windows.h>

#include <string>

namespace ShellTest {

// The program beside the test program.
std::wstring ProgramPath();

// Runs `program` with `arguments` and returns its exit code; -1000 when it could not be started or did
// not end within `timeoutMs` (it is then ended).
int RunProgram(const std::wstring& program, const std::wstring& arguments, DWORD timeoutMs = 30000);

// A started process, ended at destruction when still running.
class RunningProgram {
public:
    RunningProgram(const std::wstring& program, const std::wstring& arguments);
    ~RunningProgram();
    bool Started() const { return m_process != nullptr; }
    // The exit code, or -1000 when it has not ended within `timeoutMs`.
    int WaitExit(DWORD timeoutMs);

private:
    HANDLE m_process = nullptr;
};

// Polls for a top-level window of `className` for up to `timeoutMs`.
HWND WaitForWindow(const wchar_t* className, DWORD timeoutMs);

// Points the registry's CacheRoot at `root` for the object's life, then puts back what was there.
class CacheRootScope {
public:
    explicit CacheRootScope(const std::wstring& root);
    ~CacheRootScope();

private:
    bool m_had = false;
    std::wstring m_old;
};

} // namespace ShellTest
