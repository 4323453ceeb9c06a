/*
 * Answers questions about the Windows version, the user's administrator membership and running
 * processes. Each call asks the system afresh and caches nothing. A query that fails is reported
 * as a plain false by the helpers, so callers cannot tell it from a real "no".
 */
#include "foundation/SystemInfo.h"

#include <windows.h>
#include <tlhelp32.h>

#include <cwchar>
#include <vector>

namespace Utils {

namespace {

bool GetWindowsVersion(OSVERSIONINFOW& info)
{
    ZeroMemory(&info, sizeof(info));
    // GetVersionExW fails unless the structure's size is set beforehand.
    info.dwOSVersionInfoSize = sizeof(info);
    return GetVersionExW(&info) != FALSE;
}

// Owns the process token, so that every early return in IsAdminGroupMember closes it.
class TokenHandle {
public:
    TokenHandle()
    {
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &m_handle))
            m_handle = nullptr;
    }
    ~TokenHandle()
    {
        if (m_handle)
            CloseHandle(m_handle);
    }
    TokenHandle(const TokenHandle&) = delete;
    TokenHandle& operator=(const TokenHandle&) = delete;

    HANDLE get() const { return m_handle; }

private:
    HANDLE m_handle = nullptr;
};

} // namespace

bool IsWindows8x()
{
    OSVERSIONINFOW info;
    // Accepts 6.2 and 6.3, but not 6.1 or 10.0.
    return GetWindowsVersion(info) && info.dwMajorVersion == 6 && info.dwMinorVersion > 1;
}

bool IsAdminGroupMember()
{
    TokenHandle token;
    if (!token.get())
        return false;
    DWORD size = 0;
    // This call is expected to fail for want of a buffer; it is made for the size it stores.
    GetTokenInformation(token.get(), TokenGroups, nullptr, 0, &size);
    if (size == 0)
        return false;
    std::vector<unsigned char> buffer(size);
    if (!GetTokenInformation(token.get(), TokenGroups, buffer.data(), size, &size))
        return false;

    SID_IDENTIFIER_AUTHORITY ntAuthority = SECURITY_NT_AUTHORITY;
    PSID administrators = nullptr;
    if (!AllocateAndInitializeSid(&ntAuthority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0,
                                  0, &administrators))
        return false;
    // The group SIDs point into `buffer` too, which must outlive the loop.
    const auto* groups = reinterpret_cast<const TOKEN_GROUPS*>(buffer.data());
    bool member = false;
    for (DWORD i = 0; i < groups->GroupCount && !member; ++i)
        member = EqualSid(groups->Groups[i].Sid, administrators) != FALSE;
    FreeSid(administrators);
    return member;
}

// An unreadable version gives false, whereas a failed membership query counts as "not a member"
// and gives true from version 6 on.
bool NeedsElevation()
{
    OSVERSIONINFOW info;
    return GetWindowsVersion(info) && info.dwMajorVersion >= 6 && !IsAdminGroupMember();
}

bool IsProcessRunning(const wchar_t* exeName)
{
    if (!exeName)
        return false;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return false;
    PROCESSENTRY32W entry;
    // Process32FirstW fails when dwSize is not set.
    entry.dwSize = sizeof(entry);
    bool found = false;
    // The comparison is exact, case included, and against the bare file name, so a path in
    // `exeName` finds nothing.
    for (BOOL more = Process32FirstW(snapshot, &entry); more && !found; more = Process32NextW(snapshot, &entry))
        found = std::wcscmp(entry.szExeFile, exeName) == 0;
    CloseHandle(snapshot);
    return found;
}

bool IsRecorderRunning()
{
    return IsProcessRunning(L"Recorder.exe");
}

} // namespace Utils
