#include "datastore/HtmlResources.h"

#include "foundation/StringUtils.h"

const char* LoadHtmlResource(HRSRC resource, DWORD& size)
{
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
    return ok && written == bytes.size();
}

bool WriteVideoPage(const std::wstring& videoPath, const std::wstring& videoType, const std::wstring& outputPath)
{
    std::string page;
    if (!LoadHtmlTemplate(kVideoPageTemplateId, page))
        return false;
    static const char kEnd[] = "</html>";
    const size_t end = page.find(kEnd);
    if (end != std::string::npos)
        page.resize(end + sizeof(kEnd) - 1);
    const std::string type = Utils::WideToUtf8(videoType);
    Utils::ReplaceAll(page, "|videopath|", Utils::WideToUtf8(videoPath));
    Utils::ReplaceAll(page, "|videotype|", type.empty() ? type : type.substr(1));
    return WritePageFile(outputPath, page);
}
