#pragma once

// The framework's wide string: the text type of every window, dialog and control. Narrow text given to it
// is taken in the ANSI code page; UTF-8 is converted by the foundation's functions, not here.

#include <windows.h>

#include <cstdarg>
#include <string>

namespace Win32xx {

class CString {
public:
    CString() = default;
    CString(const CString&) = default;
    CString(CString&&) noexcept = default;
    CString(const wchar_t* text);
    CString(const wchar_t* text, int length);
    CString(const std::wstring& text) : m_str(text) { }
    CString(wchar_t ch, int repeat = 1);
    // Narrow text in the ANSI code page.
    CString(const char* text);

    CString& operator=(const CString&) = default;
    CString& operator=(CString&&) noexcept = default;
    CString& operator=(const wchar_t* text);
    CString& operator=(const char* text);
    CString& operator=(wchar_t ch);

    CString& operator+=(const CString& text);
    CString& operator+=(const wchar_t* text);
    CString& operator+=(wchar_t ch);

    operator LPCWSTR() const { return m_str.c_str(); }
    const wchar_t* c_str() const { return m_str.c_str(); }
    const wchar_t* GetString() const { return m_str.c_str(); }
    const std::wstring& GetStdString() const { return m_str; }

    int GetLength() const { return static_cast<int>(m_str.size()); }
    bool IsEmpty() const { return m_str.empty(); }
    void Empty() { m_str.clear(); }
    wchar_t GetAt(int index) const;
    void SetAt(int index, wchar_t ch);
    wchar_t operator[](int index) const { return GetAt(index); }

    // printf-style formatting by the Microsoft C runtime: "%s" takes a wide string, "%S" and "%hs"
    // a narrow one. A malformed format leaves the format text itself.
    void Format(const wchar_t* format, ...);
    void FormatV(const wchar_t* format, va_list args);
    void AppendFormat(const wchar_t* format, ...);

    // Positions and counts are clamped to the text; a start past the end gives "".
    CString Left(int count) const;
    CString Right(int count) const;
    CString Mid(int first) const;
    CString Mid(int first, int count) const;

    // Index of the first match at or after `start`, or -1.
    int Find(wchar_t ch, int start = 0) const;
    int Find(const wchar_t* text, int start = 0) const;
    int FindOneOf(const wchar_t* chars) const;
    // Index of the last match, or -1.
    int ReverseFind(wchar_t ch) const;
    int ReverseFind(const wchar_t* text) const;

    // Returns the number of replacements; replaced text is not searched again; an empty `oldText`
    // replaces nothing.
    int Replace(const wchar_t* oldText, const wchar_t* newText);
    int Replace(wchar_t oldChar, wchar_t newChar);
    int Remove(wchar_t ch);
    int Insert(int index, const wchar_t* text);
    int Insert(int index, wchar_t ch);
    int Delete(int index, int count = 1);

    // Without arguments, trimming removes white space (space, tab, CR, LF, vertical tab, form feed).
    CString& Trim();
    CString& TrimLeft();
    CString& TrimRight();
    CString& Trim(const wchar_t* chars);
    CString& TrimLeft(const wchar_t* chars);
    CString& TrimRight(const wchar_t* chars);

    CString& MakeLower();
    CString& MakeUpper();

    // Ordinal comparison (<0, 0, >0); CompareNoCase folds case as _wcsicmp does.
    int Compare(const wchar_t* text) const;
    int CompareNoCase(const wchar_t* text) const;

    // The text of a string resource of the module; false leaves the string empty.
    bool LoadString(UINT id, HINSTANCE module = nullptr);

    // The window's text.
    void GetWindowText(HWND wnd);

    // Direct writing: GetBuffer gives room for at least `minLength` characters and a terminator;
    // ReleaseBuffer takes the text up to `newLength` (or to the first NUL when it is -1).
    wchar_t* GetBuffer(int minLength);
    void ReleaseBuffer(int newLength = -1);

    // The text in the ANSI code page.
    std::string ToAnsi() const;

private:
    std::wstring m_str;
};

CString operator+(const CString& a, const CString& b);
CString operator+(const CString& a, const wchar_t* b);
CString operator+(const wchar_t* a, const CString& b);
CString operator+(const CString& a, wchar_t b);
CString operator+(wchar_t a, const CString& b);

bool operator==(const CString& a, const CString& b);
bool operator==(const CString& a, const wchar_t* b);
bool operator==(const wchar_t* a, const CString& b);
bool operator!=(const CString& a, const CString& b);
bool operator!=(const CString& a, const wchar_t* b);
bool operator!=(const wchar_t* a, const CString& b);
bool operator<(const CString& a, const CString& b);
bool operator>(const CString& a, const CString& b);
bool operator<=(const CString& a, const CString& b);
bool operator>=(const CString& a, const CString& b);

} // namespace Win32xx
