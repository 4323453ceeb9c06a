/*
 * Creates, replaces and deletes GDI objects behind their owning wrappers. The creating methods
 * hand the new handle to Attach, which deletes the previous object before storing it, and then
 * return what is now held. A failed creation therefore returns null and leaves the wrapper empty,
 * with the old object gone. The queries work on the held handle, and those that meet an empty
 * wrapper return zero, FALSE or ERROR.
 */
#include "framework/GdiObject.h"

namespace Win32xx {

CGDIObject::~CGDIObject()
{
    DeleteObject();
}

void CGDIObject::Attach(HGDIOBJ object)
{
    // Without this test, attaching the handle already held would delete it and then keep the dead
    // handle.
    if (object == m_handle)
        return;
    DeleteObject();
    m_handle = object;
}

HGDIOBJ CGDIObject::Detach()
{
    HGDIOBJ object = m_handle;
    // Once the wrapper is empty its destructor deletes nothing; the caller must now delete the
    // object.
    m_handle = nullptr;
    return object;
}

void CGDIObject::DeleteObject()
{
    if (m_handle != nullptr) {
        ::DeleteObject(m_handle);
        // Cleared so that a later call or the destructor does not delete the same handle again.
        m_handle = nullptr;
    }
}

int CGDIObject::GetObject(int size, void* buffer) const
{
    if (m_handle == nullptr)
        return 0;
    return ::GetObjectW(m_handle, size, buffer);
}

HBITMAP CBitmap::CreateCompatibleBitmap(HDC dc, int width, int height)
{
    Attach(::CreateCompatibleBitmap(dc, width, height));
    return GetHandle();
}

BITMAPINFO TopDownBitmapInfo32(int width, int height)
{
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A negative height puts the top row first in memory: 100 by 50 is stored as 100 and -50. At
    // 32 bits a row needs no padding, so here it takes 400 bytes.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

HBITMAP CBitmap::CreateDIBSection32(HDC dc, int width, int height, void** bits)
{
    const BITMAPINFO info = TopDownBitmapInfo32(width, height);
    void* pixels = nullptr;
    Attach(::CreateDIBSection(dc, &info, DIB_RGB_COLORS, &pixels, nullptr, 0));
    // The pixels belong to the bitmap, so the pointer is valid only until the bitmap is deleted.
    // On failure the caller gets null.
    if (bits != nullptr)
        *bits = m_handle != nullptr ? pixels : nullptr;
    return GetHandle();
}

HBITMAP CBitmap::LoadBitmap(UINT id, HINSTANCE module)
{
    // A null module stands for the executable of the process.
    if (module == nullptr)
        module = GetModuleHandleW(nullptr);
    Attach(::LoadImageW(module, MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
    return GetHandle();
}

BITMAP CBitmap::GetBitmapData() const
{
    // Zeroed first, so an empty wrapper or a failed query yields a bitmap of size 0 by 0.
    BITMAP data = {};
    GetObject(sizeof(data), &data);
    return data;
}

SIZE CBitmap::GetSize() const
{
    const BITMAP data = GetBitmapData();
    return SIZE{data.bmWidth, data.bmHeight};
}

HBRUSH CBrush::CreateSolidBrush(COLORREF color)
{
    Attach(::CreateSolidBrush(color));
    return GetHandle();
}

HBRUSH CBrush::CreatePatternBrush(HBITMAP bitmap)
{
    Attach(::CreatePatternBrush(bitmap));
    return GetHandle();
}

HPEN CPen::CreatePen(int style, int width, COLORREF color)
{
    Attach(::CreatePen(style, width, color));
    return GetHandle();
}

HFONT CFont::CreateFontIndirect(const LOGFONTW& logFont)
{
    Attach(::CreateFontIndirectW(&logFont));
    return GetHandle();
}

LOGFONTW CFont::GetLogFont() const
{
    LOGFONTW logFont = {};
    GetObject(sizeof(logFont), &logFont);
    return logFont;
}

HRGN CRgn::CreateRectRgn(int left, int top, int right, int bottom)
{
    Attach(::CreateRectRgn(left, top, right, bottom));
    return GetHandle();
}

HRGN CRgn::CreateRectRgnIndirect(const RECT& rect)
{
    Attach(::CreateRectRgnIndirect(&rect));
    return GetHandle();
}

HRGN CRgn::CreateRoundRectRgn(int left, int top, int right, int bottom, int width, int height)
{
    Attach(::CreateRoundRectRgn(left, top, right, bottom, width, height));
    return GetHandle();
}

HRGN CRgn::CreateEllipticRgn(int left, int top, int right, int bottom)
{
    Attach(::CreateEllipticRgn(left, top, right, bottom));
    return GetHandle();
}

int CRgn::CombineRgn(HRGN first, HRGN second, int mode)
{
    // GDI needs an existing region to write the result into, so an empty wrapper first gets an
    // empty rectangle. The destination may also be one of the sources.
    if (m_handle == nullptr)
        CreateRectRgn(0, 0, 0, 0);
    return ::CombineRgn(GetHandle(), first, second, mode);
}

BOOL CRgn::PtInRegion(int x, int y) const
{
    return m_handle != nullptr && ::PtInRegion(GetHandle(), x, y);
}

int CRgn::GetRgnBox(RECT* rect) const
{
    // ERROR is also what GDI returns on failure; the rectangle is then left unwritten.
    if (m_handle == nullptr)
        return ERROR;
    return ::GetRgnBox(GetHandle(), rect);
}

} // namespace Win32xx
