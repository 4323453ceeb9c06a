/*
 * Runs the client as a child process against a temporary data root and a local service, and puts
 * the machine's settings back afterwards. SetUp saves the registry value and the run mode file
 * before replacing them; TearDown ends the client first and then restores what was saved. The
 * started process lives in one handle, which is closed and nulled once its end has been dealt
 * with, so the ending methods can be called repeatedly. Switch runs such as "-exit" use a handle
 * of their own and leave that one alone.
 */
#include "tests/e2e/ProgramSession.h"

#include "datastore/DataRoot.h"
#include "foundation/AppInfo.h"
#include "tests/support/ServiceFixture.h"
#include "webclient/RunModeConfig.h"

#include <fstream>
#include <iterator>

namespace E2E {

namespace {

std::wstring ProgramFile()
{
    return Utils::GetAppFolder() + L"OlvixClient.exe";
}

// How long a client is given to leave after "-exit" before it is ended by force.
const DWORD kExitGraceMs = 15000;
const DWORD kSwitchRunMs = 30000;

// The exit code once the process ended within `timeoutMs`; else kNoExitCode, and it is ended when told.
int AwaitExit(HANDLE process, DWORD timeoutMs, bool endWhenLate)
{
    if (WaitForSingleObject(process, timeoutMs) == WAIT_OBJECT_0) {
        DWORD code = 0;
        GetExitCodeProcess(process, &code);
        return static_cast<int>(code);
    }
    // TerminateProcess only requests the end, so a second wait follows. The result stays
    // kNoExitCode even then, which keeps a forced end distinct from a real exit code of 1.
    if (endWhenLate) {
        TerminateProcess(process, 1);
        WaitForSingleObject(process, kExitGraceMs);
    }
    return kNoExitCode;
}

bool ReadWhole(const std::wstring& path, std::string& contents)
{
    // Binary mode keeps the "\r\n" line ends as they are, so a restored file matches the one that
    // was read.
    std::ifstream file(path.c_str(), std::ios::binary);
    if (!file)
        return false;
    contents.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return true;
}

bool WriteWhole(const std::wstring& path, const std::string& contents)
{
    std::ofstream file(path.c_str(), std::ios::binary | std::ios::trunc);
    file << contents;
    return static_cast<bool>(file);
}

} // namespace

ProgramSession::ProgramSession() = default;

ProgramSession::~ProgramSession()
{
    // Does nothing after a normal TearDown; otherwise the client ends before the member m_dataRoot
    // is destroyed.
    EndProgram();
}

std::wstring ProgramSession::ProgramPath()
{
    return ProgramFile();
}

void ProgramSession::SetUp()
{
    const std::string service = ServiceTesting::ServiceBase();
    ASSERT_FALSE(service.empty())
        << "the stand-in web service is not running: run this program through ctest, which starts it";
    // WaitForController searches by this class without a process id, so a leftover client would be
    // mistaken for the one under test.
    ASSERT_EQ(nullptr, FindWindowW(L"OlvixContrlCenter", nullptr)) << "a client of another run is still up";
    ServiceTesting::Control("reset");

    m_hadCacheRoot = ReadCacheRootValue(m_oldCacheRoot);
    // GoogleTest calls TearDown even when an ASSERT leaves SetUp early; this flag tells it whether
    // the old value was read.
    m_cacheRootSaved = true;
    ASSERT_TRUE(WriteCacheRootValue(m_dataRoot.Path()));
    m_hadRunMode = ReadWhole(RunModeIniPath(), m_oldRunMode);
    m_runModeSaved = true;
    // Web pages are linked on the stand-in too, so that nothing the client opens leaves this machine.
    ASSERT_TRUE(WriteWhole(RunModeIniPath(), "[run]\r\ndomain=" + service + "\r\nlinkdomain=" + service + "\r\n"));
}

void ProgramSession::TearDown()
{
    EndProgram();
    if (m_runModeSaved)
        RestoreRunMode();
    if (m_cacheRootSaved && m_hadCacheRoot)
        WriteCacheRootValue(m_oldCacheRoot);
    else if (m_cacheRootSaved)
        RegDeleteKeyValueW(HKEY_CURRENT_USER, L"software\\Olvix\\", L"CacheRoot");
}

bool ProgramSession::Start(const std::wstring& arguments)
{
    // One handle is held at a time, so a second Start ends the earlier process first.
    EndProgram();
    m_process = WinDriver::StartProcess(ProgramFile(), arguments, &m_processId);
    return m_process != nullptr;
}

bool ProgramSession::Running() const
{
    return m_process != nullptr && WaitForSingleObject(m_process, 0) == WAIT_TIMEOUT;
}

int ProgramSession::WaitExit(DWORD timeoutMs)
{
    if (m_process == nullptr)
        return kNoExitCode;
    // A late process is left running with its handle kept, so the caller can wait again or call
    // Kill. Once the code has been returned, another call gives kNoExitCode.
    const int code = AwaitExit(m_process, timeoutMs, false);
    if (code != kNoExitCode) {
        CloseHandle(m_process);
        m_process = nullptr;
    }
    return code;
}

bool ProgramSession::Kill()
{
    if (m_process == nullptr)
        return false;
    // False also when the process had already ended by itself, since there was nothing left to
    // terminate.
    const bool killed = TerminateProcess(m_process, 1) != FALSE;
    WaitForSingleObject(m_process, kExitGraceMs);
    CloseHandle(m_process);
    m_process = nullptr;
    return killed;
}

int ProgramSession::RunProgram(const std::wstring& arguments, DWORD timeoutMs)
{
    HANDLE process = WinDriver::StartProcess(ProgramFile(), arguments, nullptr);
    if (process == nullptr)
        return kNoExitCode;
    const int code = AwaitExit(process, timeoutMs, true);
    CloseHandle(process);
    return code;
}

HWND ProgramSession::WaitForController(DWORD timeoutMs)
{
    WinDriver::WindowQuery query;
    query.className = L"OlvixContrlCenter";
    return WinDriver::WaitForWindow(query, timeoutMs);
}

HWND ProgramSession::WaitForProgramWindow(const std::wstring& className, const std::wstring& title,
                                          DWORD timeoutMs) const
{
    WinDriver::WindowQuery query;
    query.className = className;
    query.title = title;
    query.processId = m_processId;
    query.visibleOnly = true;
    return m_processId != 0 ? WinDriver::WaitForWindow(query, timeoutMs) : nullptr;
}

void ProgramSession::EndProgram()
{
    if (m_process == nullptr)
        return;
    // The "-exit" run is a second process that asks the client to leave. With each wait used up
    // this takes about 75 s: 30 + 15 for the switch run, then 15 + 15 for the client.
    if (Running())
        RunProgram(L"-exit", kSwitchRunMs);
    AwaitExit(m_process, kExitGraceMs, true);
    CloseHandle(m_process);
    m_process = nullptr;
}

void ProgramSession::RestoreRunMode()
{
    // Without an earlier file the one SetUp wrote is deleted, not left behind empty.
    if (m_hadRunMode)
        WriteWhole(RunModeIniPath(), m_oldRunMode);
    else
        DeleteFileW(RunModeIniPath().c_str());
}

} // namespace E2E
