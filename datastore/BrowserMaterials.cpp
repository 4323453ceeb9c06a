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

// Characters of a path that a browser reads as part of the address's syntax.
const wchar_t* EscapeOf(wchar_t c)
{
    switch (c) {
    case L' ':
        return L"%20";
    case L'%':
        return L"%25";
    case L'#':
        return L"%23";
    case L'?':
        return L"%3F";
    default:
        return nullptr;
    }
}

} // namespace

std::wstring BuildCachedFileUrl(const std::wstring& path)
{
    std::wstring url;
    for (const wchar_t c : BuildFileUrl(path, kFileUrlPrefix).substr(wcslen(kFileUrlPrefix))) {
        const wchar_t* escape = EscapeOf(c);
        if (escape)
            url += escape;
        else
            url += c;
    }
    return kFileUrlPrefix + url;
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
        : GetMaterialDownloadUrl(material);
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
