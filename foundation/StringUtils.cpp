/*
 * Formats, converts, splits and percent-codes text. The formatting and code-page helpers work in
 * two passes: a first call measures the result, a buffer of that size is allocated, and a second
 * call fills it. The splitting functions all run through one template and differ in the sink that
 * receives the pieces. UrlDecode relies on HexValue to recognise escapes and on KeepsEscape to
 * decide which of them stay encoded.
 */
#include "foundation/StringUtils.h"

#include <windows.h>

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cwchar>
#include <utility>
#include <vector>

namespace Utils {

namespace {

std::string VFormat(const char* format, va_list args)
{
    if (format == nullptr)
        return std::string();
    va_list measure;
    // Measuring consumes the list it is given, so it runs on a copy and `args` is still at its
    // start for the formatting call below.
    va_copy(measure, args);
    const int length = _vscprintf(format, measure);
    va_end(measure);
    if (length < 0)
        return format;
    if (length == 0)
        return std::string();
    // The measured length leaves out the terminator: "abc" measures 3 and needs 4 bytes.
    std::vector<char> buffer(static_cast<size_t>(length) + 1, '\0');
    vsprintf_s(buffer.data(), buffer.size(), format, args);
    return std::string(buffer.data());
}

// The wide counterpart of VFormat; its length and buffer size count wchar_t units, not bytes.
std::wstring VFormatW(const wchar_t* format, va_list args)
{
    if (format == nullptr)
        return std::wstring();
    va_list measure;
    va_copy(measure, args);
    const int length = _vscwprintf(format, measure);
    va_end(measure);
    if (length < 0)
        return format;
    if (length == 0)
        return std::wstring();
    std::vector<wchar_t> buffer(static_cast<size_t>(length) + 1, L'\0');
    vswprintf_s(buffer.data(), buffer.size(), format, args);
    return std::wstring(buffer.data());
}

// Both converters take NUL-terminated input (length -1), so the text ends at an embedded NUL.
std::wstring ToWide(UINT codePage, const std::string& text)
{
    const int size = MultiByteToWideChar(codePage, 0, text.c_str(), -1, nullptr, 0);
    // The size includes the terminating NUL, so 1 means an empty text and 0 a failed call; both
    // end as an empty string.
    if (size <= 1)
        return std::wstring();
    std::vector<wchar_t> buffer(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(codePage, 0, text.c_str(), -1, buffer.data(), size);
    return std::wstring(buffer.data());
}

std::string FromWide(UINT codePage, const std::wstring& text)
{
    // The last two arguments must be null for CP_UTF8, otherwise the call fails.
    const int size = WideCharToMultiByte(codePage, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1)
        return std::string();
    std::vector<char> buffer(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(codePage, 0, text.c_str(), -1, buffer.data(), size, nullptr, nullptr);
    return std::string(buffer.data());
}

// Escapes of these characters are left encoded by UrlDecode: decoding them could change how the
// text splits into path, query and parameters.
bool KeepsEscape(int value)
{
    if ((value >= '0' && value <= '9') || (value >= 'A' && value <= 'Z') || (value >= 'a' && value <= 'z'))
        return true;
    // '%' is not in this list, so "%25" does become a plain '%'.
    static const char kReserved[] = "!$&'()*+,-./:;=?@_";
    // The loop ends at the list's terminator without comparing it, so the value 0 is not matched
    // and "%00" decodes to a NUL byte.
    for (const char* p = kReserved; *p != '\0'; ++p) {
        if (*p == value)
            return true;
    }
    return false;
}

// Hands each piece to `sink` in order, the rest after the last separator included. An empty text
// therefore still yields one empty piece.
template<class String, class Sink> void SplitAt(const String& text, typename String::value_type separator, Sink sink)
{
    typename String::size_type start = 0;
    for (;;) {
        const typename String::size_type hit = text.find(separator, start);
        if (hit == String::npos) {
            sink(text.substr(start));
            return;
        }
        sink(text.substr(start, hit - start));
        // After a trailing separator `start` equals the text's length; find then reports no hit
        // and substr gives "", so "a," yields "a" and "".
        start = hit + 1;
    }
}

} // namespace

std::string FormatString(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string result = VFormat(format, args);
    va_end(args);
    return result;
}

std::wstring FormatWString(const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    std::wstring result = VFormatW(format, args);
    va_end(args);
    return result;
}

std::wstring Utf8ToWide(const std::string& text)
{
    return ToWide(CP_UTF8, text);
}

std::string WideToUtf8(const std::wstring& text)
{
    return FromWide(CP_UTF8, text);
}

std::wstring AnsiToWide(const std::string& text)
{
    return ToWide(CP_ACP, text);
}

std::string WideToAnsi(const std::wstring& text)
{
    return FromWide(CP_ACP, text);
}

// Goes through UTF-16 because the Windows converters translate only between a code page and wide
// text.
std::string Utf8ToAnsi(const std::string& text)
{
    return WideToAnsi(Utf8ToWide(text));
}

void ReplaceAll(std::string& text, const std::string& search, const std::string& replacement)
{
    // An empty search text is found at every position, so the loop below might never end.
    if (search.empty())
        return;
    std::string::size_type pos = text.find(search);
    while (pos != std::string::npos) {
        text.replace(pos, search.size(), replacement);
        // Resumes behind the inserted text, which keeps a replacement that contains the search
        // text from looping: "a" to "aa" turns "aba" into "aabaa".
        pos = text.find(search, pos + replacement.size());
    }
}

std::string UrlEncode(const std::string& text, bool keepHighBytes)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // Where char is signed, bytes from 0x80 up are negative; without the cast they would fail
        // the range test and give wrong table indexes. 0xE9 becomes "%E9".
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte >= 0x80 && !keepHighBytes) {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        } else if (byte == ' ') {
            out += "%20";
        } else {
            out += c;
        }
    }
    return out;
}

// One pass from left to right that never looks at its own output again: "%2541" gives "%41", not
// "A".
std::string UrlDecode(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::string::size_type i = 0; i < text.size();) {
        const char c = text[i];
        // Both digits must lie inside the text, so a '%' among the last two characters is copied
        // as it stands.
        if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
            const int value = HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]);
            if (KeepsEscape(value)) {
                out += '%';
                // Steps over the '%' only; the two digits are then copied as ordinary characters,
                // so "%2F" comes out unchanged.
                i += 1;
            } else {
                out += static_cast<char>(value);
                i += 3;
            }
        } else if (c == '+') {
            out += ' ';
            ++i;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool ReadDecimalCount(const std::string& text, int& value)
{
    if (text.empty())
        return false;
    long long number = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        // `number` is at most INT_MAX here, so the product plus one digit fits in a long long.
        number = number * 10 + (c - '0');
        // Checked per digit, so that no length of text overflows the sum.
        if (number > INT_MAX)
            return false;
    }
    // Stored only once the whole text has passed, so a refusal leaves the caller's value alone.
    value = static_cast<int>(number);
    return true;
}

// The set drops duplicates and orders the items: "b,a,b" inserts "a" and "b". An empty text
// inserts one empty item.
void SplitToSet(const std::string& text, std::set<std::string>& items)
{
    SplitAt(text, ',', [&items](std::string item) { items.insert(std::move(item)); });
}

void Split(const std::string& text, char separator, std::vector<std::string>& items)
{
    SplitAt(text, separator, [&items](std::string item) { items.push_back(std::move(item)); });
}

void SplitWString(std::vector<std::wstring>& pieces, const std::wstring& text, wchar_t separator)
{
    pieces.clear();
    // SplitAt would deliver one empty piece for an empty text; returning here leaves the list
    // empty.
    if (text.empty())
        return;
    SplitAt(text, separator, [&pieces](std::wstring piece) { pieces.push_back(std::move(piece)); });
}

} // namespace Utils
