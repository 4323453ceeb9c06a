/*
 * Decides whether a requested path names a file inside one of the served cache folders below the
 * data root, and picks a MIME type from a path's extension. The decision works on the path's text
 * and does not check that the file exists. Order matters: forms that normalising would hide are
 * refused first, then both paths are made absolute and compared, and only the part below the root
 * is matched against the folder patterns.
 */
#include "classroomserver/FileRoute.h"

#include "classroomserver/ServedCacheFolders.h"
#include "foundation/MimeTypes.h"

#include <windows.h>

#include <cwctype>
#include <vector>

namespace {

bool IsAsciiLetter(wchar_t c)
{
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
}

bool IsSeparator(wchar_t c)
{
    return c == L'\\' || c == L'/';
}

bool EqualsNoCase(const std::wstring& a, const std::wstring& b)
{
    // The comparison is ordinal, so the user's locale cannot change which paths match.
    return a.size() == b.size() &&
        CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
        CSTR_EQUAL;
}

// Forms that the full-path resolution does not normalise, or that reach something other than a plain
// file: "\\?\", "\\.\", UNC shares, alternate streams, wildcards and control characters.
bool HasRefusedForm(const std::wstring& path)
{
    if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1]))
        return true;
    for (size_t i = 0; i < path.size(); ++i) {
        const wchar_t c = path[i];
        if (c < 0x20 || c == L'*' || c == L'?' || c == L'"' || c == L'<' || c == L'>' || c == L'|')
            return true;
        // Only a drive's colon passes: "D:\a.txt" is accepted, "D:\a.txt:s" is refused at index 8.
        if (c == L':' && !(i == 1 && IsAsciiLetter(path[0])))
            return true;
    }
    return false;
}

bool IsDeviceName(const std::wstring& component)
{
    // Windows reserves a device name whatever its extension, so "NUL.txt" is cut to "NUL" and "con
    // .txt" to "con" before the comparison.
    std::wstring base = component.substr(0, component.find(L'.'));
    while (!base.empty() && (base.back() == L' ' || base.back() == L'.'))
        base.pop_back();
    static const wchar_t* const kDevices[] = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"};
    for (const wchar_t* device : kDevices) {
        if (EqualsNoCase(base, device))
            return true;
    }
    if (base.size() == 4 && std::iswdigit(base[3])) {
        const std::wstring stem = base.substr(0, 3);
        if (EqualsNoCase(stem, L"COM") || EqualsNoCase(stem, L"LPT"))
            return true;
    }
    return false;
}

// One backslash between components, as the file system reads them: a data root stored with a final
// backslash gives doubled separators in the addresses handed to phones.
std::wstring CollapseSeparators(const std::wstring& path)
{
    std::wstring collapsed;
    collapsed.reserve(path.size());
    for (wchar_t c : path) {
        if (IsSeparator(c)) {
            if (!collapsed.empty() && collapsed.back() == L'\\')
                continue;
            c = L'\\';
        }
        collapsed += c;
    }
    return collapsed;
}

bool FullPathOf(const std::wstring& path, std::wstring& full)
{
    const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0)
        return false;
    // The first call's size includes the terminator, the second's count does not. A count that
    // reaches the buffer's size means the path no longer fits, for instance after a change of
    // current directory.
    std::vector<wchar_t> buffer(size + 1, L'\0');
    const DWORD written = GetFullPathNameW(path.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
    if (written == 0 || written >= buffer.size())
        return false;
    full.assign(buffer.data(), written);
    return true;
}

std::vector<std::wstring> SplitComponents(const std::wstring& relative)
{
    std::vector<std::wstring> components;
    size_t start = 0;
    for (;;) {
        const size_t end = relative.find(L'\\', start);
        // A trailing backslash yields an empty last component: "a\" gives "a" and "", which the
        // caller refuses.
        components.push_back(relative.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start));
        if (end == std::wstring::npos)
            return components;
        start = end + 1;
    }
}

bool MatchesServedFolder(const std::vector<std::wstring>& components)
{
    for (const CacheFolderPattern& pattern : ServedCacheFolders()) {
        // At least one component must follow the folder: a pattern of two parts needs three or
        // more, and files in deeper subfolders match too.
        if (components.size() <= pattern.size())
            continue;
        bool match = true;
        for (size_t i = 0; i < pattern.size() && match; ++i)
            match = pattern[i] == L"*" || EqualsNoCase(components[i], pattern[i]);
        if (match)
            return true;
    }
    return false;
}

} // namespace

// On failure `fullPath` is left empty. It must not be the same string as either input, since it is
// cleared before they are read.
bool ResolveServedFile(const std::wstring& dataRoot, const std::wstring& requested, std::wstring& fullPath)
{
    fullPath.clear();
    // Checked before separators are collapsed, which would turn "\\server\x" into "\server\x" and
    // hide the share.
    if (dataRoot.empty() || requested.empty() || HasRefusedForm(requested) || HasRefusedForm(dataRoot))
        return false;

    std::wstring root;
    std::wstring full;
    if (!FullPathOf(CollapseSeparators(dataRoot), root) || !FullPathOf(CollapseSeparators(requested), full))
        return false;
    // Legacy device names resolve to "\\.\NAME" and never lie below the root.
    if (HasRefusedForm(full))
        return false;
    while (!root.empty() && root.back() == L'\\')
        root.pop_back();
    // The separator after the root keeps siblings out: with root "D:\data" (7 characters),
    // "D:\database\x" has 'b' at index 7 and is refused.
    if (root.empty() || full.size() <= root.size() + 1 || full[root.size()] != L'\\' ||
        !EqualsNoCase(full.substr(0, root.size()), root))
        return false;

    const std::vector<std::wstring> components = SplitComponents(full.substr(root.size() + 1));
    for (const std::wstring& component : components) {
        if (component.empty() || component == L"." || component == L".." || IsDeviceName(component))
            return false;
    }
    if (!MatchesServedFolder(components))
        return false;
    fullPath = full;
    return true;
}

std::string MimeTypeOfPath(const std::string& path)
{
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos)
        return Utils::GetMimeType(std::string());
    std::string extension = path.substr(dot);
    // Only ASCII letters are lowered, so ".JPG" is looked up as ".jpg" and other bytes stay as
    // they are.
    for (char& c : extension) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return Utils::GetMimeType(extension);
}
