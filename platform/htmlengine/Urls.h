// Addresses of a page's resources and the local files behind them.
#pragma once

#include <string>
#include <vector>

namespace hl {

// file: URLs and plain paths to a local path; empty for other schemes (nothing is fetched).
std::wstring localPath(const std::wstring& url);
// The address relative to the base's folder (or root), with "." and ".." resolved; absolute addresses
// and paths as they are.
std::wstring resolveUrl(const std::wstring& base, const std::wstring& relative);
std::wstring fileUrl(const std::wstring& path);
// The whole file; false when it cannot be read or is too large to be a page or a picture.
bool readFile(const std::wstring& path, std::vector<unsigned char>& data);

} // namespace hl
