// soak_teacher.exe: the teacher at the keyboard for a classroom day of tools/soak/soak.py. Run beside
// OlvixClient.exe under the same Wine prefix and display:
//
//   soak_teacher DATA_ROOT CONTROL_FOLDER ACCOUNT PASSWORD CLASS_NAME MAX_MINUTES [--devices] [--restart]
//
// It points the program at the stand-in service (OLVIX_SERVICE_PORT_FILE) and, with --devices, at the
// device service (OLVIX_DEVICE_SERVICE_PORT_FILE), starts it on the data root, signs in and teaches the
// class, then pings the program's window thread once a second until CONTROL_FOLDER holds a file "stop"
// (or MAX_MINUTES have passed), and asks the program to leave. A file "kill" in CONTROL_FOLDER ends the
// program at once instead (TerminateProcess), and with --restart a program that ended without being asked
// is started, signed in and taught again, as a teacher does after a crash (tools/killtable does both).
// Each line it prints starts with a word:
//   ready <pid> <controller's thread> <lesson window's thread>
//   ping <epoch ms when sent> <reply ms, or -1 for no reply within the limit>
//   ended <program's exit code>    (it ended by itself; with --restart, a "ready" follows)
//   failed <step>         exit <program's exit code>

#include "tests/support/clientsteps/ClientSteps.h"
#include "tests/support/windriver/WinDriver.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// A window thread that takes longer than this to serve a WM_NULL counts as not replying.
const UINT kPingLimitMs = 10000;
const DWORD kPingEveryMs = 1000;
// A loaded machine starts Wine programs and shows dialogs slowly: every step of the sign-in is generous.
const DWORD kStartMs = 120000;
const DWORD kStepMs = 60000;
// A kill is asked for at an instant of a run: it follows within a few milliseconds.
const DWORD kKillPollMs = 2;
const DWORD kExitMs = 60000;
const ULONGLONG kEpochIn100Ns = 116444736000000000ULL;

// Milliseconds since 1970 on the host's clock, which the soak's own samples use too.
unsigned long long EpochMs()
{
    FILETIME now = {};
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER ticks;
    ticks.LowPart = now.dwLowDateTime;
    ticks.HighPart = now.dwHighDateTime;
    return (ticks.QuadPart - kEpochIn100Ns) / 10000ULL;
}

std::wstring AppFolder()
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder = path;
    return folder.substr(0, folder.find_last_of(L'\\') + 1);
}

// The first word of the file that the environment variable names ("" when there is none).
std::string PortFrom(const char* variable)
{
    const char* file = std::getenv(variable);
    std::string port;
    if (file != nullptr)
        std::ifstream(file) >> port;
    return port;
}

bool WriteFileText(const std::wstring& path, const std::string& text)
{
    std::ofstream file(path.c_str(), std::ios::binary | std::ios::trunc);
    file << text;
    return static_cast<bool>(file);
}

// The program's settings beside it: the stand-in service for its web calls and pages, and the device
// service only when the day has devices (without the file, the program has none).
bool PointAtStandIns(bool devices)
{
    const std::string service = PortFrom("OLVIX_SERVICE_PORT_FILE");
    if (service.empty())
        return false;
    const std::string base = "http://127.0.0.1:" + service;
    if (!WriteFileText(AppFolder() + L"runmode.ini", "[run]\r\ndomain=" + base + "\r\nlinkdomain=" + base + "\r\n"))
        return false;
    const std::wstring velmora = AppFolder() + L"Velmora.ini";
    if (!devices) {
        DeleteFileW(velmora.c_str());
        return true;
    }
    const std::string port = PortFrom("OLVIX_DEVICE_SERVICE_PORT_FILE");
    return !port.empty() && WriteFileText(velmora, "[service]\r\nport=" + port + "\r\n");
}

// The data root is the registry's CacheRoot, as the program reads it.
bool SetDataRoot(const std::wstring& root)
{
    const DWORD bytes = static_cast<DWORD>((root.size() + 1) * sizeof(wchar_t));
    return RegSetKeyValueW(HKEY_CURRENT_USER, L"software\\Olvix", L"CacheRoot", REG_SZ, root.c_str(), bytes) ==
        ERROR_SUCCESS;
}

HANDLE StartProgram(const std::wstring& arguments, DWORD* processId)
{
    return WinDriver::StartProcess(AppFolder() + L"OlvixClient.exe", arguments, processId);
}

// Ends the program as a crash or a power cut does (TerminateProcess: no exit path runs) once CONTROL_FOLDER
// holds a file "kill", which it removes. A thread of its own watches, so that a ping the program's window
// thread is slow to answer never holds the kill back.
class KillWatch {
public:
    KillWatch(HANDLE program, const std::wstring& controlFolder)
        : m_thread([this, program, file = controlFolder + L"\\kill"] { Watch(program, file); })
    {
    }
    ~KillWatch()
    {
        m_done = true;
        m_thread.join();
    }

    KillWatch(const KillWatch&) = delete;
    KillWatch& operator=(const KillWatch&) = delete;

private:
    void Watch(HANDLE program, const std::wstring& file)
    {
        while (!m_done && WaitForSingleObject(program, kKillPollMs) == WAIT_TIMEOUT) {
            if (GetFileAttributesW(file.c_str()) != INVALID_FILE_ATTRIBUTES) {
                TerminateProcess(program, 1);
                DeleteFileW(file.c_str());
                return;
            }
        }
    }

    std::atomic<bool> m_done{false};
    std::thread m_thread;
};

bool StopAsked(const std::wstring& controlFolder)
{
    return GetFileAttributesW((controlFolder + L"\\stop").c_str()) != INVALID_FILE_ATTRIBUTES;
}

// One WM_NULL a second, each waited for up to the limit, until told to stop, the day's end or the
// program is gone.
void PingUntilStopped(HANDLE program, HWND window, const std::wstring& controlFolder, ULONGLONG deadline)
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    while (!StopAsked(controlFolder) && GetTickCount64() < deadline &&
           WaitForSingleObject(program, 0) == WAIT_TIMEOUT) {
        const unsigned long long sent = EpochMs();
        LARGE_INTEGER start, end;
        QueryPerformanceCounter(&start);
        DWORD_PTR result = 0;
        const bool replied = SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, kPingLimitMs, &result) != 0;
        QueryPerformanceCounter(&end);
        const double ms = (end.QuadPart - start.QuadPart) * 1000.0 / frequency.QuadPart;
        wchar_t line[96] = {};
        swprintf(line, 96, L"ping %llu %.1f", sent, replied ? ms : -1.0);
        WinDriver::PrintLine(line);
        if (ms < kPingEveryMs)
            Sleep(kPingEveryMs - static_cast<DWORD>(ms));
    }
}

int ExitCode(HANDLE program)
{
    DWORD code = 0;
    GetExitCodeProcess(program, &code);
    return static_cast<int>(code);
}

int EndProgram(HANDLE program)
{
    DWORD exitProcessId = 0;
    HANDLE asker = StartProgram(L"-exit", &exitProcessId);
    if (asker != nullptr) {
        WaitForSingleObject(asker, kExitMs);
        CloseHandle(asker);
    }
    if (WaitForSingleObject(program, kExitMs) != WAIT_OBJECT_0) {
        TerminateProcess(program, 1);
        WaitForSingleObject(program, kExitMs);
    }
    return ExitCode(program);
}

int Fail(const std::wstring& step)
{
    WinDriver::PrintLine(L"failed " + step);
    return 1;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 7)
        return Fail(L"usage: DATA_ROOT CONTROL_FOLDER ACCOUNT PASSWORD CLASS_NAME MAX_MINUTES [--devices] [--restart]");
    const std::wstring controlFolder = argv[2];
    bool devices = false;
    bool restart = false;
    for (int i = 7; i < argc; ++i) {
        devices = devices || std::wstring(argv[i]) == L"--devices";
        restart = restart || std::wstring(argv[i]) == L"--restart";
    }
    const ULONGLONG deadline = GetTickCount64() + static_cast<DWORD>(_wtoi(argv[6])) * 60000ULL;
    if (!SetDataRoot(argv[1]) || !PointAtStandIns(devices))
        return Fail(L"settings");
    for (;;) {
        DWORD processId = 0;
        HANDLE program = StartProgram(L"", &processId);
        if (program == nullptr)
            return Fail(L"start");
        WinDriver::WindowQuery login;
        login.className = L"#32770";
        login.processId = processId;
        login.visibleOnly = true;
        const HWND lesson = ClientSteps::SignInAndTeach(processId, WinDriver::WaitForWindow(login, kStartMs), argv[3],
                                                        argv[4], argv[5], kStepMs);
        WinDriver::WindowQuery query;
        query.className = L"OlvixContrlCenter";
        query.processId = processId;
        const HWND controller = lesson != nullptr ? WinDriver::WaitForWindow(query, kStepMs) : nullptr;
        if (controller == nullptr) {
            EndProgram(program);
            CloseHandle(program);
            return Fail(lesson == nullptr ? L"sign-in" : L"controller");
        }
        WinDriver::PrintLine(L"ready " + std::to_wstring(processId) + L" " +
                             std::to_wstring(GetWindowThreadProcessId(controller, nullptr)) + L" " +
                             std::to_wstring(GetWindowThreadProcessId(lesson, nullptr)));
        {
            const KillWatch killWatch(program, controlFolder);
            PingUntilStopped(program, controller, controlFolder, deadline);
        }
        const bool ended = WaitForSingleObject(program, 0) == WAIT_OBJECT_0;
        if (!ended || !restart || StopAsked(controlFolder) || GetTickCount64() >= deadline) {
            WinDriver::PrintLine(L"exit " + std::to_wstring(EndProgram(program)));
            CloseHandle(program);
            return 0;
        }
        WinDriver::PrintLine(L"ended " + std::to_wstring(ExitCode(program)));
        CloseHandle(program);
    }
}
