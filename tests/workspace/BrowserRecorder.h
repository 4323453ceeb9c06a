#pragma once

// Shared by the workspace's tests that open pages in the bundled browser: the browser is replaced by the
// launch recorder, which writes each command line it is started with to a log.

#include "foundation/AppInfo.h"
#include "tests/support/TempFolder.h"

#include <windows.h>

#include <algorithm>
#include <string>

namespace WorkspaceTest {

// The bundled browser replaced by the launch recorder for the object's life.
class BrowserRecorder {
public:
    static const DWORD kWaitMs = 10000;

    BrowserRecorder()
        : m_folder(Utils::GetAppFolder() + L"Google Chrome"), m_browser(m_folder + L"\\chrome.exe"),
          m_log(m_logFolder.File(L"launches.log"))
    {
        CreateDirectoryW(m_folder.c_str(), nullptr);
        m_ready = CopyFileW((Utils::GetAppFolder() + L"launchlog.exe").c_str(), m_browser.c_str(), FALSE) != 0;
        SetEnvironmentVariableW(L"OLVIX_LAUNCH_LOG", m_log.c_str());
    }
    ~BrowserRecorder()
    {
        SetEnvironmentVariableW(L"OLVIX_LAUNCH_LOG", nullptr);
        // The recorder may still be closing: try for a while, bounded.
        for (int i = 0; i < 40 && !DeleteFileW(m_browser.c_str()); ++i)
            Sleep(50);
        RemoveDirectoryW(m_folder.c_str());
    }
    bool Ready() const { return m_ready; }
    // The log once it holds `lines` lines, or what it holds after the wait.
    std::string WaitLines(size_t lines) const
    {
        std::string logged;
        const ULONGLONG deadline = GetTickCount64() + kWaitMs;
        while (GetTickCount64() < deadline) {
            logged = TestSupport::TempFolder::Read(m_log);
            if (static_cast<size_t>(std::count(logged.begin(), logged.end(), '\n')) >= lines)
                break;
            Sleep(50);
        }
        return logged;
    }

private:
    TestSupport::TempFolder m_logFolder;
    std::wstring m_folder;
    std::wstring m_browser;
    std::wstring m_log;
    bool m_ready = false;
};

} // namespace WorkspaceTest
