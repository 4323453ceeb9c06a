/*
 * Values come from the CSkinConfig singleton's arrays by an index that is used as given, so
 * callers must pass a valid one. Colours are stored as ARGB and converted only on the way out. The
 * window tests all end in IsWindowClass, which absorbs null and dead handles.
 */
#include "skin/SkinAccessors.h"

#include "skin/SkinConfig.h"

#include <cwchar>

namespace SkinLib {

COLORREF ArgbToColorRef(DWORD argb)
{
    // Red and blue swap places: ARGB 0xFF336699 becomes COLORREF 0x00996633.
    return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}

DWORD ColorRefToArgb(COLORREF color, BYTE alpha)
{
    return (static_cast<DWORD>(alpha) << 24) | (static_cast<DWORD>(GetRValue(color)) << 16) |
        (static_cast<DWORD>(GetGValue(color)) << 8) | GetBValue(color);
}

int GetSkinInt(int index, int defaultValue)
{
    const int value = CSkinConfig::GetInstance()->m_ints[index];
    return value == -1 ? defaultValue : value;
}

COLORREF GetSkinColorRef(int index, COLORREF defaultValue)
{
    const DWORD value = CSkinConfig::GetInstance()->m_colors[index];
    // The whole ARGB value is tested, so opaque black (0xFF000000) counts as set.
    return value == 0 ? defaultValue : ArgbToColorRef(value);
}

void GetSkinColorRefPair(int first, int second, COLORREF& start, COLORREF& end)
{
    const CSkinConfig* config = CSkinConfig::GetInstance();
    if (config->m_colors[first] == 0)
        return;
    start = ArgbToColorRef(config->m_colors[first]);
    end = config->m_colors[second] != 0 ? ArgbToColorRef(config->m_colors[second]) : start;
}

DWORD GetSkinArgb(int index, COLORREF defaultValue)
{
    const DWORD value = CSkinConfig::GetInstance()->m_colors[index];
    return value == 0 ? ColorRefToArgb(defaultValue) : value;
}

void GetSkinArgbPair(int first, int second, COLORREF defaultValue, DWORD& start, DWORD& end)
{
    const CSkinConfig* config = CSkinConfig::GetInstance();
    // The first colour decides: when it is unset, a second colour that is set is ignored too.
    if (config->m_colors[first] == 0) {
        start = end = ColorRefToArgb(defaultValue);
        return;
    }
    start = config->m_colors[first];
    end = config->m_colors[second] != 0 ? config->m_colors[second] : start;
}

Win32xx::CString GetWindowClassName(HWND wnd)
{
    if (wnd == nullptr)
        return Win32xx::CString();
    // Zero-filled so that a failed call yields an empty string.
    wchar_t name[260] = {};
    ::GetClassNameW(wnd, name, 260);
    return Win32xx::CString(name);
}

bool IsWindowClass(HWND wnd, const wchar_t* name)
{
    if (wnd == nullptr || !::IsWindow(wnd))
        return false;
    wchar_t className[128] = {};
    ::GetClassNameW(wnd, className, 128);
    return _wcsicmp(className, name) == 0;
}

bool IsDialogWindow(HWND wnd)
{
    return IsWindowClass(wnd, L"#32770");
}

bool IsParentComboBox(HWND wnd)
{
    // A window without a parent gives null here, which reads as false.
    return IsWindowClass(::GetParent(wnd), L"ComboBox");
}

} // namespace SkinLib
