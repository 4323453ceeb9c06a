#pragma once

// File names made from text that arrives from outside: ids, titles and extensions from the web service,
// file names that phones upload, names cut from image addresses. Whatever such a text holds, the name
// made from it stays one component inside the folder it is joined to.

#include <string>

// Longest name, in UTF-16 units, that the cache gives a file; a longer one is shortened before its
// extension, so that the cache's deepest paths stay within MAX_PATH.
constexpr size_t kMaxCacheNameChars = 120;

// Separators, drive colons, wildcards, quotes, angle brackets, pipes and control characters become '_';
// trailing blanks and dots go (the file system would drop them and "." or ".." would name a folder);
// a reserved device name (CON, NUL, COM1, LPT1, ... with or without an extension) gets a leading '_';
// an empty result becomes "_".
std::wstring MakeSafeFileName(const std::wstring& name);
std::wstring MakeSafeFileNameUtf8(const std::string& utf8Name);
