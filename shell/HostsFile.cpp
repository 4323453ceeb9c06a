/*
 * Adds and removes the deployment's lines in the system's hosts file by rewriting the file as a
 * whole. Both operations read it into a list without the lines that mention a deployment host and
 * write the list back through a file beside it; adding appends one new line per host in between.
 * Nothing is kept between calls, and a failed read ends the operation before anything is written.
 */
#include "shell/HostsFile.h"

#include "foundation/StringUtils.h"
#include "foundation/DeploymentSettings.h"
#include "shell/FileSwap.h"

#include <windows.h>
#include <shlobj.h>

namespace {

bool MentionsDeploymentHost(const std::string& line)
{
    // The search is for a substring and minds case, so a longer name that contains a listed one
    // matches too.
    for (const DeploymentSettings::HostEntry& entry : DeploymentSettings::kHostEntries) {
        if (line.find(entry.hostName) != std::string::npos)
            return true;
    }
    return false;
}

std::wstring Wide(const std::string& ansiPath)
{
    return Utils::AnsiToWide(ansiPath);
}

bool ReadWhole(const std::wstring& path, std::string& text)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    text.clear();
    char buffer[16384];
    DWORD got = 0;
    bool ok = true;
    // A successful read of zero bytes is the end of the file; a failed read leaves ok false, so a
    // partial text is never reported as whole.
    while ((ok = ReadFile(file, buffer, sizeof(buffer), &got, nullptr) != FALSE) && got > 0)
        text.append(buffer, got);
    CloseHandle(file);
    return ok;
}

bool WriteWhole(const std::wstring& path, const std::string& text)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    // The flush comes before success is reported, because the caller swaps this file in right
    // afterwards.
    const bool ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
        written == text.size() && FlushFileBuffers(file);
    CloseHandle(file);
    if (!ok)
        DeleteFileW(path.c_str());
    return ok;
}

} // namespace

std::string GetHostsFilePath()
{
    char windows[MAX_PATH] = {};
    if (!SHGetSpecialFolderPathA(nullptr, windows, CSIDL_WINDOWS, TRUE) || !windows[0])
        return std::string();
    return std::string(windows) + "\\System32\\drivers\\etc\\hosts";
}

bool ReadHostsFiltered(const std::string& path, std::vector<std::string>& lines)
{
    lines.clear();
    if (path.empty())
        return false;
    std::string text;
    if (!ReadWhole(Wide(path), text))
        return false;
    size_t start = 0;
    for (;;) {
        // "a\r\nb\r\n" gives "a", "b" and an empty last line; joined again by WriteHostsFile, that
        // empty line restores the final line break.
        const size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!MentionsDeploymentHost(line))
            lines.push_back(line);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return true;
}

bool WriteHostsFile(const std::string& path, const std::vector<std::string>& lines)
{
    if (path.empty())
        return false;
    const std::wstring target = Wide(path);
    const std::wstring beside = SiblingPath(target, L".olvix-new");
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            text += "\r\n";
        text += lines[i];
    }
    return WriteWhole(beside, text) && SwapInReplacement(target, beside);
}

bool AddHostEntries()
{
    const std::string path = GetHostsFilePath();
    std::vector<std::string> lines;
    if (!ReadHostsFiltered(path, lines))
        return false;
    // Reading has already dropped the earlier entries, so appending here cannot double them.
    for (const DeploymentSettings::HostEntry& entry : DeploymentSettings::kHostEntries)
        lines.push_back(std::string(entry.address) + " " + entry.hostName);
    return WriteHostsFile(path, lines);
}

bool RemoveHostEntries()
{
    const std::string path = GetHostsFilePath();
    std::vector<std::string> lines;
    return ReadHostsFiltered(path, lines) && WriteHostsFile(path, lines);
}
