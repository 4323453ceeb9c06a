#pragma once

// Owners of GDI objects. Each wrapper deletes the object it created or was given when it is destroyed
// or given another one; Detach hands the object back without deleting it. Copying is not allowed, so
// one object has exactly one owner.

#include <windows.h>

namespace Win32xx {

class CGDIObject {
public:
    CGDIObject() = default;
    virtual ~CGDIObject();

    CGDIObject(const CGDIObject&) = delete;
    CGDIObject& operator=(const CGDIObject&) = delete;

    HGDIOBJ GetHandle() const { return m_handle; }
    operator HGDIOBJ() const { return m_handle; }

    // Takes ownership of `object`, deleting the one held before.
    void Attach(HGDIOBJ object);
    HGDIOBJ Detach();
    void DeleteObject();
    int GetObject(int size, void* buffer) const;

protected:
    HGDIOBJ m_handle = nullptr;
};

// The header of a top-down 32-bit RGB bitmap of the given size, for DIB sections and GetDIBits.
BITMAPINFO TopDownBitmapInfo32(int width, int height);

class CBitmap : public CGDIObject {
public:
    CBitmap() = default;
    explicit CBitmap(HBITMAP bitmap) { Attach(bitmap); }

    operator HBITMAP() const { return static_cast<HBITMAP>(m_handle); }
    HBITMAP GetHandle() const { return static_cast<HBITMAP>(m_handle); }

    HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
    // A top-down 32-bit DIB section; `bits` (may be null) receives the pixel pointer.
    HBITMAP CreateDIBSection32(HDC dc, int width, int height, void** bits);
    HBITMAP LoadBitmap(UINT id, HINSTANCE module = nullptr);
    BITMAP GetBitmapData() const;
    SIZE GetSize() const;
};

class CBrush : public CGDIObject {
public:
    CBrush() = default;
    explicit CBrush(COLORREF color) { CreateSolidBrush(color); }

    operator HBRUSH() const { return static_cast<HBRUSH>(m_handle); }
    HBRUSH GetHandle() const { return static_cast<HBRUSH>(m_handle); }

    HBRUSH CreateSolidBrush(COLORREF color);
    HBRUSH CreatePatternBrush(HBITMAP bitmap);
};

class CPen : public CGDIObject {
public:
    CPen() = default;
    CPen(int style, int width, COLORREF color) { CreatePen(style, width, color); }

    operator HPEN() const { return static_cast<HPEN>(m_handle); }
    HPEN GetHandle() const { return static_cast<HPEN>(m_handle); }

    HPEN CreatePen(int style, int width, COLORREF color);
};

class CFont : public CGDIObject {
public:
    CFont() = default;
    explicit CFont(const LOGFONTW& logFont) { CreateFontIndirect(logFont); }

    operator HFONT() const { return static_cast<HFONT>(m_handle); }
    HFONT GetHandle() const { return static_cast<HFONT>(m_handle); }

    HFONT CreateFontIndirect(const LOGFONTW& logFont);
    // The font's description as the font mapper completed it.
    LOGFONTW GetLogFont() const;
};

class CRgn : public CGDIObject {
public:
    CRgn() = default;

    operator HRGN() const { return static_cast<HRGN>(m_handle); }
    HRGN GetHandle() const { return static_cast<HRGN>(m_handle); }

    HRGN CreateRectRgn(int left, int top, int right, int bottom);
    HRGN CreateRectRgnIndirect(const RECT& rect);
    HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int width, int height);
    HRGN CreateEllipticRgn(int left, int top, int right, int bottom);
    int CombineRgn(HRGN first, HRGN second, int mode);
    BOOL PtInRegion(int x, int y) const;
    int GetRgnBox(RECT* rect) const;
};

} // namespace Win32xx
