#pragma once

// A fresh folder under the system's temporary folder, deleted with everything in it when the object
// goes. Tests write their fixture files there.

#include <string>

namespace TestSupport {

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder, without a trailing backslash.
    const std::wstring& Path() const { return m_path; }
    // Path() + "\" + name.
    std::wstring File(const std::wstring& name) const;

    // Writes `contents` into Path()\name; false when the file cannot be written.
    bool Write(const std::wstring& name, const std::string& contents) const;
    // The whole file, or "" when it cannot be read.
    static std::string Read(const std::wstring& path);

private:
    std::wstring m_path;
};

// Removes a folder tree (files first, then folders); missing entries are not an error.
void RemoveTree(const std::wstring& path);

} // namespace TestSupport
