#include "foundation/DebugPrivilege.h"

#include <windows.h>

namespace Utils {

bool EnableDebugPrivilege()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token))
        return false;
    TOKEN_PRIVILEGES privileges = {};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    bool adjusted = false;
    if (LookupPrivilegeValueW(nullptr, SE_DEBUG_NAME, &privileges.Privileges[0].Luid)) {
        // AdjustTokenPrivileges succeeds even when it could not grant the privilege; only the last
        // error tells.
        adjusted = AdjustTokenPrivileges(token, FALSE, &privileges, sizeof(privileges), nullptr, nullptr) &&
            GetLastError() == ERROR_SUCCESS;
    }
    CloseHandle(token);
    return adjusted;
}

} // namespace Utils
