// Addresses of a page's resources: file URLs and plain paths to local paths (percent escapes decoded
// as UTF-8, else the ANSI code page), relative addresses resolved against the page's, and local files
// read whole. Nothing here reaches the network.
#include "platform/htmlengine/Urls.h"

#include "platform/htmlengine/Css.h"
#include "platform/htmlengine/HtmlParser.h"

#include <windows.h>

#include <algorithm>
#include <cwctype>

namespace hl {

namespace {

// A file of this size or more is no page or picture the engine could show.
constexpr LONGLONG kMaxFileBytes = 256LL << 20;

bool hasScheme(const std::wstring& url)
{
    size_t colon = url.find(L':');
    if (colon == std::wstring::npos || colon < 2) // "C:\..." is a drive, not a scheme
        return false;
    for (size_t index = 0; index < colon; ++index)
        if (!iswalnum(url[index]) && url[index] != L'+' && url[index] != L'-' && url[index] != L'.')
            return false;
    return true;
}

bool isAbsolutePath(const std::wstring& path)
{
    return (path.size() >= 3 && iswalpha(path[0]) && path[1] == L':' && (path[2] == L'\\' || path[2] == L'/')) ||
        path.compare(0, 2, L"\\\\") == 0;
}

int hexValue(wchar_t digit)
{
    if (digit >= L'0' && digit <= L'9')
        return digit - L'0';
    if (digit >= L'a' && digit <= L'f')
        return digit - L'a' + 10;
    if (digit >= L'A' && digit <= L'F')
        return digit - L'A' + 10;
    return -1;
}

// Percent escapes decoded to bytes; the bytes read as UTF-8, or the ANSI code page when they are
// not valid UTF-8.
std::wstring percentDecode(const std::wstring& text)
{
    std::string bytes;
    for (size_t index = 0; index < text.size(); ++index) {
        if (text[index] == L'%' && index + 2 < text.size() && hexValue(text[index + 1]) >= 0 &&
            hexValue(text[index + 2]) >= 0) {
            bytes += static_cast<char>(hexValue(text[index + 1]) * 16 + hexValue(text[index + 2]));
            index += 2;
        } else {
            bytes += wideToUtf8(std::wstring(1, text[index]));
        }
    }
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0) >
            0 ||
        bytes.empty())
        return utf8ToWide(bytes);
    int length = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring wide(length, L'\0');
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), &wide[0], length);
    return wide;
}

} // namespace

std::wstring fileUrl(const std::wstring& path)
{
    // '%', '#' and '?' are address syntax: escaped, a page in a folder such as "C#Dev" keeps its whole
    // path in its address, and its pictures resolve against that folder.
    std::wstring url = L"file:///";
    for (const wchar_t c : path) {
        if (c == L'\\')
            url += L'/';
        else if (c == L'%')
            url += L"%25";
        else if (c == L'#')
            url += L"%23";
        else if (c == L'?')
            url += L"%3F";
        else
            url += c;
    }
    return url;
}

std::wstring localPath(const std::wstring& url)
{
    std::wstring path;
    if (toLower(url.substr(0, 5)) == L"file:") {
        path = url.substr(5);
        if (path.compare(0, 2, L"//") == 0) {
            path.erase(0, 2);
            if (toLower(path.substr(0, 10)) == L"localhost/")
                path.erase(0, 9);
            if (!path.empty() && path[0] != L'/')
                path = L"//" + path; // file://server/share
        }
        if (path.size() >= 3 && path[0] == L'/' && iswalpha(path[1]) && (path[2] == L':' || path[2] == L'|'))
            path.erase(0, 1);
        // The query and the fragment end before the escapes are decoded: an escaped '#' or '?' is part
        // of a name.
        path.erase(std::min(path.find_first_of(L"?#"), path.size()));
        path = percentDecode(path);
    } else if (hasScheme(url)) {
        return std::wstring();
    } else {
        // A plain path is a name as it stands, '#' included; only a query, which no file name can hold,
        // is cut.
        path = url.substr(0, url.find(L'?'));
    }
    std::replace(path.begin(), path.end(), L'/', L'\\');
    return path;
}

std::wstring resolveUrl(const std::wstring& base, const std::wstring& relative)
{
    if (relative.empty() || hasScheme(relative) || isAbsolutePath(relative) || base.empty())
        return relative;
    std::wstring basePath = base;
    size_t cut = basePath.find_first_of(L"?#");
    if (cut != std::wstring::npos)
        basePath.erase(cut);
    std::replace(basePath.begin(), basePath.end(), L'\\', L'/');
    std::wstring relativePath = relative;
    std::replace(relativePath.begin(), relativePath.end(), L'\\', L'/');
    std::wstring prefix;
    size_t schemeEnd = basePath.find(L":///");
    if (schemeEnd != std::wstring::npos) {
        prefix = basePath.substr(0, schemeEnd + 4);
        basePath.erase(0, schemeEnd + 4);
    } else if (hasScheme(basePath)) {
        size_t hostEnd = basePath.find(L'/', basePath.find(L"//") == std::wstring::npos ? 0 : basePath.find(L"//") + 2);
        prefix = hostEnd == std::wstring::npos ? basePath + L"/" : basePath.substr(0, hostEnd + 1);
        basePath = hostEnd == std::wstring::npos ? L"" : basePath.substr(hostEnd + 1);
    }
    std::vector<std::wstring> parts;
    auto split = [&](const std::wstring& path) {
        size_t start = 0;
        while (start <= path.size()) {
            size_t slash = path.find(L'/', start);
            if (slash == std::wstring::npos)
                slash = path.size();
            parts.push_back(path.substr(start, slash - start));
            start = slash + 1;
        }
    };
    if (relativePath[0] == L'/') {
        // From the root: keep the drive of a file URL.
        if (basePath.size() >= 2 && basePath[1] == L':')
            parts.push_back(basePath.substr(0, 2));
        split(relativePath.substr(1));
    } else {
        split(basePath);
        parts.pop_back(); // the base's own file name
        split(relativePath);
    }
    std::vector<std::wstring> clean;
    for (const std::wstring& part : parts) {
        if (part == L"..") {
            if (clean.size() > 1 || (clean.size() == 1 && !(clean[0].size() == 2 && clean[0][1] == L':')))
                clean.pop_back();
        } else if (part != L".") {
            clean.push_back(part);
        }
    }
    std::wstring out = prefix;
    for (size_t index = 0; index < clean.size(); ++index)
        out += (index ? L"/" : L"") + clean[index];
    return out;
}

bool readFile(const std::wstring& path, std::vector<unsigned char>& data)
{
    data.clear();
    if (path.empty())
        return false;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER size = {};
    bool ok = GetFileSizeEx(file, &size) && size.QuadPart < kMaxFileBytes;
    if (ok) {
        data.resize(static_cast<size_t>(size.QuadPart));
        DWORD read = 0;
        ok = data.empty() ||
            (ReadFile(file, data.data(), static_cast<DWORD>(data.size()), &read, nullptr) && read == data.size());
    }
    CloseHandle(file);
    return ok;
}

} // namespace hl
