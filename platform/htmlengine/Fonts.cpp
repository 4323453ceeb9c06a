// Fonts: family lists resolved to an installed family, one GDI font (measuring) with its GDI+ twin
// (drawing) per family, size, weight and slant, and text measured in whole pixels.
#include "platform/htmlengine/Fonts.h"

#include "platform/htmlengine/Css.h"

#include <cmath>
#include <mutex>

namespace hl {

void ensureGdiplus()
{
    static std::once_flag once;
    // call_once makes concurrent first callers wait until startup is done. The token is not kept
    // because nothing shuts GDI+ down.
    std::call_once(once, [] {
        Gdiplus::GdiplusStartupInput input;
        ULONG_PTR token = 0;
        Gdiplus::GdiplusStartup(&token, &input, nullptr);
    });
}

Font::~Font()
{
    // Members are destroyed only after this body has run, so without the reset the GDI+ twin would
    // outlive the GDI font it was made from.
    drawing.reset();
    if (hfont)
        DeleteObject(hfont);
}

FontCache::FontCache() : m_dc(CreateCompatibleDC(nullptr))
{
    // Has to come before get(), which creates GDI+ font objects.
    ensureGdiplus();
    NONCLIENTMETRICSW metrics = {};
    metrics.cbSize = sizeof(metrics);
    // The system's message font becomes the fallback for lists that name no installed family.
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0))
        m_defaultFamily = metrics.lfMessageFont.lfFaceName;
    if (m_defaultFamily.empty())
        m_defaultFamily = L"SimSun";
}

FontCache::~FontCache()
{
    // Cleared by hand so that the fonts go before the device context. get() and measure() put the
    // previous font back, so none of these is still selected in it.
    m_fonts.clear();
    DeleteDC(m_dc);
}

namespace {

int CALLBACK onFamily(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found)
{
    *reinterpret_cast<bool*>(found) = true;
    // Being called at all proves the family exists; returning 0 ends the enumeration after the
    // first hit.
    return 0;
}

} // namespace

bool FontCache::familyExists(const std::wstring& family)
{
    auto it = m_exists.find(family);
    if (it != m_exists.end())
        return it->second;
    LOGFONTW lf = {};
    lf.lfCharSet = DEFAULT_CHARSET;
    wcsncpy_s(lf.lfFaceName, family.c_str(), _TRUNCATE);
    bool found = false;
    // LF_FACESIZE counts the terminator, so names of 32 characters or more would be cut by the
    // copy and might match another family. They count as not installed.
    if (family.size() < LF_FACESIZE)
        EnumFontFamiliesExW(m_dc, &lf, onFamily, reinterpret_cast<LPARAM>(&found), 0);
    m_exists[family] = found;
    return found;
}

std::wstring FontCache::resolveFamily(const std::wstring& list)
{
    auto it = m_resolved.find(list);
    if (it != m_resolved.end())
        return it->second;
    std::wstring result;
    size_t start = 0;
    // Takes the first name that is installed. For the list "Foo", serif without Foo, the quotes
    // are stripped, Foo fails, and then SimSun and Times New Roman are tried in turn.
    while (result.empty() && start < list.size()) {
        size_t comma = list.find(L',', start);
        if (comma == std::wstring::npos)
            comma = list.size();
        std::wstring name = list.substr(start, comma - start);
        // After the last name this is one past the end of the list, which ends the loop.
        start = comma + 1;
        while (!name.empty() && (name.front() == L' ' || name.front() == L'"' || name.front() == L'\''))
            name.erase(0, 1);
        while (!name.empty() && (name.back() == L' ' || name.back() == L'"' || name.back() == L'\''))
            name.pop_back();
        std::vector<std::wstring> candidates;
        std::wstring lower = toLower(name);
        if (lower == L"serif")
            candidates = {L"SimSun", L"Times New Roman"};
        else if (lower == L"sans-serif")
            candidates = {L"Microsoft YaHei", L"Arial"};
        else if (lower == L"monospace")
            candidates = {L"Courier New", L"NSimSun"};
        else if (!name.empty())
            candidates = {name};
        for (const std::wstring& candidate : candidates)
            if (result.empty() && familyExists(candidate))
                result = candidate;
    }
    if (result.empty())
        result = m_defaultFamily;
    // Stored under the whole list text, fallback results included, so each list is searched only
    // once.
    m_resolved[list] = result;
    return result;
}

const Font& FontCache::get(const ComputedStyle& style)
{
    std::wstring family = resolveFamily(style.fontFamilyList);
    // Sizes are rounded before they enter the key: 12 and 12.4 share one font, while 12.6 gets the
    // 13 pixel one. The minimum of 1 matters because a height of 0 asks GDI for its default size.
    int px = std::max(1, static_cast<int>(std::lround(style.fontSize)));
    auto key = std::make_tuple(family, px, style.fontWeight, style.italic);
    auto it = m_fonts.find(key);
    if (it != m_fonts.end())
        return *it->second;
    std::unique_ptr<Font> font(new Font);
    LOGFONTW lf = {};
    // A negative height asks for the character height, as CSS font sizes mean it; a positive one
    // would include the internal leading.
    lf.lfHeight = -px;
    lf.lfWeight = style.fontWeight;
    lf.lfItalic = style.italic ? TRUE : FALSE;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfQuality = ANTIALIASED_QUALITY;
    wcsncpy_s(lf.lfFaceName, family.c_str(), _TRUNCATE);
    font->hfont = CreateFontIndirectW(&lf);
    // The metrics, the space width and the GDI+ font are all taken from the font selected in the
    // context, so it stays selected until they are done.
    HGDIOBJ old = SelectObject(m_dc, font->hfont);
    TEXTMETRICW tm = {};
    GetTextMetricsW(m_dc, &tm);
    font->ascent = static_cast<float>(tm.tmAscent);
    font->descent = static_cast<float>(tm.tmDescent);
    SIZE space = {};
    GetTextExtentPoint32W(m_dc, L" ", 1, &space);
    font->spaceWidth = static_cast<float>(space.cx);
    font->drawing.reset(new Gdiplus::Font(m_dc, font->hfont));
    SelectObject(m_dc, old);
    // The map holds pointers, so the font itself does not move when entries are added, and the
    // reference stays good as long as the cache.
    const Font& ref = *font;
    m_fonts[key] = std::move(font);
    return ref;
}

void FontCache::measure(const Font& font, const wchar_t* text, int length, std::vector<int>& advances)
{
    advances.assign(length, 0);
    if (length <= 0)
        return;
    HGDIOBJ old = SelectObject(m_dc, font.hfont);
    SIZE size = {};
    // With a null fit count the width limit of 0 is ignored and the whole run is measured. Entries
    // add up: characters 7 and 8 pixels wide give 7 and 15.
    GetTextExtentExPointW(m_dc, text, length, 0, nullptr, advances.data(), &size);
    SelectObject(m_dc, old);
}

float FontCache::width(const Font& font, const std::wstring& text)
{
    std::vector<int> advances;
    measure(font, text.c_str(), static_cast<int>(text.size()), advances);
    // The last running total is the width of the whole text; empty text has no entries and
    // measures 0.
    return advances.empty() ? 0.0f : static_cast<float>(advances.back());
}

} // namespace hl
