#pragma once

// Where the running program is on disk, what version it is, and the browser kept beside it.

#include <string>
#include <vector>

namespace Utils {

// The folder of the running program with a trailing backslash; every file of the program folder is
// found from it.
std::wstring GetAppFolder();

// The program's file version as "%d.%d.%d.%d" (sent as the "Version" header and shown in captions).
// Computed once; while the program has no version resource, each call looks again and returns "".
std::string GetAppVersion();

// The version resource of a module file, the running program's unless another file is named.
class FileVersionInfo {
public:
    FileVersionInfo();
    explicit FileVersionInfo(const std::wstring& path);

    // "%d.%d.%d.%d" of the fixed file information; "" when there is no resource or no fixed part.
    std::string GetFileVersion() const;

    const std::wstring& Path() const { return m_path; }

private:
    void Read();

    std::wstring m_path;
    std::vector<unsigned char> m_resource;
};

// Opens the URL in the browser kept in the program folder ("Google Chrome\chrome.exe") with its
// profile under the program folder, maximised. True when the shell reports that it started.
bool OpenUrlInBundledBrowser(const std::wstring& url);

} // namespace Utils
