#pragma once

// Device-context wrappers. A CDC selects objects through SelectObject and puts the objects that were
// selected before back when it is destroyed, so that a wrapped object (a font, a brush) can be deleted
// afterwards; a DC that the wrapper made itself is deleted, one it borrowed from a window is released,
// and one it was handed (CDC(HDC), Attach) is left to its owner.

#include <windows.h>

namespace Win32xx {

class CDC {
public:
    CDC() = default;
    // Wraps a DC owned elsewhere.
    explicit CDC(HDC dc) : m_dc(dc) { }
    virtual ~CDC();

    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    HDC GetHDC() const { return m_dc; }
    operator HDC() const { return m_dc; }

    // Wraps a DC owned elsewhere, releasing whatever the wrapper held before.
    void Attach(HDC dc);
    // Restores the selections and hands the DC back; the wrapper no longer releases it.
    HDC Detach();
    // A memory DC compatible with `reference` (the screen when null), owned by the wrapper.
    BOOL CreateCompatibleDC(HDC reference);
    // Restores the selections and releases the DC as the wrapper got it.
    void Destroy();

    // Selects `object` and returns the one it replaced. The first replaced object of each kind is put
    // back by RestoreObjects and by the destructor.
    HGDIOBJ SelectObject(HGDIOBJ object);
    void RestoreObjects();
    int SelectClipRgn(HRGN region);
    int IntersectClipRect(int left, int top, int right, int bottom);
    int ExcludeClipRect(int left, int top, int right, int bottom);
    int SaveDC();
    BOOL RestoreDC(int saved);

    BOOL SetWindowOrgEx(int x, int y, POINT* previous = nullptr);
    POINT GetWindowOrgEx() const;
    BOOL SetViewportOrgEx(int x, int y, POINT* previous = nullptr);
    int SetBkMode(int mode);
    COLORREF SetBkColor(COLORREF color);
    COLORREF SetTextColor(COLORREF color);
    int GetDeviceCaps(int index) const;

    BOOL BitBlt(int x, int y, int width, int height, HDC source, int sourceX, int sourceY, DWORD rop) const;
    BOOL StretchBlt(int x, int y, int width, int height, HDC source, int sourceX, int sourceY, int sourceWidth,
                    int sourceHeight, DWORD rop) const;
    BOOL AlphaBlend(int x, int y, int width, int height, HDC source, int sourceX, int sourceY, int sourceWidth,
                    int sourceHeight, const BLENDFUNCTION& blend) const;

    int FillRect(const RECT& rect, HBRUSH brush) const;
    // Fills with a solid colour without leaving a brush behind.
    void FillSolidRect(const RECT& rect, COLORREF color) const;
    int FrameRect(const RECT& rect, HBRUSH brush) const;
    BOOL Rectangle(int left, int top, int right, int bottom) const;
    BOOL Ellipse(int left, int top, int right, int bottom) const;
    BOOL RoundRect(int left, int top, int right, int bottom, int width, int height) const;
    BOOL MoveTo(int x, int y) const;
    BOOL LineTo(int x, int y) const;
    COLORREF GetPixel(int x, int y) const;
    COLORREF SetPixel(int x, int y, COLORREF color) const;

    int DrawText(const wchar_t* text, int length, RECT* rect, UINT format) const;
    BOOL TextOut(int x, int y, const wchar_t* text, int length) const;
    SIZE GetTextExtentPoint32(const wchar_t* text, int length) const;

protected:
    enum class Release { None, Delete, ReleaseDC };

    // Takes `dc`, to be released the given way.
    void Take(HDC dc, Release release, HWND wnd);

    HDC m_dc = nullptr;

private:
    void ReleaseHeld();

    Release m_release = Release::None;
    HWND m_wnd = nullptr;
    HGDIOBJ m_oldBitmap = nullptr;
    HGDIOBJ m_oldBrush = nullptr;
    HGDIOBJ m_oldPen = nullptr;
    HGDIOBJ m_oldFont = nullptr;
};

// The client area's DC of a window (GetDC / ReleaseDC); the screen's for a null window.
class CClientDC : public CDC {
public:
    explicit CClientDC(HWND wnd);
};

// The whole window's DC (GetWindowDC / ReleaseDC).
class CWindowDC : public CDC {
public:
    explicit CWindowDC(HWND wnd);
};

// BeginPaint / EndPaint for WM_PAINT.
class CPaintDC : public CDC {
public:
    explicit CPaintDC(HWND wnd);
    ~CPaintDC() override;

    const PAINTSTRUCT& GetPaintStruct() const { return m_paint; }

private:
    HWND m_paintWnd;
    PAINTSTRUCT m_paint = {};
};

} // namespace Win32xx
