/*
 * Works out the running module's path and derives from it the program folder, the version text and
 * the browser's command line. A FileVersionInfo copies the version resource into its own buffer
 * while it is constructed, and GetFileVersion decodes the numbers from that buffer without going
 * back to the file. GetAppVersion keeps the first non-empty text in a static under a mutex.
 */
#include "foundation/AppInfo.h"

#include "foundation/StringUtils.h"

#include <windows.h>
#include <shellapi.h>

#include <mutex>

namespace Utils {

namespace {

// The main module's path, however long.
std::wstring MainModulePath()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
        if (length == 0)
            return std::wstring();
        // A length equal to the buffer size means the path was cut off, so only a smaller one is
        // accepted; otherwise the buffer doubles, 260 to 520 and so on.
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

} // namespace

std::wstring GetAppFolder()
{
    std::wstring folder = MainModulePath();
    const size_t slash = folder.find_last_of(L"\\/");
    // "C:\App\a.exe" is cut to "C:\App" and gets its backslash back below; an empty path ends up
    // as a lone backslash.
    folder.resize(slash == std::wstring::npos ? 0 : slash);
    if (folder.empty() || folder.back() != L'\\')
        folder += L'\\';
    return folder;
}

std::string GetAppVersion()
{
    static std::mutex lock;
    static std::string version;
    std::lock_guard<std::mutex> guard(lock);
    if (version.empty())
        version = FileVersionInfo().GetFileVersion();
    return version;
}

FileVersionInfo::FileVersionInfo() : m_path(MainModulePath())
{
    Read();
}

FileVersionInfo::FileVersionInfo(const std::wstring& path) : m_path(path)
{
    Read();
}

void FileVersionInfo::Read()
{
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(m_path.c_str(), &handle);
    if (size == 0)
        return;
    m_resource.resize(size);
    // A failed read empties the buffer, so GetFileVersion has a single test for having no
    // resource.
    if (!GetFileVersionInfoW(m_path.c_str(), 0, size, m_resource.data()))
        m_resource.clear();
}

std::string FileVersionInfo::GetFileVersion() const
{
    if (m_resource.empty())
        return std::string();
    void* block = nullptr;
    UINT length = 0;
    // VerQueryValueW does not write, but takes a non-const block.
    auto* resource = const_cast<unsigned char*>(m_resource.data());
    if (!VerQueryValueW(resource, L"\\", &block, &length) || !block || length < sizeof(VS_FIXEDFILEINFO))
        return std::string();
    const auto* info = static_cast<const VS_FIXEDFILEINFO*>(block);
    // Each 32-bit half holds two numbers, high word first: 0x00020005 gives "2.5".
    return FormatString(
        "%d.%d.%d.%d", static_cast<int>(HIWORD(info->dwFileVersionMS)), static_cast<int>(LOWORD(info->dwFileVersionMS)),
        static_cast<int>(HIWORD(info->dwFileVersionLS)), static_cast<int>(LOWORD(info->dwFileVersionLS)));
}

bool OpenUrlInBundledBrowser(const std::wstring& url)
{
    const std::wstring folder = GetAppFolder();
    const std::wstring browser = folder + L"Google Chrome\\chrome.exe";
    const std::wstring parameters =
        L"\"" + url + L"\" --user-data-dir=\"" + folder + L"Google Chrome\\Profile\\User Data\"";
    const HINSTANCE result =
        ShellExecuteW(nullptr, L"open", browser.c_str(), parameters.c_str(), nullptr, SW_SHOWMAXIMIZED);
    // ShellExecuteW's result is not a real handle: values up to 32 are error codes.
    return reinterpret_cast<INT_PTR>(result) > 32;
}

} // namespace Utils
