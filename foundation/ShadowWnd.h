#pragma once

// CShadowWnd: a transparent layered pop-up that follows its owner (a skinned dialog) and shows a soft
// drop shadow around it, computed from the owner's shape or drawn from a nine-grid image. The owner is
// subclassed so that the shadow moves, sizes, shows and hides with it and is destroyed with it. UI thread
// only.

#include "foundation/ShadowBitmap.h"

#include <windows.h>

#include <gdiplus.h>

#include <cstdint>
#include <map>
#include <memory>

namespace Utils {

class CShadowWnd {
public:
    enum Status : BYTE { kEnabled = 1, kVisible = 2, kOwnerVisible = 4 };

    // With `wholeWindow` the shadow follows the owner's window rectangle; otherwise a rectangle at the
    // window's top-left corner with the client area's size.
    explicit CShadowWnd(BOOL wholeWindow);
    // Destroys the shadow window and lets the owner's messages bypass this object.
    ~CShadowWnd();

    CShadowWnd(const CShadowWnd&) = delete;
    CShadowWnd& operator=(const CShadowWnd&) = delete;

    // Once per process: finds UpdateLayeredWindow and registers the "ShadowWnd" class. False when the
    // system has no layered windows; no shadow is ever created then.
    static bool Initialize(HINSTANCE instance);
    // Owner window -> shadow, for every shadow whose owner exists.
    static std::map<HWND, CShadowWnd*>& GetShadowMap();

    // Draws the shadow from `image` (nine-grid) around the owner grown by `margins`.
    void SetImage(const std::shared_ptr<Gdiplus::Bitmap>& image, const RECT& margins);
    void Create(HWND owner);
    // Offsets within -20..20, else false and the old ones stay.
    bool SetPosition(int x, int y);
    bool SetSize(int size);
    bool SetSharpness(int sharpness);
    bool SetDarkness(int darkness);
    void SetColor(COLORREF color);
    void Show(HWND owner, bool show);
    // Redraws the shadow for the owner's current place and shape; nothing while the owner is hidden.
    void Update(HWND owner);
    // The shadow pixels for `owner` with `base` as its rectangle, into a zeroed bottom-up 32-bit DIB of
    // (base width + 2 x size) x (base height + 2 x size).
    void MakeShadow(uint32_t* bits, HWND owner, const RECT& base) const;

    HWND GetShadowWindow() const { return m_wnd; }
    BYTE GetStatus() const { return m_status; }

private:
    static LRESULT CALLBACK ParentProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK ShadowProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam);

    RECT BaseRect(HWND owner) const;
    void UpdateFromImage(const RECT& base);
    void UpdateComputed(HWND owner, const RECT& base);
    // Called on the owner's messages before they go on to its previous procedure.
    void OnOwnerMessage(HWND owner, UINT message, WPARAM wParam, LPARAM lParam);
    // The shadow window is gone: forget it and the owner's registry entry.
    void Forget();

    BYTE m_status;
    BYTE m_darkness;
    BYTE m_sharpness;
    signed char m_size;
    HWND m_wnd;
    WNDPROC m_prevOwnerProc;
    signed char m_xOffset;
    signed char m_yOffset;
    WORD m_lastWidth;
    WORD m_lastHeight;
    bool m_updatePending;
    COLORREF m_color;
    std::shared_ptr<Gdiplus::Bitmap> m_image;
    RECT m_imageMargins;
    BOOL m_wholeWindow;
    HWND m_owner;
};

} // namespace Utils
