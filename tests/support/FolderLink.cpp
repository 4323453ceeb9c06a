/*
 * Links one folder to another for tests, by whichever of two ways works. It first tries a
 * junction, written as a reparse buffer onto a newly made empty folder. If that fails and the
 * program runs under Wine, it turns both paths into host paths and starts the host's ln. That
 * second way is judged by polling the link's attributes until a deadline. The first way has to
 * leave no folder behind when it fails, because ln -s given an existing folder would put its link
 * inside it.
 */
#include "tests/support/FolderLink.h"

#include <windows.h>

namespace TestSupport {

namespace {

// The host's ln runs apart from Wine's process list, so its end is seen only in the file system.
const DWORD kHostLinkWaitMs = 10000;
// Wine by default maps drive Z: to the host's root folder, so this is the host's /bin/ln.
const wchar_t kHostLinkProgram[] = L"Z:\\bin\\ln";

// The layout of a mount-point reparse buffer (the system headers keep it in the driver kit).
struct MountPointBuffer {
    DWORD tag;
    WORD dataLength;
    WORD reserved;
    WORD substituteOffset;
    WORD substituteLength;
    WORD printOffset;
    WORD printLength;
    wchar_t paths[2 * MAX_PATH + 8];
};

bool MakeJunction(const std::wstring& link, const std::wstring& target)
{
    const std::wstring substitute = L"\\??\\" + target;
    // The buffer must hold both paths and their two terminating zeros. CreateDirectoryW fails on a
    // name that exists, so the removal below can only hit a folder made here.
    if (substitute.size() + target.size() + 2 > 2 * MAX_PATH + 8 || !CreateDirectoryW(link.c_str(), nullptr))
        return false;
    HANDLE folder = CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    MountPointBuffer buffer = {};
    buffer.tag = IO_REPARSE_TAG_MOUNT_POINT;
    buffer.substituteLength = static_cast<WORD>(substitute.size() * sizeof(wchar_t));
    buffer.printOffset = static_cast<WORD>(buffer.substituteLength + sizeof(wchar_t));
    buffer.printLength = static_cast<WORD>(target.size() * sizeof(wchar_t));
    substitute.copy(buffer.paths, substitute.size());
    target.copy(buffer.paths + substitute.size() + 1, target.size());
    // The four offsets and lengths, both paths and the terminating zero of the second.
    buffer.dataLength = static_cast<WORD>(4 * sizeof(WORD) + buffer.printOffset + buffer.printLength + sizeof(wchar_t));
    DWORD returned = 0;
    const bool made = folder != INVALID_HANDLE_VALUE &&
        DeviceIoControl(folder, FSCTL_SET_REPARSE_POINT, &buffer, 8 + buffer.dataLength, nullptr, 0, &returned,
                        nullptr);
    if (folder != INVALID_HANDLE_VALUE)
        CloseHandle(folder);
    if (!made)
        RemoveDirectoryW(link.c_str());
    return made;
}

std::string HostPath(const std::wstring& path)
{
    using ToUnix = char*(CDECL*)(const wchar_t*);
    const auto toUnix =
        reinterpret_cast<ToUnix>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name"));
    char* unixPath = toUnix != nullptr ? toUnix(path.c_str()) : nullptr;
    if (unixPath == nullptr)
        return std::string();
    std::string result(unixPath);
    // Wine allocates the name on the process heap and leaves freeing it to the caller.
    HeapFree(GetProcessHeap(), 0, unixPath);
    return result;
}

std::wstring Widened(const std::string& utf8)
{
    // UTF-16 never needs more units than UTF-8 has bytes, so this size is enough; the string is
    // then cut to the count written.
    std::wstring wide(utf8.size(), L'\0');
    wide.resize(MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &wide[0],
                                    static_cast<int>(wide.size())));
    return wide;
}

bool IsLink(const std::wstring& link)
{
    const DWORD attributes = GetFileAttributesW(link.c_str());
    // The invalid value has every bit set, the reparse bit included, so it must be ruled out
    // first.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool MakeHostLink(const std::wstring& link, const std::wstring& target)
{
    // The link's own folder is named through its parent, which exists; the link itself does not yet.
    const size_t split = link.find_last_of(L'\\');
    const std::string parent = HostPath(link.substr(0, split));
    const std::string hostTarget = HostPath(target);
    if (split == std::wstring::npos || parent.empty() || hostTarget.empty())
        return false;
    std::wstring commandLine = std::wstring(kHostLinkProgram) + L" -s \"" + Widened(hostTarget) + L"\" \"" +
        Widened(parent) + L"/" + link.substr(split + 1) + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info = {};
    // CreateProcessW may write into the command line, so it gets a modifiable string.
    if (!CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
        return false;
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    const ULONGLONG deadline = GetTickCount64() + kHostLinkWaitMs;
    while (!IsLink(link) && GetTickCount64() < deadline)
        Sleep(20);
    return IsLink(link);
}

} // namespace

bool IsWine()
{
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

bool MakeFolderLink(const std::wstring& link, const std::wstring& target)
{
    if (MakeJunction(link, target))
        return true;
    return IsWine() && MakeHostLink(link, target);
}

} // namespace TestSupport
