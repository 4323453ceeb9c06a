#pragma once

// CSkinButton: the skin object of push buttons, check boxes and radio buttons. The standard button keeps
// focus, keyboard, check state and WM_COMMAND; the skin object paints it: from an image strip (one frame
// per state, optionally with the text over it), as the skin's check-box or radio image followed by the
// text, or as a drawn push button (gradient face, optional round corners, border, icon and text). Links
// have no frame, a hand cursor and link colours. Each button owns its ButtonStyle, which UI code reaches
// through a CButtonStyleSetting. CSkinGpBox covers group boxes, which the system paints.

#include "skin/SkinStyles.h"
#include "skin/SubClassWnd.h"

#include <windows.h>

#include <gdiplus.h>

#include <memory>

namespace SkinLib {

enum ButtonKind { kPushButton = 0, kRadioButton = 1, kCheckBox = 2 };

// How a button is painted.
enum ButtonDrawMode {
    kDrawShape = 0, // gradient-filled shape
    kDrawTexture = 1, // shape filled with the image as a texture
    kDrawImageStrip = 2, // the state's frame of the image strip
    kDrawClippedStrip = 3, // the state's frame of the image strip clipped to the shape
};

enum IconPosition { kIconLeft = 0, kIconTop = 1, kIconRight = 2, kIconBottom = 3 };

enum TextAlign { kAlignCenter = 0, kAlignLeft = 1, kAlignRight = 2 };

class ButtonStyle {
public:
    // Colours from the theme manager's default; check boxes and radio buttons take the skin's strips.
    explicit ButtonStyle(int kind);
    virtual ~ButtonStyle() = default;

    // A four-state image strip from the file: the image's width in the low and height in the high word,
    // or 0 (the image unchanged, the mode already switched) when the file cannot be loaded.
    DWORD SetImageFile(const wchar_t* path);
    // Draw mode is taken modulo 4.
    void SetImage(int stateCount, int drawMode, std::shared_ptr<Gdiplus::Bitmap> image);

    std::shared_ptr<DefButtonSyle> m_colors;
    std::shared_ptr<Gdiplus::Bitmap> m_image;
    std::shared_ptr<Gdiplus::Bitmap> m_icon;
    int m_iconGap;
    int m_stateCount;
    int m_iconStateCount;
    int m_multiLine;
    COLORREF m_textColor;
    COLORREF m_hoverTextColor;
    COLORREF m_pressedTextColor;
    COLORREF m_disabledTextColor;
    int m_kind;
    int m_iconPosition;
    int m_drawMode;
    int m_borderSides;
    int m_textAlign;
    LOGFONTW m_font;
    int m_focusRect;
    int m_ellipsis;
};

class CSkinButton : public CSkinCtrl {
public:
    explicit CSkinButton(int kind);
    ~CSkinButton() override;

    Win32xx::CString GetClassName() override { return L"CSkinButton"; }
    int OnMouseMove(UINT flags, POINT* point) override;
    int OnMouseHover(UINT flags, POINT* point) override;
    int OnMouseLeave() override;
    int OnPaint() override;
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    virtual void OnLButtonDown(POINT point);
    virtual void OnLButtonUp(POINT point);
    // Paints the button into `dc` at (0, 0) through a buffer; FALSE without a style.
    virtual BOOL DrawButton(Win32xx::CDC* dc);
    virtual BOOL PrintButton(Win32xx::CDC* dc);

    ButtonStyle* GetStyle() const { return m_style; }

    ButtonStyle* m_style;
    int m_tracking;
    int m_hover;
    int m_pressed;
    int m_pushLike;
    int m_link;
    int m_visited;
    int m_underline;
    int m_inset;
    int m_textOverImage;
    int m_pressOffset;

protected:
    // Group boxes have no style.
    CSkinButton(int kind, bool withStyle);

private:
    // The window takes the size of one frame of its image strip, its top-left corner kept.
    void AutoSize();
    bool IsChecked() const;
    bool IsDisabled() const;
    // Index of the image strip's frame for the current state.
    int StateFrame() const;
    void DrawStateFrame(Gdiplus::Graphics& graphics, const Gdiplus::RectF& target);
    void DrawCheckOrRadio(HDC dc, Gdiplus::Graphics& graphics, const RECT& client);
    void DrawPushFrame(Gdiplus::Graphics& graphics, const RECT& client);
    void DrawContent(HDC dc, Gdiplus::Graphics& graphics, const RECT& client);
    // Draws the style's icon where its position and the text's size put it; returns the text's rectangle.
    Gdiplus::RectF DrawIcon(Gdiplus::Graphics& graphics, Gdiplus::Font& font, const wchar_t* text, const RECT& client);
    COLORREF ContentTextColor() const;
};

class CSkinGpBox : public CSkinButton {
public:
    CSkinGpBox() : CSkinButton(kPushButton, false) { }
};

} // namespace SkinLib
