#include "foundation/FileUtils.h"

#include <windows.h>

namespace Utils {

namespace {

// Attributes of the entry the path names. Unlike a directory search this takes a folder written
// with its trailing backslash (as the data root is) and does not treat '*' or '?' as patterns.
DWORD AttributesOf(const std::wstring& path)
{
    return path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(path.c_str());
}

} // namespace

bool FileExists(const std::wstring& path)
{
    return AttributesOf(path) != INVALID_FILE_ATTRIBUTES;
}

bool DirectoryExists(const std::wstring& path)
{
    const DWORD attributes = AttributesOf(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::wstring GetFileExtension(const std::wstring& path, bool withDot)
{
    const size_t dot = path.rfind(L'.');
    if (dot == std::wstring::npos)
        return std::wstring();
    return path.substr(withDot ? dot : dot + 1);
}

} // namespace Utils
