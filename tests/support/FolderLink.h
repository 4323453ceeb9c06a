#pragma once

// Makes a folder link for tests: a junction where the file system has them; under Wine, which cannot
// make one, a symbolic link of the host (made by the host's ln), which Wine shows as a reparse point.

#include <string>

namespace TestSupport {

// True when running under Wine.
bool IsWine();

// Makes `link` (not there yet) a link to the existing folder `target`; true once the link leads there.
bool MakeFolderLink(const std::wstring& link, const std::wstring& target);

} // namespace TestSupport
