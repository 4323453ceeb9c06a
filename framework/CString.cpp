/*
 * Keeps the text in one std::wstring and puts an int-based interface on it, where negative or too
 * large positions are clamped, ignored or answered with a fixed value. Null text counts as empty
 * text, as no match or as nothing to do, depending on the call. Formatted and window text is first
 * measured, then written to a temporary buffer and copied in. GetBuffer and ReleaseBuffer belong
 * together as a pair, because the reported length includes padding between the two calls.
 */
#include "framework/CString.h"

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <vector>

namespace Win32xx {

namespace {

// Other Unicode spaces, such as the no-break space, are not in the set and survive a default trim.
const wchar_t kWhiteSpace[] = L" \t\r\n\v\f";

std::wstring FromAnsi(const char* text)
{
    if (text == nullptr || *text == '\0')
        return std::wstring();
    // The length -1 makes the count include the terminator: two single-byte characters give 3. So
    // 1 means no text and 0 means failure.
    const int size = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (size <= 1)
        return std::wstring();
    std::vector<wchar_t> buffer(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text, -1, buffer.data(), size);
    return std::wstring(buffer.data());
}

// Tests the sign before the cast, because a negative int would become a huge size_t. With limit 5,
// -2 gives 0, 3 gives 3 and 9 gives 5.
size_t Clamp(int value, size_t limit)
{
    if (value <= 0)
        return 0;
    return std::min(static_cast<size_t>(value), limit);
}

} // namespace

CString::CString(const wchar_t* text) : m_str(text != nullptr ? text : L"")
{
}

// The caller must supply `length` readable characters; no terminator is looked for, so embedded
// NULs are kept.
CString::CString(const wchar_t* text, int length)
{
    if (text != nullptr && length > 0)
        m_str.assign(text, static_cast<size_t>(length));
}

// A zero or negative repeat gives an empty string.
CString::CString(wchar_t ch, int repeat) : m_str(repeat > 0 ? static_cast<size_t>(repeat) : 0, ch)
{
}

CString::CString(const char* text) : m_str(FromAnsi(text))
{
}

CString& CString::operator=(const wchar_t* text)
{
    m_str = text != nullptr ? text : L"";
    return *this;
}

CString& CString::operator=(const char* text)
{
    m_str = FromAnsi(text);
    return *this;
}

// The result has length 1 even for L'\0', unlike assigning an empty text.
CString& CString::operator=(wchar_t ch)
{
    m_str.assign(1, ch);
    return *this;
}

CString& CString::operator+=(const CString& text)
{
    m_str += text.m_str;
    return *this;
}

CString& CString::operator+=(const wchar_t* text)
{
    if (text != nullptr)
        m_str += text;
    return *this;
}

CString& CString::operator+=(wchar_t ch)
{
    m_str += ch;
    return *this;
}

wchar_t CString::GetAt(int index) const
{
    // An index out of range reads as NUL, which a caller cannot tell from a NUL stored in the
    // text.
    if (index < 0 || static_cast<size_t>(index) >= m_str.size())
        return L'\0';
    return m_str[static_cast<size_t>(index)];
}

// An index out of range is ignored; the text never grows here.
void CString::SetAt(int index, wchar_t ch)
{
    if (index >= 0 && static_cast<size_t>(index) < m_str.size())
        m_str[static_cast<size_t>(index)] = ch;
}

void CString::Format(const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

void CString::FormatV(const wchar_t* format, va_list args)
{
    if (format == nullptr) {
        m_str.clear();
        return;
    }
    // Measuring uses up a va_list, so it runs on a copy and `args` stays fresh for the real
    // formatting below.
    va_list measure;
    va_copy(measure, args);
    const int length = _vscwprintf(format, measure);
    va_end(measure);
    if (length < 0) {
        m_str = format;
        return;
    }
    // The measured length leaves out the terminator: "%d" with 1234 gives 4 and needs 5 places.
    // Writing to a separate buffer also lets an argument point into this string's own text, which
    // changes only at the final assign.
    std::vector<wchar_t> buffer(static_cast<size_t>(length) + 1, L'\0');
    if (length > 0)
        vswprintf_s(buffer.data(), buffer.size(), format, args);
    m_str.assign(buffer.data(), static_cast<size_t>(length));
}

// Formats into a separate string first, so the existing text is kept; a malformed format appends
// the format text and a null one appends nothing.
void CString::AppendFormat(const wchar_t* format, ...)
{
    CString added;
    va_list args;
    va_start(args, format);
    added.FormatV(format, args);
    va_end(args);
    m_str += added.m_str;
}

CString CString::Left(int count) const
{
    return CString(m_str.substr(0, Clamp(count, m_str.size())));
}

CString CString::Right(int count) const
{
    // For "abcdef", a count of 2 starts at 6 - 2 = 4 and gives "ef"; a count of 9 is clamped to 6
    // and gives the whole text.
    const size_t n = Clamp(count, m_str.size());
    return CString(m_str.substr(m_str.size() - n));
}

CString CString::Mid(int first) const
{
    const size_t start = Clamp(first, m_str.size());
    return CString(m_str.substr(start));
}

CString CString::Mid(int first, int count) const
{
    const size_t start = Clamp(first, m_str.size());
    // The count is limited to what remains after `start`: Mid(4, 5) of "abcdef" has 2 characters
    // left and gives "ef".
    return CString(m_str.substr(start, Clamp(count, m_str.size() - start)));
}

int CString::Find(wchar_t ch, int start) const
{
    if (start < 0)
        start = 0;
    const size_t pos = m_str.find(ch, static_cast<size_t>(start));
    return pos == std::wstring::npos ? -1 : static_cast<int>(pos);
}

int CString::Find(const wchar_t* text, int start) const
{
    if (text == nullptr)
        return -1;
    if (start < 0)
        start = 0;
    // A start equal to the length is still allowed, so an empty `text` matches there.
    if (static_cast<size_t>(start) > m_str.size())
        return -1;
    const size_t pos = m_str.find(text, static_cast<size_t>(start));
    return pos == std::wstring::npos ? -1 : static_cast<int>(pos);
}

int CString::FindOneOf(const wchar_t* chars) const
{
    if (chars == nullptr)
        return -1;
    const size_t pos = m_str.find_first_of(chars);
    return pos == std::wstring::npos ? -1 : static_cast<int>(pos);
}

int CString::ReverseFind(wchar_t ch) const
{
    const size_t pos = m_str.rfind(ch);
    return pos == std::wstring::npos ? -1 : static_cast<int>(pos);
}

// An empty `text` matches at the end, so the result is then the length of the string.
int CString::ReverseFind(const wchar_t* text) const
{
    if (text == nullptr)
        return -1;
    const size_t pos = m_str.rfind(text);
    return pos == std::wstring::npos ? -1 : static_cast<int>(pos);
}

int CString::Replace(const wchar_t* oldText, const wchar_t* newText)
{
    // An empty search text would match at every position and the loop below would not end.
    if (oldText == nullptr || *oldText == L'\0')
        return 0;
    // Copies are taken because either argument may point into this string, whose buffer the loop
    // changes.
    const std::wstring from(oldText);
    const std::wstring to(newText != nullptr ? newText : L"");
    int count = 0;
    size_t pos = 0;
    while ((pos = m_str.find(from, pos)) != std::wstring::npos) {
        m_str.replace(pos, from.size(), to);
        // Continues after the inserted text. Replacing "-" by "--" in "a-b" thus gives "a--b" and
        // a count of 1, rather than finding the new dashes again.
        pos += to.size();
        ++count;
    }
    return count;
}

int CString::Replace(wchar_t oldChar, wchar_t newChar)
{
    int count = 0;
    for (wchar_t& ch : m_str) {
        if (ch == oldChar) {
            ch = newChar;
            ++count;
        }
    }
    return count;
}

int CString::Remove(wchar_t ch)
{
    const size_t before = m_str.size();
    // std::remove moves the kept characters to the front and erase cuts the leftover tail:
    // removing 'a' from "banana" leaves "bnn" and returns 3.
    m_str.erase(std::remove(m_str.begin(), m_str.end(), ch), m_str.end());
    return static_cast<int>(before - m_str.size());
}

// The index is clamped: a negative one inserts at the front, one past the end appends. The return
// value is the new length.
int CString::Insert(int index, const wchar_t* text)
{
    if (text != nullptr)
        m_str.insert(Clamp(index, m_str.size()), text);
    return GetLength();
}

int CString::Insert(int index, wchar_t ch)
{
    m_str.insert(Clamp(index, m_str.size()), 1, ch);
    return GetLength();
}

// Unlike Insert, an index out of range changes nothing. Too large a count stops at the end:
// Delete(1, 9) on "abc" leaves "a".
int CString::Delete(int index, int count)
{
    if (index >= 0 && count > 0 && static_cast<size_t>(index) < m_str.size())
        m_str.erase(static_cast<size_t>(index), static_cast<size_t>(count));
    return GetLength();
}

CString& CString::Trim()
{
    return Trim(kWhiteSpace);
}

CString& CString::TrimLeft()
{
    return TrimLeft(kWhiteSpace);
}

CString& CString::TrimRight()
{
    return TrimRight(kWhiteSpace);
}

CString& CString::Trim(const wchar_t* chars)
{
    // Cutting the right end first leaves TrimLeft fewer characters to move; the order does not
    // affect the result.
    TrimRight(chars);
    return TrimLeft(chars);
}

CString& CString::TrimLeft(const wchar_t* chars)
{
    if (chars != nullptr) {
        const size_t first = m_str.find_first_not_of(chars);
        // No position found means that the text has only characters from the set, so all of it
        // goes.
        m_str.erase(0, first == std::wstring::npos ? m_str.size() : first);
    }
    return *this;
}

CString& CString::TrimRight(const wchar_t* chars)
{
    if (chars != nullptr) {
        const size_t last = m_str.find_last_not_of(chars);
        // `last` is the last character to keep: for "ab" followed by two spaces it is 1, and
        // erasing starts at 2.
        m_str.erase(last == std::wstring::npos ? 0 : last + 1);
    }
    return *this;
}

CString& CString::MakeLower()
{
    // The conversion works in place on a counted buffer, so the length stays the same and embedded
    // NULs do not stop it.
    if (!m_str.empty())
        CharLowerBuffW(&m_str[0], static_cast<DWORD>(m_str.size()));
    return *this;
}

CString& CString::MakeUpper()
{
    if (!m_str.empty())
        CharUpperBuffW(&m_str[0], static_cast<DWORD>(m_str.size()));
    return *this;
}

int CString::Compare(const wchar_t* text) const
{
    return m_str.compare(text != nullptr ? text : L"");
}

// Works on C strings, so it stops at an embedded NUL, where Compare goes on through the whole
// stored text.
int CString::CompareNoCase(const wchar_t* text) const
{
    return _wcsicmp(m_str.c_str(), text != nullptr ? text : L"");
}

bool CString::LoadString(UINT id, HINSTANCE module)
{
    if (module == nullptr)
        module = GetModuleHandleW(nullptr);
    // With a zero buffer size LoadStringW hands out a pointer to the read-only resource text.
    const wchar_t* text = nullptr;
    const int length = ::LoadStringW(module, id, reinterpret_cast<LPWSTR>(&text), 0);
    if (length <= 0 || text == nullptr) {
        m_str.clear();
        return false;
    }
    // Resource strings are counted and need not end in NUL, so the returned length must be used.
    m_str.assign(text, static_cast<size_t>(length));
    return true;
}

void CString::GetWindowText(HWND wnd)
{
    m_str.clear();
    const int length = ::GetWindowTextLengthW(wnd);
    if (length <= 0)
        return;
    std::vector<wchar_t> buffer(static_cast<size_t>(length) + 1, L'\0');
    const int copied = ::GetWindowTextW(wnd, buffer.data(), length + 1);
    // The measured length may be larger than the real text, so only the copied count is taken; a
    // failed copy leaves the string empty.
    m_str.assign(buffer.data(), static_cast<size_t>(std::max(copied, 0)));
}

// Keeps the existing text and pads with NULs: GetBuffer(10) on "abc" makes 11 characters.
// GetLength counts the padding until ReleaseBuffer runs, and a later change to the string can
// invalidate the pointer.
wchar_t* CString::GetBuffer(int minLength)
{
    const size_t size = std::max(static_cast<size_t>(std::max(minLength, 0)), m_str.size());
    m_str.resize(size + 1, L'\0');
    return &m_str[0];
}

// Cuts the padding off again: after "hi" was written, -1 gives length 2. A `newLength` above the
// current size is limited to it, so this never extends the text.
void CString::ReleaseBuffer(int newLength)
{
    if (newLength < 0)
        m_str.resize(wcsnlen(m_str.c_str(), m_str.size()));
    else
        m_str.resize(std::min(static_cast<size_t>(newLength), m_str.size()));
}

// Measures and converts as FromAnsi does, in the other direction. The text ends at its first
// embedded NUL, and characters that the code page lacks are replaced.
std::string CString::ToAnsi() const
{
    if (m_str.empty())
        return std::string();
    const int size = WideCharToMultiByte(CP_ACP, 0, m_str.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1)
        return std::string();
    std::vector<char> buffer(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, m_str.c_str(), -1, buffer.data(), size, nullptr, nullptr);
    return std::string(buffer.data());
}

CString operator+(const CString& a, const CString& b)
{
    CString result(a);
    result += b;
    return result;
}

CString operator+(const CString& a, const wchar_t* b)
{
    CString result(a);
    result += b;
    return result;
}

// The left pointer becomes a CString first, so null acts as empty text.
CString operator+(const wchar_t* a, const CString& b)
{
    CString result(a);
    result += b;
    return result;
}

CString operator+(const CString& a, wchar_t b)
{
    CString result(a);
    result += b;
    return result;
}

CString operator+(wchar_t a, const CString& b)
{
    CString result(a);
    result += b;
    return result;
}

// Compares the whole stored texts, embedded NULs included.
bool operator==(const CString& a, const CString& b)
{
    return a.GetStdString() == b.GetStdString();
}

// Goes through Compare, so a null pointer equals an empty string.
bool operator==(const CString& a, const wchar_t* b)
{
    return a.Compare(b) == 0;
}

bool operator==(const wchar_t* a, const CString& b)
{
    return b.Compare(a) == 0;
}

bool operator!=(const CString& a, const CString& b)
{
    return !(a == b);
}

bool operator!=(const CString& a, const wchar_t* b)
{
    return !(a == b);
}

bool operator!=(const wchar_t* a, const CString& b)
{
    return !(a == b);
}

// Orders by code unit, not by language rules; the three operators below derive from this one and
// so stay consistent with it.
bool operator<(const CString& a, const CString& b)
{
    return a.GetStdString() < b.GetStdString();
}

bool operator>(const CString& a, const CString& b)
{
    return b < a;
}

bool operator<=(const CString& a, const CString& b)
{
    return !(b < a);
}

bool operator>=(const CString& a, const CString& b)
{
    return !(a < b);
}

} // namespace Win32xx
