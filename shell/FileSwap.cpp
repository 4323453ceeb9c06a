#include "shell/FileSwap.h"

#include <windows.h>

std::wstring SiblingPath(const std::wstring& target, const wchar_t* suffix)
{
    return target + suffix;
}

bool SwapInReplacement(const std::wstring& target, const std::wstring& replacement)
{
    // With a backup name, a swap that fails half-way leaves the old file under that name instead of
    // losing it, and it is moved back.
    const std::wstring backup = SiblingPath(target, L".olvix-old");
    DeleteFileW(backup.c_str());
    if (ReplaceFileW(target.c_str(), replacement.c_str(), backup.c_str(), REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                     nullptr)) {
        DeleteFileW(backup.c_str());
        return true;
    }
    if (GetFileAttributesW(target.c_str()) == INVALID_FILE_ATTRIBUTES &&
        GetFileAttributesW(backup.c_str()) != INVALID_FILE_ATTRIBUTES)
        MoveFileExW(backup.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING);
    DeleteFileW(replacement.c_str());
    return false;
}
