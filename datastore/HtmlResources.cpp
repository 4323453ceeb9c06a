/*
 * Reads HTML templates from the program's own resources and writes finished pages to disk. For a
 * video page the template is copied, cut after its closing tag, filled in with the escaped path
 * and the reduced type, and then written whole.
 */
#include "datastore/HtmlResources.h"

#include "foundation/StringUtils.h"

const char* LoadHtmlResource(HRSRC resource, DWORD& size)
{
    // Cleared first, so every early or failed return leaves a size that agrees with the null
    // pointer.
    size = 0;
    if (!resource)
        return nullptr;
    const HMODULE module = GetModuleHandleW(nullptr);
    const HGLOBAL loaded = LoadResource(module, resource);
    const char* bytes = loaded ? static_cast<const char*>(LockResource(loaded)) : nullptr;
    if (bytes)
        size = SizeofResource(module, resource);
    return bytes;
}

bool LoadHtmlTemplate(int id, std::string& bytes)
{
    DWORD size = 0;
    const char* data = LoadHtmlResource(FindResourceW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), RT_HTML), size);
    if (!data)
        return false;
    // The length is passed because resource data need not end in a zero byte.
    bytes.assign(data, size);
    return true;
}

bool WritePageFile(const std::wstring& path, const std::string& bytes)
{
    if (path.empty())
        return false;
    const HANDLE file =
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    // A full disk can leave fewer bytes than asked for, so the count is checked too.
    return ok && written == bytes.size();
}

namespace {

// The text as the body of a quoted JavaScript string inside an HTML script element.
std::wstring EscapeForScriptString(const std::wstring& text)
{
    std::wstring out;
    for (const wchar_t c : text) {
        const bool plain = c >= 0x20 && c != 0x7F && c != 0x2028 && c != 0x2029 && !wcschr(L"\\\"'<>", c);
        if (plain)
            out += c;
        else
            out += Utils::FormatWString(L"\\u%04X", static_cast<unsigned>(c));
    }
    return out;
}

// Only the letters and digits of the type (after its dot): it stands in an HTML attribute.
std::string VideoTypeName(const std::wstring& type)
{
    std::string name;
    for (const wchar_t c : type) {
        if ((c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9'))
            name += static_cast<char>(c);
    }
    return name;
}

} // namespace

bool WriteVideoPage(const std::wstring& videoPath, const std::wstring& videoType, const std::wstring& outputPath)
{
    std::string page;
    if (!LoadHtmlTemplate(kVideoPageTemplateId, page))
        return false;
    static const char kEnd[] = "</html>";
    const size_t end = page.find(kEnd);
    // Drops whatever follows the closing tag: found at 100, the page is cut to 107 characters, as
    // sizeof counts the terminating zero.
    if (end != std::string::npos)
        page.resize(end + sizeof(kEnd) - 1);
    Utils::ReplaceAll(page, "|videopath|", Utils::WideToUtf8(EscapeForScriptString(videoPath)));
    Utils::ReplaceAll(page, "|videotype|", VideoTypeName(videoType));
    return WritePageFile(outputPath, page);
}
