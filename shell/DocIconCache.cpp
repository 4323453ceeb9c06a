/*
 * Looks up one picture per entry of DocExtTable, by file-type text or by table number. The
 * constructor fills the map from extension to table index and the vector of pictures in the same
 * order; the lookups only read them. An index from the map or from FindDocExt is valid in the
 * vector only while both follow the table's order.
 */
#include "shell/DocIconCache.h"

#include "foundation/AppInfo.h"
#include "foundation/DrawingHelpers.h"
#include "shell/GdiplusHold.h"

#include <windows.h>

#include <gdiplus.h>
#include <wchar.h>

bool DocIconCache::NoCaseLess::operator()(const std::wstring& a, const std::wstring& b) const
{
    return _wcsicmp(a.c_str(), b.c_str()) < 0;
}

DocIconCache& DocIconCache::Instance()
{
    static DocIconCache cache(Utils::GetAppFolder() + L"Skins\\Lesson\\Docs\\");
    return cache;
}

DocIconCache::DocIconCache(const std::wstring& folder)
{
    Load(folder);
}

void DocIconCache::Load(const std::wstring& folder)
{
    m_icons.assign(kDocExtCount, nullptr);
    auto gdiplus = std::make_shared<GdiplusHold>();
    for (int index = 0; index < kDocExtCount; ++index) {
        const std::wstring ext = DocExtTable[index];
        m_extIndex[ext] = index;
        Gdiplus::Bitmap* bitmap = Utils::LoadBitmapFile((folder + ext.substr(1) + L".png").c_str());
        m_icons[index] = GdiplusHold::Share(bitmap, gdiplus);
    }
}

std::shared_ptr<Gdiplus::Bitmap> DocIconCache::GetIcon(const std::wstring& text) const
{
    // The whole text is tried first, so ".docx" alone gets its own picture although the search
    // below would stop at ".doc".
    const auto found = m_extIndex.find(text);
    if (found != m_extIndex.end())
        return m_icons[found->second];
    const int index = FindDocExt(text);
    return index >= 0 ? m_icons[index] : nullptr;
}

std::shared_ptr<Gdiplus::Bitmap> DocIconCache::GetIconAt(int index) const
{
    if (index < 0 || m_icons.empty())
        return nullptr;
    return m_icons[index % kDocExtCount];
}
