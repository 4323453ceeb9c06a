#pragma once

// CLayeredWnd: the base of the program's per-pixel-alpha top-level windows. A full redraw draws the
// content (Draw) into a back buffer the size of the client area (or of the whole window), starting fully
// transparent, and hands it to UpdateLayeredWindow; mode 1 only sets a constant alpha or a colour key and
// never draws. Mouse and timer messages go to the virtual handlers below; derived windows override Draw
// and the handlers they need and call this WndProc last.

#include "foundation/MemDC.h"
#include "framework/CString.h"
#include "framework/Wnd.h"

#include <windows.h>

#include <memory>
#include <vector>

namespace Utils {

class CLayeredWnd : public Win32xx::CWnd {
public:
    CLayeredWnd();
    ~CLayeredWnd() override;

    HWND Create(HWND parent = nullptr) override;
    // Removes WS_CAPTION and WS_THICKFRAME, so that the window is all client area.
    void OnInitialUpdate() override;
    // WS_EX_LAYERED, placed at the stored window rectangle.
    void PreCreate(CREATESTRUCT& cs) override;
    // "QmLayeredWnd": CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS, arrow cursor.
    void PreRegisterClass(WNDCLASS& wc) override;
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    virtual void SetAlpha(BYTE alpha);
    // Full redraw, hidden or not, so that the window shows its current content whenever it is shown again;
    // returns the system call's result (true for a hidden window, which hands its buffer over as it shows).
    // A window hidden after it was shown, or told to draw first when shown, has no buffer: it is drawn
    // when it shows.
    virtual BOOL Redraw();
    // Copies `area` of `source` into the back buffer at the same place and updates only that area of the
    // window (mode 0 only; a full redraw first when there is no back buffer yet).
    virtual BOOL RedrawRect(const RECT& area, HDC source);
    // The same for several areas with one update of the window, which under Wine costs about as much
    // whatever its area: only what lies within the areas is copied, the window takes the rectangle
    // around them all.
    virtual BOOL RedrawRects(const std::vector<RECT>& areas, HDC source);
    // Stores `rect` (screen coordinates), moves the window there and redraws when asked.
    virtual BOOL MoveTo(const RECT& rect, BOOL redraw);
    // Draws the content into the back buffer; the base fills the stored window rectangle white.
    virtual void Draw(Win32xx::CDC* dc);
    // Handlers: non-zero marks the message handled.
    virtual BOOL OnLButtonDown(UINT flags, int x, int y);
    virtual BOOL OnLButtonUp(UINT flags, POINT point);
    virtual BOOL OnRButtonUp(UINT flags, POINT point);
    virtual BOOL OnLButtonDblClk(UINT flags, int x, int y);
    // Starts hover and leave tracking (50 ms) when it is not running.
    virtual BOOL OnMouseMove(UINT flags, int x, int y);
    virtual BOOL OnMouseHover(UINT flags, int x, int y);
    virtual BOOL OnMouseLeave();
    // `flags` is the message's whole wParam: the wheel delta is its signed high word.
    virtual BOOL OnMouseWheel(UINT flags, int x, int y);
    virtual BOOL OnTimer(UINT_PTR id);

    // The buffer the last full redraw drew and handed to UpdateLayeredWindow; null before the first and
    // while the window is hidden after it was shown, unless it keeps its buffer. A held buffer keeps its pixels: the next full redraw
    // draws into a new one.
    std::shared_ptr<MemDC> GetBackBuffer() const { return m_backBuffer; }
    // Hidden and drawn only as it shows (its buffer given back, or none drawn yet): a redraw now would be
    // drawn again then, so it is left undone.
    bool WaitsForShow() const;
    const RECT& GetWndRect() const { return m_wndRect; }
    void SetWholeWindow(int wholeWindow) { m_wholeWindow = wholeWindow; }
    void SetMode(int mode) { m_mode = mode; }
    void SetColorKey(COLORREF colorKey, int useColorKey);
    // For a window that shows and hides often and looks the same each time it shows: it keeps its buffer
    // while hidden and hands it to the screen as it shows, without drawing it again. It holds one buffer
    // the size of its window (4 bytes a pixel, 8 MB for a 1920 x 1080 window) for as long as it lives.
    void KeepBufferWhileHidden() { m_keepBufferWhileHidden = true; }

protected:
    // The back buffer handed to the window at the window's place; with `dirty` (back-buffer coordinates)
    // only that rectangle of the window is blended anew and sent to the display, the rest keeps what the
    // window showed. A hidden window hands its buffer over once, as it is shown.
    BOOL UpdateFromBackBuffer(const RECT* dirty = nullptr);
    // A window made hidden is first drawn as it shows: whatever its parts draw before would be drawn again
    // then. Until it shows it has no buffer, and takes redraws as a hidden window that gave its buffer back.
    void DrawFirstWhenShown();

    RECT m_wndRect;
    BYTE m_alpha;
    LOGFONTW m_captionFont;
    int m_wholeWindow;
    Win32xx::CString m_className;
    COLORREF m_colorKey;
    int m_mode;
    int m_useColorKey;
    int m_tracking;
    std::shared_ptr<MemDC> m_backBuffer;
    BLENDFUNCTION m_blend;

private:
    BOOL ShowBackBuffer(const RECT* dirty);
    // A hidden window gives its screen-sized buffer back: tabs left open keep their windows hidden for
    // the rest of the day, and most of them are never shown again. One shown again is drawn anew.
    void ReleaseBackBuffer();
    void RemakeReleasedBuffer();

    // The back buffer changed while the window was hidden.
    bool m_screenBehind = false;
    // The buffer went as the window was hidden (or none was drawn yet); the next show draws a new one.
    bool m_bufferReleased = false;
    bool m_keepBufferWhileHidden = false;
};

} // namespace Utils
