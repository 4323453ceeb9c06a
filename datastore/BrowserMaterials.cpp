#include "datastore/BrowserMaterials.h"

#include "datastore/CacheUrls.h"
#include "datastore/CachedFiles.h"
#include "datastore/DbManager.h"
#include "datastore/FileTypes.h"
#include "datastore/HtmlResources.h"
#include "foundation/StringUtils.h"

namespace {

const wchar_t kFileUrlPrefix[] = L"file:///";
const wchar_t kPlayerPageSuffix[] = L".html";

// RFC 3986's unreserved and reserved characters: an address may hold them as they are. Letters beyond
// ASCII stay too: a browser reads them as their UTF-8 escapes (an IRI), and none of them is syntax to
// the command line or to the player page's script.
bool IsAddressCharacter(wchar_t c)
{
    if (c >= 0x80)
        return true;
    if ((c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9'))
        return true;
    return c != 0 && wcschr(L"-._~:/?#[]@!$&'()*+,;=", c) != nullptr;
}

bool IsHexDigit(wchar_t c)
{
    return c < 0x80 && Utils::HexValue(static_cast<char>(c)) >= 0;
}

void AppendEscape(wchar_t c, std::wstring& out)
{
    static const wchar_t kHex[] = L"0123456789ABCDEF";
    out += L'%';
    out += kHex[(c >> 4) & 0x0F];
    out += kHex[c & 0x0F];
}

// What an address may not hold, escaped in a file address whose own syntax characters ('%', '#', '?'...)
// BuildFileUrl has already escaped.
std::wstring EscapeUnsafeCharacters(const std::wstring& address)
{
    std::wstring out;
    for (const wchar_t c : address) {
        if (IsAddressCharacter(c) || c == L'%')
            out += c;
        else
            AppendEscape(c, out);
    }
    return out;
}

} // namespace

std::wstring EscapeServerAddress(const std::wstring& address)
{
    std::wstring out;
    for (size_t i = 0; i < address.size(); ++i) {
        const wchar_t c = address[i];
        const bool escaped =
            c == L'%' && i + 2 < address.size() && IsHexDigit(address[i + 1]) && IsHexDigit(address[i + 2]);
        if (escaped || IsAddressCharacter(c))
            out += c;
        else
            AppendEscape(c, out);
    }
    return out;
}

std::wstring BuildCachedFileUrl(const std::wstring& path)
{
    return EscapeUnsafeCharacters(BuildFileUrl(path, kFileUrlPrefix));
}

bool MakeBrowserMaterialUrl(const CourseResInfo& res, std::wstring& url)
{
    url.clear();
    SCInfo material;
    if (res.zyid.empty() || !CDbManager::GetInstance()->LoadMaterial(res.zyid, material))
        return false;
    const std::wstring path = GetCourseResCachePath(res);
    const std::wstring target = CheckCachedFile(material.filesize, path) == kCachedFileUsable
        ? BuildCachedFileUrl(path)
        : EscapeServerAddress(GetMaterialDownloadUrl(material));
    if (!FileNameHasExt(kVideoExtGroup, std::wstring(res.fileType.c_str()))) {
        url = target;
        return true;
    }
    const std::wstring page = path + kPlayerPageSuffix;
    if (path.empty() || !WriteVideoPage(target, res.fileType.c_str(), page))
        return false;
    url = page;
    return true;
}
