#pragma once

// Text helpers for the program's three text worlds: wide strings for the user interface, UTF-8 for the
// web service and the database, and the ANSI code page kept in many narrow strings. Every function reads
// its arguments and returns (or fills) a result; none keeps state.

#include <set>
#include <string>
#include <vector>

// GCC checks narrow formats against the Microsoft runtime's rules, which is what formats them.
#if defined(__GNUC__)
#define OLVIX_MS_PRINTF(fmt, first) __attribute__((format(ms_printf, fmt, first)))
#else
#define OLVIX_MS_PRINTF(fmt, first)
#endif

namespace Utils {

// printf-style formatting by the Microsoft C runtime (so "%s" in FormatWString takes a wide string).
// A formatting error yields the format text itself; a format that produces no characters, or a null
// format, yields "".
std::string FormatString(const char* format, ...) OLVIX_MS_PRINTF(1, 2);
std::wstring FormatWString(const wchar_t* format, ...);

// Code-page conversions. An embedded NUL ends the text; characters the target code page lacks become
// its replacement character; malformed UTF-8 becomes U+FFFD.
std::wstring Utf8ToWide(const std::string& text);
std::string WideToUtf8(const std::wstring& text);
std::wstring AnsiToWide(const std::string& text);
std::string WideToAnsi(const std::wstring& text);
std::string Utf8ToAnsi(const std::string& text);

// Replaces every occurrence of `search` in `text`; replaced text is never searched again.
// An empty search text changes nothing.
void ReplaceAll(std::string& text, const std::string& search, const std::string& replacement);

// Percent-codes spaces ("%20") and, unless keepHighBytes is set, every byte 0x80-0xFF; all other bytes,
// '%', '&', '+' and '/' included, are copied.
std::string UrlEncode(const std::string& text, bool keepHighBytes);

// Turns '+' into a space and decodes escapes, except that escapes of letters, digits and the URL's
// reserved characters stay exactly as written. Malformed escapes are copied as they stand.
std::string UrlDecode(const std::string& text);

// The value (0-15) of a hexadecimal digit of either case; -1 for any other character.
int HexValue(char c);

// A count or position sent as text: one or more decimal digits only (no sign, no blanks) whose value,
// leading zeros allowed, is at most INT_MAX; false for anything else, `value` then unchanged.
bool ReadDecimalCount(const std::string& text, int& value);

// Splits at every ',' and inserts each item (empty ones included) into `items`, which is not cleared.
void SplitToSet(const std::string& text, std::set<std::string>& items);

// Splits at every `separator` and appends each item (empty ones included) to `items`, not cleared.
void Split(const std::string& text, char separator, std::vector<std::string>& items);

// Empties `pieces`, then appends the runs of `text` between `separator` characters, in order; empty runs
// stay, and the text after the last separator is the last piece. An empty text gives no piece: "a,,b,"
// gives "a", "", "b", "".
void SplitWString(std::vector<std::wstring>& pieces, const std::wstring& text, wchar_t separator);

} // namespace Utils
