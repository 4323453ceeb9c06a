// Start-up of the client: from the process's creation to its sign-in dialog shown and painted, against
// a bare Win32 dialog program (bare_dialog.exe) started and watched alike, in the same run; and its exit:
// from the dialog's close to the process's end, against the bare dialog's close (an EndDialog and the
// process's plain exit). Both run alternately, each once unmeasured first; the figures are medians. The client gets a fresh data root
// of its own (the registry's CacheRoot, put back afterwards), so it starts as for a new user: no saved
// account, no sign-in, no network. No other client may run meanwhile.
//
// Then where the client's time goes: this program started again as a child that runs the client's own
// start (its application object, skin, store and controller) with each step timed, from the process's
// creation to the sign-in dialog painted; the medians of each step over the runs. The version check is
// not among them: it runs after the sign-in.
//
// Usage: startup_bench   (beside OlvixClient.exe and bare_dialog.exe, with a display)

#include "BenchTiming.h"

#include "datastore/DataRoot.h"
#include "foundation/AppInfo.h"
#include "datastore/DbManager.h"
#include "shell/ClientApp.h"
#include "shell/CommandLineSwitches.h"
#include "shell/ControllerNeighbours.h"
#include "skin/SkinConfig.h"
#include "skin/ThemeManager.h"
#include "tests/support/TempFolder.h"

#include <objbase.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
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

// Milliseconds of one start and of the exit that follows it; negative when a step did not end in time.
struct StartAndExit {
    double start = -1.0;
    double exit = -1.0;
};

// One start of `program` until its dialog is shown and painted; the dialog is then closed and the
// process's end timed.
StartAndExit TimeOneStart(const std::wstring& program)
{
    std::wstring commandLine = L"\"" + program + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info = {};
    Bench::Stopwatch watch;
    if (!CreateProcessW(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &info))
        return {};
    Search search = {info.dwProcessId, nullptr};
    StartAndExit timed;
    while (watch.ElapsedMs() < kShowLimitMs && WaitForSingleObject(info.hProcess, 0) == WAIT_TIMEOUT) {
        if (search.found == nullptr)
            EnumWindows(FindShownDialog, reinterpret_cast<LPARAM>(&search));
        if (search.found != nullptr && IsPainted(search.found)) {
            timed.start = watch.ElapsedMs();
            break;
        }
        Sleep(kPollMs);
    }
    watch.Restart();
    if (search.found != nullptr)
        PostMessageW(search.found, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(info.hProcess, kExitLimitMs) != WAIT_OBJECT_0) {
        TerminateProcess(info.hProcess, 1);
        WaitForSingleObject(info.hProcess, kExitLimitMs);
        timed = StartAndExit();
    } else if (timed.start >= 0) {
        timed.exit = watch.ElapsedMs();
    }
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return timed;
}

// ---- The phases of a start, timed in a child process ----------------------------------------------

// The steps of the client's start up to its sign-in dialog painted, in the client's order; the child
// times each and writes their milliseconds into the file it was given, one line.
const char* const kPhaseNames[] = {
    "process, DLL loading, static start-up (GDI+)", "skin images (SkinConfig.ini, its pictures)",
    "theme manager (hook, controls, detours)",      "store open",
    "controller and sign-in dialog made",           "sign-in dialog shown and first painted",
};
const int kPhaseCount = sizeof(kPhaseNames) / sizeof(kPhaseNames[0]);

LONGLONG Ticks()
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

double TicksToMs(LONGLONG ticks)
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return ticks * 1000.0 / static_cast<double>(frequency.QuadPart);
}

// The client's application object with the phases of its start timed; it ends once the dialog is
// painted. The counter is the machine's, so the parent's reading before the process was created
// starts the first phase.
class PhasedApp : public CClientApp {
public:
    PhasedApp(LONGLONG created, std::wstring output)
        : CClientApp(ControllerNeighbours()), m_last(created), m_output(std::move(output))
    {
    }

    BOOL InitInstance() override
    {
        Mark();
        SkinLib::CSkinConfig::GetInstance();
        Mark();
        SkinLib::CThemeManager::Instance();
        Mark();
        CDbManager::GetInstance();
        Mark();
        if (!CClientApp::InitInstance())
            return FALSE;
        Mark();
        // Shown and painted as the client's loop does it: its messages served until the dialog is visible
        // and nothing of it waits for WM_PAINT.
        Search search = {GetCurrentProcessId(), nullptr};
        const ULONGLONG deadline = GetTickCount64() + kShowLimitMs;
        while (search.found == nullptr || !IsPainted(search.found)) {
            if (search.found == nullptr)
                EnumWindows(FindShownDialog, reinterpret_cast<LPARAM>(&search));
            if (GetTickCount64() >= deadline)
                return FALSE;
            MSG msg;
            if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                MsgWaitForMultipleObjects(0, nullptr, FALSE, kPollMs, QS_ALLINPUT);
                continue;
            }
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        Mark();
        FILE* file = _wfopen(m_output.c_str(), L"w");
        if (file == nullptr)
            return FALSE;
        for (double ms : m_phases)
            std::fprintf(file, "%.3f ", ms);
        std::fclose(file);
        // Ends the loop: the start is measured.
        PostQuitMessage(0);
        return TRUE;
    }

private:
    void Mark()
    {
        const LONGLONG now = Ticks();
        m_phases.push_back(TicksToMs(now - m_last));
        m_last = now;
    }

    LONGLONG m_last;
    std::wstring m_output;
    std::vector<double> m_phases;
};

// The child's side: `created` is the parent's counter before it created this process.
int RunPhases(LONGLONG created, const std::wstring& output)
{
    CoInitialize(nullptr);
    int result = 1;
    {
        PhasedApp app(created, output);
        result = app.Run();
    }
    CoUninitialize();
    return result;
}

// One phased start: the phases' milliseconds, or none when the child did not get to its painted dialog.
std::vector<double> TimePhases(const std::wstring& self, const std::wstring& output)
{
    DeleteFileW(output.c_str());
    const LONGLONG created = Ticks();
    std::wstring commandLine = L"\"" + self + L"\" phases " + std::to_wstring(created) + L" \"" + output + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info = {};
    if (!CreateProcessW(self.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
        return {};
    if (WaitForSingleObject(info.hProcess, kShowLimitMs) != WAIT_OBJECT_0) {
        TerminateProcess(info.hProcess, 1);
        WaitForSingleObject(info.hProcess, kExitLimitMs);
    }
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    std::vector<double> phases;
    FILE* file = _wfopen(output.c_str(), L"r");
    double ms = 0;
    while (file != nullptr && std::fscanf(file, "%lf", &ms) == 1)
        phases.push_back(ms);
    if (file != nullptr)
        std::fclose(file);
    if (static_cast<int>(phases.size()) != kPhaseCount)
        phases.clear();
    return phases;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc == 4 && lstrcmpW(argv[1], L"phases") == 0)
        return RunPhases(std::wcstoll(argv[2], nullptr, 10), argv[3]);
    if (FindWindowW(kControllerClassName, nullptr) != nullptr) {
        std::printf("a client is running: end it first\n");
        return 1;
    }
    const std::wstring folder = Utils::GetAppFolder();
    const std::wstring client = folder + L"OlvixClient.exe";
    const std::wstring bare = folder + L"bare_dialog.exe";
    TestSupport::TempFolder root;
    CacheRootRedirect redirect(root.Path());

    std::vector<double> clientMs, bareMs, clientExitMs, bareExitMs;
    for (int run = -1; run < kRuns; ++run) {
        const StartAndExit bareRun = TimeOneStart(bare);
        const StartAndExit clientRun = TimeOneStart(client);
        if (bareRun.exit < 0 || clientRun.exit < 0) {
            std::printf("run %d: a dialog was not shown and painted, or its program did not end, in time (bare %.0f "
                        "and %.0f, client %.0f and %.0f)\n",
                        run, bareRun.start, bareRun.exit, clientRun.start, clientRun.exit);
            return 1;
        }
        if (run < 0)
            continue;
        bareMs.push_back(bareRun.start);
        clientMs.push_back(clientRun.start);
        bareExitMs.push_back(bareRun.exit);
        clientExitMs.push_back(clientRun.exit);
    }
    const double bareMedian = Bench::Median(bareMs);
    const double clientMedian = Bench::Median(clientMs);
    std::printf("start to dialog painted, median of %d runs:\n", kRuns);
    std::printf("  bare Win32 dialog (baseline)  %8.1f ms\n", bareMedian);
    std::printf("  client sign-in dialog         %8.1f ms\n", clientMedian);
    std::printf("  ratio client / baseline       %8.2f\n", bareMedian > 0 ? clientMedian / bareMedian : 0.0);
    const double bareExit = Bench::Median(bareExitMs);
    const double clientExit = Bench::Median(clientExitMs);
    std::printf("dialog closed to process ended, median of %d runs:\n", kRuns);
    std::printf("  bare Win32 dialog (baseline)  %8.1f ms\n", bareExit);
    std::printf("  client from its sign-in       %8.1f ms\n", clientExit);
    std::printf("  ratio client / baseline       %8.2f\n", bareExit > 0 ? clientExit / bareExit : 0.0);

    const std::wstring output = root.File(L"phases.txt");
    std::vector<std::vector<double>> phases(kPhaseCount);
    for (int run = -1; run < kRuns; ++run) {
        const std::vector<double> one = TimePhases(folder + L"startup_bench.exe", output);
        if (one.empty()) {
            std::printf("phased run %d: the sign-in dialog was not shown and painted in time\n", run);
            return 1;
        }
        for (int phase = 0; run >= 0 && phase < kPhaseCount; ++phase)
            phases[phase].push_back(one[phase]);
    }
    std::printf("the client's start by phase, median of %d runs:\n", kRuns);
    double sum = 0;
    for (int phase = 0; phase < kPhaseCount; ++phase) {
        const double median = Bench::Median(phases[phase]);
        sum += median;
        std::printf("  %-45s %8.1f ms\n", kPhaseNames[phase], median);
    }
    std::printf("  %-45s %8.1f ms\n", "sum of the medians", sum);
    std::printf("  %-45s %8s\n", "version check", "after the sign-in, not on this path");
    return 0;
}
