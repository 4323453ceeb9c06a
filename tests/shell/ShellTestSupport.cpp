/*
 * Starts programs with CreateProcessW and turns the way each one ends into a number a test can
 * compare. Start hands its caller an open process handle, and WaitAndClose takes it over and
 * closes it, so a handle must go through it exactly once. The value -1000 stands for having no
 * exit code to report. CacheRootScope works apart from this: it swaps one registry value and
 * restores it.
 */
#include "tests/shell/ShellTestSupport.h"

#include "datastore/DataRoot.h"
#include "foundation/AppInfo.h"

namespace ShellTest {

namespace {

HANDLE Start(const std::wstring& program, const std::wstring& arguments)
{
    // The quotes keep a path with spaces together as one argument. CreateProcessW may write into
    // this buffer, so it has to be a modifiable string.
    std::wstring commandLine = L"\"" + program + L"\"";
    if (!arguments.empty())
        commandLine += L" " + arguments;
    STARTUPINFOW startup = {sizeof(startup)};
    PROCESS_INFORMATION info = {};
    if (!CreateProcessW(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &info))
        return nullptr;
    CloseHandle(info.hThread);
    return info.hProcess;
}

int WaitAndClose(HANDLE process, DWORD timeoutMs)
{
    int result = -1000;
    if (WaitForSingleObject(process, timeoutMs) == WAIT_OBJECT_0) {
        DWORD code = 0;
        GetExitCodeProcess(process, &code);
        result = static_cast<int>(code);
    } else {
        // Termination is asynchronous, so the second wait gives the process up to 5 seconds to be
        // really gone.
        TerminateProcess(process, 1);
        WaitForSingleObject(process, 5000);
    }
    CloseHandle(process);
    return result;
}

} // namespace

std::wstring ProgramPath()
{
    return Utils::GetAppFolder() + L"OlvixClient.exe";
}

int RunProgram(const std::wstring& program, const std::wstring& arguments, DWORD timeoutMs)
{
    HANDLE process = Start(program, arguments);
    return process != nullptr ? WaitAndClose(process, timeoutMs) : -1000;
}

RunningProgram::RunningProgram(const std::wstring& program, const std::wstring& arguments)
    : m_process(Start(program, arguments))
{
}

RunningProgram::~RunningProgram()
{
    if (m_process != nullptr)
        WaitAndClose(m_process, 0);
}

int RunningProgram::WaitExit(DWORD timeoutMs)
{
    if (m_process == nullptr)
        return -1000;
    // A timeout keeps the handle, so a later call can wait again and the destructor can still end
    // the process.
    if (WaitForSingleObject(m_process, timeoutMs) != WAIT_OBJECT_0)
        return -1000;
    const int result = WaitAndClose(m_process, 0);
    m_process = nullptr;
    return result;
}

HWND WaitForWindow(const wchar_t* className, DWORD timeoutMs)
{
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    for (;;) {
        if (HWND window = FindWindowW(className, nullptr))
            return window;
        // Checked after the search, so even a timeout of 0 looks once.
        if (GetTickCount64() >= deadline)
            return nullptr;
        Sleep(50);
    }
}

CacheRootScope::CacheRootScope(const std::wstring& root)
{
    m_had = ReadCacheRootValue(m_old);
    WriteCacheRootValue(root);
}

CacheRootScope::~CacheRootScope()
{
    if (m_had)
        WriteCacheRootValue(m_old);
    else
        RegDeleteKeyValueW(HKEY_CURRENT_USER, L"software\\Olvix\\", L"CacheRoot");
}

} // namespace ShellTest
