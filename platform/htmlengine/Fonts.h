// Fonts of a view: one GDI font (measured with GDI, which is fast for whole runs) and one GDI+ font
// made from it (for drawing) per family, size, weight and slant.
#pragma once

#include "platform/htmlengine/Style.h"

#include <windows.h>
#include <gdiplus.h>

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace hl {

// Starts GDI+ for the process on first use; it stays up until the process ends, since GDI+ may not
// be shut down from DllMain.
void ensureGdiplus();

struct Font {
    HFONT hfont = nullptr;
    std::unique_ptr<Gdiplus::Font> drawing;
    float ascent = 0;
    float descent = 0;
    float spaceWidth = 0;
    ~Font();
};

class FontCache {
public:
    FontCache();
    ~FontCache();
    FontCache(const FontCache&) = delete;
    FontCache& operator=(const FontCache&) = delete;

    const Font& get(const ComputedStyle& style);
    // advances[i] = width of text[0..i] (GDI, whole pixels).
    void measure(const Font& font, const wchar_t* text, int length, std::vector<int>& advances);
    float width(const Font& font, const std::wstring& text);

private:
    std::wstring resolveFamily(const std::wstring& list);
    bool familyExists(const std::wstring& family);

    HDC m_dc;
    std::wstring m_defaultFamily;
    std::map<std::tuple<std::wstring, int, int, bool>, std::unique_ptr<Font>> m_fonts;
    std::map<std::wstring, std::wstring> m_resolved;
    std::map<std::wstring, bool> m_exists;
};

} // namespace hl
