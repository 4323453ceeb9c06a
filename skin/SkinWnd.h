#pragma once

// CSkinWnd: the skin object of every dialog created on the UI thread. It takes over the non-client area:
// its own borders and caption height, a caption painted as a gradient or a picture with the logo or the
// window icon, the title, caption buttons drawn from the skin's images, borders with round corners, and
// hit tests so that the window still drags, resizes and maximises. It paints the client background
// (colour, vertical gradient, picture, or a panel's callback), gives the window a round-rect region and
// a drop shadow. Dialog code sets its public fields through a CWndStyleSetting during WM_INITDIALOG; the
// frame's own set-up runs right after the dialog procedure has handled that message.

#include "foundation/MemDC.h"
#include "foundation/ShadowWnd.h"
#include "skin/SharedIcon.h"
#include "skin/SubClassWnd.h"

#include <windows.h>

#include <gdiplus.h>

#include <memory>
#include <vector>

namespace SkinLib {

class CSkinWnd;

// One caption button; its image is a strip of four frames (normal, hover, pressed, disabled).
class CNcSysButton {
public:
    enum Kind { kClose = 1, kMaxRestore = 2, kMinimize = 4, kMenu = 8, kSkin = 16 };

    CNcSysButton(CSkinWnd* owner, int kind) : m_owner(owner), m_rect(), m_state(0), m_kind(kind) { }
    virtual ~CNcSysButton() = default;

    // The image of the button's kind (the restore image while the window is maximised).
    std::shared_ptr<Gdiplus::Bitmap> GetImage();
    // Draws the frame of the current state into the button's rectangle.
    void Draw(Gdiplus::Graphics& graphics);

    CSkinWnd* m_owner;
    std::shared_ptr<Gdiplus::Bitmap> m_image;
    RECT m_rect;
    int m_state;
    int m_kind;
};

using SkinBackgroundCallback = BOOL (*)(HWND wnd, Win32xx::CDC* dc, RECT* client);

class CSkinWnd : public CSubClassWnd {
public:
    // Indexes of m_images.
    enum ImageIndex { kLogo, kTitleIcon, kMaximize, kMinimize, kClose, kRestore, kMenu, kSkin, kImageSlots };

    // Reads the frame's settings from the skin configuration.
    CSkinWnd();
    ~CSkinWnd() override;

    Win32xx::CString GetClassName() override { return L"CSkinDialog"; }
    int OnEraseBkgnd(Win32xx::CDC* dc) override;
    int OnSize(UINT type, int cx, int cy) override;
    void OnSubclassed(HWND wnd) override;
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    virtual void OnGetMinMaxInfo(MINMAXINFO* info);
    virtual LRESULT OnNcCalcSize(BOOL calcValid, RECT* rect);
    virtual BOOL OnNcPaint();
    virtual LRESULT OnNcHitTest(POINT* point);
    virtual void OnNcMouseMove(UINT hitCode, LPARAM lParam);
    virtual BOOL OnNcMouseLeave();
    virtual BOOL OnNcLButtonDown(UINT hitCode, LPARAM lParam);
    virtual void OnNcLButtonUp(UINT hitCode, LPARAM lParam);
    virtual BOOL OnNcRButtonUp(UINT hitCode, LPARAM lParam);
    virtual BOOL OnTimer(UINT_PTR id);
    virtual BOOL OnSizing(UINT edge, RECT* rect);

    // The window takes the back image's size and is painted from it; an unreadable file leaves no image.
    void SetBackImage(const wchar_t* path);
    void SetClientImage(const wchar_t* path);
    // FALSE (and no change) when the file cannot be loaded.
    BOOL SetLogoImage(const wchar_t* path);
    BOOL SetTitleIcon(const wchar_t* path);
    std::shared_ptr<Gdiplus::Bitmap> GetSkinImage(int index) const { return m_images[index]; }

    const std::vector<std::shared_ptr<CNcSysButton>>& GetSysButtons() const { return m_sysButtons; }
    std::shared_ptr<Utils::CShadowWnd> GetShadow() const { return m_shadow; }
    const RECT& GetCaptionRect() const { return m_captionRect; }
    // Draws the whole frame (caption, borders, logo, caption buttons, title) into `target`, in window
    // coordinates; the non-client paint does this through a buffer clipped to the frame.
    void PaintFrame(Win32xx::CDC* target);

    int m_captionHeight;
    int m_titleCentered;
    int m_captionExtra;
    int m_borderWidth;
    int m_cornerRadius;
    int m_captionBorderWidth;
    int m_drawBorder;
    int m_drawCaptionBorder;
    int m_drawTitle;
    int m_bottomExtra;
    int m_borderPadding;
    DWORD m_captionColorStart;
    DWORD m_captionColorEnd;
    DWORD m_captionBorderColor;
    DWORD m_clientColorStart;
    DWORD m_clientColorEnd;
    int m_pictureBack;
    int m_sizeToBackImage;
    int m_clientPicture;
    int m_drawShadow;
    DWORD m_borderColor;
    std::shared_ptr<Gdiplus::Bitmap> m_backImage;
    std::shared_ptr<Gdiplus::Bitmap> m_clientImage;
    std::shared_ptr<Gdiplus::Bitmap> m_images[kImageSlots];
    int m_shadowSize;
    int m_shadowSharpness;
    int m_shadowDarkness;
    int m_shadowOffsetX;
    int m_shadowOffsetY;
    COLORREF m_shadowColor;
    int m_useShadowImage;
    int m_showLogo;
    SkinBackgroundCallback m_backgroundCallback;
    DWORD m_style;
    DWORD m_exStyle;
    int m_showSkinButton;
    int m_showMenuButton;
    int m_clickExpired;
    int m_dragAnywhere;
    int m_systemMenu;
    LOGFONTW m_captionFont;
    Gdiplus::RectF m_titleRect;
    int m_logoWidth;
    int m_logoHeight;
    int m_logoX;
    int m_logoY;
    int m_mouseDown;
    int m_active;
    int m_minTrackWidth;
    int m_minTrackHeight;
    int m_maxWidth;
    int m_maxHeight;

protected:
    // The window procedure's parts: each answers `result` and returns true for a message it handled,
    // false for one the subclassed procedure handles next. Creation, limits and the title follow the
    // system's handling of the message.
    bool FollowSystemHandling(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    // The frame's size, hit areas and painting.
    bool HandleFrameDrawing(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    // The mouse over the frame, the choice of the caption's system menu and timers.
    bool HandleFrameInput(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    // Buttons, size, region and shadow, once the dialog has been initialised.
    void SetupFrame();
    void CreateSysButtons();
    void LayoutCaption();
    void UpdateWindowRegion();
    // Left, right and bottom border thickness of the frame.
    int SideBorder() const;
    // The band of the caption buttons in window coordinates (empty without buttons).
    RECT ButtonBand() const;
    CNcSysButton* ButtonAt(POINT point) const;
    // Hover (1) or pressed (2, while the mouse is down) for the button under `point`, 0 for the others;
    // true when a state changed.
    bool UpdateButtonStates(POINT point);
    void ClickButton(CNcSysButton* button, POINT point);
    void RepaintButtons();
    // The caption band's background (gradient or picture) over `band` of a window-sized DC.
    void PaintCaptionBackground(HDC dc, const RECT& window);
    void PaintTitle(Gdiplus::Graphics& graphics);
    POINT CursorInWindow() const;

    SharedIcon m_icon;
    HRGN m_windowRegion;
    std::vector<std::shared_ptr<CNcSysButton>> m_sysButtons;
    std::shared_ptr<Utils::CShadowWnd> m_shadow;
    int m_scrollBarWidth;
    RECT m_resizeZones[8];
    RECT m_logoRect;
    RECT m_captionRect;
    int m_ncTracking;
    std::shared_ptr<Utils::MemDC> m_pictureCache;
};

} // namespace SkinLib
