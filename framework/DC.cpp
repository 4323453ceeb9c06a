/*
 * Wraps GDI calls around one device context and undoes what was done to it. Take records the
 * handle together with the way to give it back, and ReleaseHeld acts on that record after
 * RestoreObjects has put the first replaced bitmap, brush, pen and font back. The derived classes
 * differ in how they obtain the DC; the paint DC also ends itself, because EndPaint needs its own
 * structure. Drawing methods pass straight through to GDI.
 */
#include "framework/DC.h"

#include <initializer_list>

namespace Win32xx {

CDC::~CDC()
{
    ReleaseHeld();
}

void CDC::Attach(HDC dc)
{
    Take(dc, Release::None, nullptr);
}

HDC CDC::Detach()
{
    // Must run while m_dc is still set, since RestoreObjects does nothing without a DC.
    RestoreObjects();
    HDC dc = m_dc;
    m_dc = nullptr;
    m_release = Release::None;
    m_wnd = nullptr;
    return dc;
}

BOOL CDC::CreateCompatibleDC(HDC reference)
{
    // The new DC is made before Take releases the old one, so `reference` may be the DC that this
    // wrapper holds.
    HDC dc = ::CreateCompatibleDC(reference);
    Take(dc, Release::Delete, nullptr);
    return dc != nullptr;
}

void CDC::Destroy()
{
    ReleaseHeld();
}

void CDC::Take(HDC dc, Release release, HWND wnd)
{
    ReleaseHeld();
    m_dc = dc;
    // A failed creation or GetDC leaves nothing to release, whatever way was asked for.
    m_release = dc != nullptr ? release : Release::None;
    m_wnd = wnd;
}

void CDC::ReleaseHeld()
{
    if (m_dc == nullptr)
        return;
    // Selected objects go back first: a GDI object should not be deleted while it is selected, and
    // after the release the DC can no longer be used for it.
    RestoreObjects();
    if (m_release == Release::Delete)
        ::DeleteDC(m_dc);
    else if (m_release == Release::ReleaseDC)
        ::ReleaseDC(m_wnd, m_dc);
    m_dc = nullptr;
    m_release = Release::None;
    m_wnd = nullptr;
}

// Returns null when nothing was selected, and then records nothing to restore.
HGDIOBJ CDC::SelectObject(HGDIOBJ object)
{
    if (m_dc == nullptr || object == nullptr)
        return nullptr;
    HGDIOBJ previous = ::SelectObject(m_dc, object);
    if (previous == nullptr || previous == HGDI_ERROR)
        return nullptr;
    HGDIOBJ* original = nullptr;
    // The kind of object decides which slot remembers the original. Other kinds, such as regions,
    // are selected but not restored.
    switch (::GetObjectType(object)) {
    case OBJ_BITMAP:
        original = &m_oldBitmap;
        break;
    case OBJ_BRUSH:
        original = &m_oldBrush;
        break;
    case OBJ_PEN:
    case OBJ_EXTPEN:
        original = &m_oldPen;
        break;
    case OBJ_FONT:
        original = &m_oldFont;
        break;
    default:
        break;
    }
    // Only the first replacement counts. Selecting pen A and then pen B over stock pen S stores S;
    // the second call returns A but leaves the slot alone.
    if (original != nullptr && *original == nullptr)
        *original = previous;
    return previous;
}

void CDC::RestoreObjects()
{
    if (m_dc == nullptr)
        return;
    // Slots are emptied as they are restored, so a second call does nothing and later selections
    // are recorded afresh.
    for (HGDIOBJ* original : {&m_oldBitmap, &m_oldBrush, &m_oldPen, &m_oldFont}) {
        if (*original != nullptr) {
            ::SelectObject(m_dc, *original);
            *original = nullptr;
        }
    }
}

int CDC::SelectClipRgn(HRGN region)
{
    return ::SelectClipRgn(m_dc, region);
}

int CDC::IntersectClipRect(int left, int top, int right, int bottom)
{
    return ::IntersectClipRect(m_dc, left, top, right, bottom);
}

int CDC::ExcludeClipRect(int left, int top, int right, int bottom)
{
    return ::ExcludeClipRect(m_dc, left, top, right, bottom);
}

int CDC::SaveDC()
{
    return ::SaveDC(m_dc);
}

// A negative value counts back from the latest save, so -1 undoes the last SaveDC.
BOOL CDC::RestoreDC(int saved)
{
    return ::RestoreDC(m_dc, saved);
}

BOOL CDC::SetWindowOrgEx(int x, int y, POINT* previous)
{
    return ::SetWindowOrgEx(m_dc, x, y, previous);
}

POINT CDC::GetWindowOrgEx() const
{
    // Stays (0, 0) if the call fails.
    POINT origin = {};
    ::GetWindowOrgEx(m_dc, &origin);
    return origin;
}

BOOL CDC::SetViewportOrgEx(int x, int y, POINT* previous)
{
    return ::SetViewportOrgEx(m_dc, x, y, previous);
}

int CDC::SetBkMode(int mode)
{
    return ::SetBkMode(m_dc, mode);
}

COLORREF CDC::SetBkColor(COLORREF color)
{
    return ::SetBkColor(m_dc, color);
}

COLORREF CDC::SetTextColor(COLORREF color)
{
    return ::SetTextColor(m_dc, color);
}

int CDC::GetDeviceCaps(int index) const
{
    return ::GetDeviceCaps(m_dc, index);
}

BOOL CDC::BitBlt(int x, int y, int width, int height, HDC source, int sourceX, int sourceY, DWORD rop) const
{
    return ::BitBlt(m_dc, x, y, width, height, source, sourceX, sourceY, rop);
}

BOOL CDC::StretchBlt(int x, int y, int width, int height, HDC source, int sourceX, int sourceY, int sourceWidth,
                     int sourceHeight, DWORD rop) const
{
    return ::StretchBlt(m_dc, x, y, width, height, source, sourceX, sourceY, sourceWidth, sourceHeight, rop);
}

BOOL CDC::AlphaBlend(int x, int y, int width, int height, HDC source, int sourceX, int sourceY, int sourceWidth,
                     int sourceHeight, const BLENDFUNCTION& blend) const
{
    return ::AlphaBlend(m_dc, x, y, width, height, source, sourceX, sourceY, sourceWidth, sourceHeight, blend);
}

int CDC::FillRect(const RECT& rect, HBRUSH brush) const
{
    return ::FillRect(m_dc, &rect, brush);
}

// The text colour and the current brush are untouched, and the background colour is put back at
// the end.
void CDC::FillSolidRect(const RECT& rect, COLORREF color) const
{
    // ExtTextOut with an opaque rectangle paints the background colour without creating a brush.
    const COLORREF previous = ::SetBkColor(m_dc, color);
    ::ExtTextOutW(m_dc, 0, 0, ETO_OPAQUE, &rect, nullptr, 0, nullptr);
    ::SetBkColor(m_dc, previous);
}

int CDC::FrameRect(const RECT& rect, HBRUSH brush) const
{
    return ::FrameRect(m_dc, &rect, brush);
}

BOOL CDC::Rectangle(int left, int top, int right, int bottom) const
{
    return ::Rectangle(m_dc, left, top, right, bottom);
}

BOOL CDC::Ellipse(int left, int top, int right, int bottom) const
{
    return ::Ellipse(m_dc, left, top, right, bottom);
}

BOOL CDC::RoundRect(int left, int top, int right, int bottom, int width, int height) const
{
    return ::RoundRect(m_dc, left, top, right, bottom, width, height);
}

BOOL CDC::MoveTo(int x, int y) const
{
    return ::MoveToEx(m_dc, x, y, nullptr);
}

BOOL CDC::LineTo(int x, int y) const
{
    return ::LineTo(m_dc, x, y);
}

COLORREF CDC::GetPixel(int x, int y) const
{
    return ::GetPixel(m_dc, x, y);
}

COLORREF CDC::SetPixel(int x, int y, COLORREF color) const
{
    return ::SetPixel(m_dc, x, y, color);
}

// A length of -1 means NUL-terminated text. With DT_CALCRECT nothing is drawn and `rect` receives
// the size needed.
int CDC::DrawText(const wchar_t* text, int length, RECT* rect, UINT format) const
{
    return ::DrawTextW(m_dc, text, length, rect, format);
}

BOOL CDC::TextOut(int x, int y, const wchar_t* text, int length) const
{
    return ::TextOutW(m_dc, x, y, text, length);
}

SIZE CDC::GetTextExtentPoint32(const wchar_t* text, int length) const
{
    SIZE size = {};
    ::GetTextExtentPoint32W(m_dc, text, length, &size);
    return size;
}

CClientDC::CClientDC(HWND wnd)
{
    // The window is stored as well, because ReleaseDC needs it along with the DC.
    Take(::GetDC(wnd), Release::ReleaseDC, wnd);
}

CWindowDC::CWindowDC(HWND wnd)
{
    Take(::GetWindowDC(wnd), Release::ReleaseDC, wnd);
}

CPaintDC::CPaintDC(HWND wnd) : m_paintWnd(wnd)
{
    // Taken with Release::None, because a DC from BeginPaint is given back by EndPaint and not by
    // ReleaseDC.
    Take(::BeginPaint(wnd, &m_paint), Release::None, nullptr);
}

CPaintDC::~CPaintDC()
{
    // The selections must be undone before EndPaint ends the DC's use. The base destructor runs
    // afterwards and finds the slots already empty.
    RestoreObjects();
    ::EndPaint(m_paintWnd, &m_paint);
}

} // namespace Win32xx
