/*
 * Reads the run-mode INI file and settles the API base, the sign-in address and the base of the
 * web pages, which stay empty until Load has run. Load takes a custom domain first and otherwise a
 * row of the deployment table. GetShowMode works apart from RunModeConfig: it reads the file in
 * the program folder itself and keeps the answer in a process-wide atomic.
 */
#include "webclient/RunModeConfig.h"

#include "foundation/AppInfo.h"
#include "foundation/StringUtils.h"

#include <windows.h>

#include <atomic>
#include <vector>

namespace {

const wchar_t kSection[] = L"run";
const int kMissingFileBuffer = 2048;

struct Deployment {
    const wchar_t* name;
    const char* loginUrl;
    const char* apiBase;
    const char* webBase;
};

// The rows follow the order of RunModeConfig::Mode, because Load takes the index of the matching
// row as the mode. A new row needs its enumerator at the same position.
const Deployment kDeployments[] = {
    {L"Online", "http://api.olvix.cn/user/login", "http://api.olvix.cn", "http://www.olvix.cn"},
    {L"Dev", "http://dev-api.olvix.cn/user/login", "http://dev-api.olvix.cn", "http://dev.olvix.cn"},
    {L"Test", "http://test-api.olvix.cn/user/login", "http://test-api.olvix.cn", "http://test.olvix.cn"},
    {L"Omra", "http://api.omra-edu.cn/user/login", "http://api.omra-edu.cn", "http://www.omra-edu.cn"},
};

// Lies outside the valid 0 to 3, so it can stand for "not read yet".
const int kShowModeUnread = -1;
std::atomic<int> g_showMode{kShowModeUnread};

} // namespace

IniFile::IniFile(const std::wstring& path) : m_path(path), m_bufferSize(kMissingFileBuffer)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) {
        // One more for the terminating zero, so that even a value as long as the file fits whole.
        const unsigned long long size = (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        // The file size is in bytes and the buffer in characters; a character takes at least one
        // byte, so the size is enough. The cap keeps the count within an int.
        m_bufferSize = size < 0x7FFFFFF0ull ? static_cast<int>(size) + 1 : 0x7FFFFFF0;
    }
}

std::wstring IniFile::ReadString(const wchar_t* section, const wchar_t* key) const
{
    std::vector<wchar_t> buffer(static_cast<size_t>(m_bufferSize) + 1, L'\0');
    const DWORD length =
        GetPrivateProfileStringW(section, key, L"", buffer.data(), static_cast<DWORD>(buffer.size()), m_path.c_str());
    return std::wstring(buffer.data(), length);
}

int IniFile::ReadInt(const wchar_t* section, const wchar_t* key, int defaultValue) const
{
    return static_cast<int>(GetPrivateProfileIntW(section, key, defaultValue, m_path.c_str()));
}

std::wstring RunModeIniPath()
{
    return Utils::GetAppFolder() + L"runmode.ini";
}

RunModeConfig::RunModeConfig(int defaultMode) : m_mode(defaultMode), m_defaultMode(defaultMode)
{
}

void RunModeConfig::Load()
{
    Load(RunModeIniPath());
}

void RunModeConfig::Load(const std::wstring& path)
{
    const IniFile ini(path);
    const std::wstring domain = ini.ReadString(kSection, L"domain");
    const std::wstring linkDomain = ini.ReadString(kSection, L"linkdomain");
    if (!domain.empty()) {
        m_mode = kCustomDomain;
        m_apiBase = Utils::WideToUtf8(domain);
        if (!m_apiBase.empty() && m_apiBase.back() == '/')
            m_apiBase.pop_back();
        m_loginUrl = m_apiBase + "/user/login";
        m_linkBase = linkDomain.empty() ? m_apiBase : Utils::WideToUtf8(linkDomain);
        return;
    }
    // Starts again from the default, so a repeated Load does not keep the earlier mode when the
    // file names none or an unknown one.
    m_mode = m_defaultMode;
    const std::wstring modeName = ini.ReadString(kSection, L"mode");
    if (!modeName.empty()) {
        for (int i = 0; i < static_cast<int>(sizeof(kDeployments) / sizeof(kDeployments[0])); ++i) {
            if (_wcsicmp(modeName.c_str(), kDeployments[i].name) == 0) {
                m_mode = i;
                break;
            }
        }
    }
    // A default mode outside the table, such as kCustomDomain, takes the kOnline row's addresses
    // while m_mode keeps its value.
    const Deployment& row = kDeployments[m_mode >= kOnline && m_mode <= kOmra ? m_mode : kOnline];
    m_loginUrl = row.loginUrl;
    m_apiBase = row.apiBase;
    m_linkBase = linkDomain.empty() ? std::string(row.webBase) : Utils::WideToUtf8(linkDomain);
}

int GetShowMode()
{
    int mode = g_showMode.load();
    if (mode != kShowModeUnread)
        return mode;
    // A missing key comes back as -1, which the range check turns into 0 before it is stored, so
    // later calls do not read the file again.
    mode = IniFile(RunModeIniPath()).ReadInt(kSection, L"showmode", kShowModeUnread);
    if (mode < 0 || mode > 3)
        mode = 0;
    // Two first callers read the same file and store the same value.
    g_showMode.store(mode);
    return mode;
}
