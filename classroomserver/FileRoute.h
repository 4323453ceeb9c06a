#pragma once

// Path checks and content types of the classroom server's "file" route.

#include <string>

// Resolves `requested` (absolute or relative, with '/' or '\') to a full path and accepts it only when
// it lies below one of the served cache folders of `dataRoot` (ServedCacheFolders). Device names,
// stream names, wildcards, "\\?\", "\\.\" and UNC forms are refused. On success `fullPath` holds the
// resolved path. Nothing is opened.
bool ResolveServedFile(const std::wstring& dataRoot, const std::wstring& requested, std::wstring& fullPath);

// Content type from the text after the last '.' of `path`, ignoring ASCII case; no '.', or a '/' after
// it, gives "application/misc".
std::string MimeTypeOfPath(const std::string& path);
