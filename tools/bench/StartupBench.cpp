// Start-up of the client: from the process's creation to its sign-in dialog shown and painted, against
// a bare Win32 dialog program (bare_dialog.exe) started and watched alike, in the same run. Both run
// alternately, each once unmeasured first; the figures are medians. The client gets a fresh data root
// of its own (the registry's CacheRoot, put back afterwards), so it starts as for a new user: no saved
// account, no sign-in, no network. No other client may run meanwhile.
//
// Usage: startup_bench   (beside OlvixClient.exe and bare_dialog.exe, with a display)

#include "BenchTiming.h"

#include "datastore/DataRoot.h"
#include "foundation/AppInfo.h"
#include "shell/CommandLineSwitches.h"
#include "tests/support/TempFolder.h"

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

const int kRuns = 9;
// Far above either start under Wine; a start that takes longer is reported as a failure.
const DWORD kShowLimitMs = 60000;
const DWORD kExitLimitMs = 30000;
const DWORD kPollMs = 2;

// The registry's CacheRoot pointed at a folder for the object's life, then put back.
class CacheRootRedirect {
public:
    explicit CacheRootRedirect(const std::wstring& root)
    {
        m_had = ReadCacheRootValue(m_old);
        WriteCacheRootValue(root);
    }
    ~CacheRootRedirect()
    {
        if (m_had)
            WriteCacheRootValue(m_old);
        else
            RegDeleteKeyValueW(HKEY_CURRENT_USER, L"software\\Olvix\\", L"CacheRoot");
    }
    CacheRootRedirect(const CacheRootRedirect&) = delete;
    CacheRootRedirect& operator=(const CacheRootRedirect&) = delete;

private:
    bool m_had = false;
    std::wstring m_old;
};

struct Search {
    DWORD processId;
    HWND found;
};

BOOL CALLBACK FindShownDialog(HWND wnd, LPARAM param)
{
    auto* search = reinterpret_cast<Search*>(param);
    DWORD process = 0;
    GetWindowThreadProcessId(wnd, &process);
    wchar_t className[16] = {};
    GetClassNameW(wnd, className, 16);
    if (process != search->processId || lstrcmpW(className, L"#32770") != 0 || !IsWindowVisible(wnd))
        return TRUE;
    search->found = wnd;
    return FALSE;
}

BOOL CALLBACK FindUnpainted(HWND wnd, LPARAM param)
{
    if (IsWindowVisible(wnd) && GetUpdateRect(wnd, nullptr, FALSE)) {
        *reinterpret_cast<bool*>(param) = true;
        return FALSE;
    }
    return TRUE;
}

// Shown, with no part of it or its controls still waiting for WM_PAINT.
bool IsPainted(HWND dialog)
{
    if (GetUpdateRect(dialog, nullptr, FALSE))
        return false;
    bool unpainted = false;
    EnumChildWindows(dialog, FindUnpainted, reinterpret_cast<LPARAM>(&unpainted));
    return !unpainted;
}

// One start of `program`: milliseconds until its dialog is shown and painted, or a negative figure
// when it did not get there in time. The dialog is then closed and the process waited for (not timed).
double TimeOneStart(const std::wstring& program)
{
    std::wstring commandLine = L"\"" + program + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info = {};
    Bench::Stopwatch watch;
    if (!CreateProcessW(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &info))
        return -1.0;
    Search search = {info.dwProcessId, nullptr};
    double elapsed = -1.0;
    while (watch.ElapsedMs() < kShowLimitMs && WaitForSingleObject(info.hProcess, 0) == WAIT_TIMEOUT) {
        if (search.found == nullptr)
            EnumWindows(FindShownDialog, reinterpret_cast<LPARAM>(&search));
        if (search.found != nullptr && IsPainted(search.found)) {
            elapsed = watch.ElapsedMs();
            break;
        }
        Sleep(kPollMs);
    }
    if (search.found != nullptr)
        PostMessageW(search.found, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(info.hProcess, kExitLimitMs) != WAIT_OBJECT_0) {
        TerminateProcess(info.hProcess, 1);
        WaitForSingleObject(info.hProcess, kExitLimitMs);
        elapsed = -1.0;
    }
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return elapsed;
}

} // namespace

int main()
{
    if (FindWindowW(kControllerClassName, nullptr) != nullptr) {
        std::printf("a client is running: end it first\n");
        return 1;
    }
    const std::wstring folder = Utils::GetAppFolder();
    const std::wstring client = folder + L"OlvixClient.exe";
    const std::wstring bare = folder + L"bare_dialog.exe";
    TestSupport::TempFolder root;
    CacheRootRedirect redirect(root.Path());

    std::vector<double> clientMs, bareMs;
    for (int run = -1; run < kRuns; ++run) {
        const double bareStart = TimeOneStart(bare);
        const double clientStart = TimeOneStart(client);
        if (bareStart < 0 || clientStart < 0) {
            std::printf("run %d: a dialog was not shown and painted in time (bare %.0f, client %.0f)\n", run, bareStart,
                        clientStart);
            return 1;
        }
        if (run < 0)
            continue;
        bareMs.push_back(bareStart);
        clientMs.push_back(clientStart);
    }
    const double bareMedian = Bench::Median(bareMs);
    const double clientMedian = Bench::Median(clientMs);
    std::printf("start to dialog painted, median of %d runs:\n", kRuns);
    std::printf("  bare Win32 dialog (baseline)  %8.1f ms\n", bareMedian);
    std::printf("  client sign-in dialog         %8.1f ms\n", clientMedian);
    std::printf("  ratio client / baseline       %8.2f\n", bareMedian > 0 ? clientMedian / bareMedian : 0.0);
    return 0;
}
