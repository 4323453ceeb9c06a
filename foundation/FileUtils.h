#pragma once

#include <string>

namespace Utils {

// The path names an existing file or folder (a folder may be written with a trailing backslash).
bool FileExists(const std::wstring& path);

// The path names an existing folder.
bool DirectoryExists(const std::wstring& path);

// The text after the last '.' anywhere in the path, with the dot when `withDot` is set; "" when the
// path has no '.'. A dot in a folder name counts like any other.
std::wstring GetFileExtension(const std::wstring& path, bool withDot);

} // namespace Utils
