#pragma once

// The benches that meet the stand-in web service: its control route, and a session of the bench's own,
// the fixture teacher signed in as the controller signs in, in a store and a run-mode file kept in a
// temporary folder that goes with the session.

#include "datastore/DataRoot.h"
#include "datastore/DbManager.h"
#include "foundation/FormEncoding.h"
#include "foundation/HttpTransfer.h"
#include "foundation/StringUtils.h"
#include "webclient/WebApiClient.h"

#include <windows.h>

#include <fstream>
#include <string>

namespace Bench {

// One of the stand-in's "/_control/" commands; true when it answered that it was done.
inline bool Control(const std::string& base, const std::string& command, const Utils::FormFields& fields = {})
{
    std::string response;
    return Utils::HttpGet(std::string(), Utils::AppendQuery(base + "/_control/" + command, fields), response) == 0 &&
        response.find("\"ret\": 0") != std::string::npos;
}

// A temporary folder named for the bench and this process, made at once and removed with everything in
// it when it goes; the session's store lives in it, so it is declared first.
class BenchFolder {
public:
    explicit BenchFolder(const std::wstring& name) : m_path(TempPath() + name + std::to_wstring(GetCurrentProcessId()))
    {
        EnsureFolder(m_path);
    }
    ~BenchFolder() { DeleteFolderTree(m_path); }

    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;

    const std::wstring& Path() const { return m_path; }

private:
    static std::wstring TempPath()
    {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        return temp;
    }

    const std::wstring m_path;
};

class ServiceSession {
public:
    // Signs in against the stand-in at `base` and loads `lesson`'s resources; Ready says whether both went.
    ServiceSession(const std::string& base, const std::wstring& folderName, const std::string& lesson)
        : m_folder(folderName), m_store(m_folder.Path() + L"\\Olvix.db"), m_client(&m_user, &m_store)
    {
        const std::wstring runMode = m_folder.Path() + L"\\runmode.ini";
        std::ofstream(Utils::WideToAnsi(runMode)) << "[run]\ndomain=" << base << "\n";
        m_client.SetRunModeFile(runMode);
        LoginThreadParam signIn;
        signIn.account = "wangfang";
        signIn.password = "春风化雨&育人=2024+";
        const bool signedIn = m_store.IsOpened() && m_client.RunSignIn(signIn);
        // As the controller takes it with the result.
        m_client.TakeSignedInUser(signIn, signedIn);
        m_ready = signedIn && m_client.QueryClassRes("0", lesson);
        if (!m_ready)
            m_error = signIn.error + " " + m_client.GetLastErrorText();
    }

    ServiceSession(const ServiceSession&) = delete;
    ServiceSession& operator=(const ServiceSession&) = delete;

    bool Ready() const { return m_ready; }
    // What failed, for a session not ready.
    const std::string& Error() const { return m_error; }
    CDbManager& Store() { return m_store; }
    WebApiClient& Client() { return m_client; }

private:
    BenchFolder m_folder;
    CDbManager m_store;
    UserInfo m_user;
    WebApiClient m_client;
    bool m_ready = false;
    std::string m_error;
};

} // namespace Bench
