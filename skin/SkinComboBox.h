#pragma once

// CSkinCombobox: the skin object of combo boxes. It paints the text-frame style's frame colours (or its
// nine-grid frame), an optional two-state icon at the left and a flat drop button with a small arrow.
// An editable combo box keeps a fixed height, its edit box inside the frame next to the icon and the
// drop button at the frame's right edge; a drop-down list draws its current text itself; simple combo
// boxes keep the system's painting. Only the drop button opens the list.

#include "skin/IconStrip.h"
#include "skin/SkinStyles.h"
#include "skin/SubClassWnd.h"

#include <windows.h>

#include <gdiplus.h>

#include <memory>

namespace SkinLib {

class CSkinCombobox : public CSkinCtrl, public CIconStrip {
public:
    CSkinCombobox();

    Win32xx::CString GetClassName() override { return L"CSkinCombobox"; }
    int OnMouseMove(UINT flags, POINT* point) override;
    int OnMouseHover(UINT flags, POINT* point) override;
    int OnMouseLeave() override;
    int OnPaint() override;
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    virtual BOOL OnTimer(UINT_PTR id);

    // Copies the combo box's style into `style`; TRUE.
    BOOL GetTextFrameStyle(TextFrameStyle& style) const;

    int m_fixedHeight;
    int m_layoutDone;
    int m_useFrameMargins;
    int m_hover;
    int m_tracking;
    std::shared_ptr<TextFrameStyle> m_frameStyle;
    HWND m_editWnd;
    int m_buttonHot;
    int m_focused;
    int m_buttonPressed;
    int m_itemButtonGap;
    RECT m_itemRect;
    RECT m_buttonRect;
    RECT m_iconRect;
    Win32xx::CString m_text;

private:
    DWORD ComboType() const;
    bool IsEditable() const;
    bool UsesFrameImage() const;
    void FirstLayout();
    // Places icon, edit box and drop button; true when the edit box moved.
    bool Relayout();
    void DrawArrow(Gdiplus::Graphics& graphics, const RECT& button, COLORREF color) const;
};

} // namespace SkinLib
