/*
 * Turns any text into one file name component, in steps that build on each other. Forbidden
 * characters are replaced first, the name is then shortened, trailing blanks and dots are trimmed,
 * and the device name check comes last, on the text that will really be used. The UTF-8 entry
 * point converts its text and goes through the same steps.
 */
#include "datastore/SafeFileName.h"

#include "foundation/StringUtils.h"

#include <cwchar>

namespace {

// Longest extension kept whole when a long name is shortened.
constexpr size_t kMaxKeptExtChars = 16;

bool IsForbiddenChar(wchar_t c)
{
    // The range test comes first and also covers the zero character, which wcschr would find as
    // the string's terminator.
    return c < 0x20 || std::wcschr(L"<>:\"/\\|?*", c) != nullptr;
}

bool IsReservedDeviceName(const std::wstring& name)
{
    // Windows ignores the extension and trailing blanks of the base name: "nul .txt" is the device.
    std::wstring base = name.substr(0, name.find(L'.'));
    while (!base.empty() && base.back() == L' ')
        base.pop_back();
    static const wchar_t* const kDevices[] = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"};
    for (const wchar_t* device : kDevices) {
        if (_wcsicmp(base.c_str(), device) == 0)
            return true;
    }
    // Exactly four characters are needed: "com7.txt" has the base "com7" and is reserved, while
    // "COM10" is not.
    return base.size() == 4 && (_wcsnicmp(base.c_str(), L"COM", 3) == 0 || _wcsnicmp(base.c_str(), L"LPT", 3) == 0) &&
        base[3] >= L'0' && base[3] <= L'9';
}

// Cuts at `length` without splitting a surrogate pair.
std::wstring CutAt(const std::wstring& text, size_t length)
{
    if (length >= text.size())
        return text;
    // A high surrogate as the last unit kept would lose its partner, so the cut moves one unit
    // left.
    if (length > 0 && text[length - 1] >= 0xD800 && text[length - 1] <= 0xDBFF)
        --length;
    return text.substr(0, length);
}

std::wstring Shorten(const std::wstring& name)
{
    if (name.size() <= kMaxCacheNameChars)
        return name;
    const size_t dot = name.rfind(L'.');
    std::wstring extension;
    // The dot counts towards the 16. A 130-character name ending in ".jpeg" keeps those 5 and has
    // its stem cut to 115, 120 in all.
    if (dot != std::wstring::npos && dot > 0 && name.size() - dot <= kMaxKeptExtChars)
        extension = name.substr(dot);
    return CutAt(name.substr(0, name.size() - extension.size()), kMaxCacheNameChars - extension.size()) + extension;
}

} // namespace

std::wstring MakeSafeFileName(const std::wstring& name)
{
    std::wstring safe = name;
    for (wchar_t& c : safe) {
        if (IsForbiddenChar(c))
            c = L'_';
    }
    // Must run before the trimming, because the cut can leave a blank or a dot at the end.
    safe = Shorten(safe);
    while (!safe.empty() && (safe.back() == L' ' || safe.back() == L'.'))
        safe.pop_back();
    if (safe.empty())
        return L"_";
    if (IsReservedDeviceName(safe))
        safe.insert(safe.begin(), L'_');
    return safe;
}

std::wstring MakeSafeFileNameUtf8(const std::string& utf8Name)
{
    return MakeSafeFileName(Utils::Utf8ToWide(utf8Name));
}
