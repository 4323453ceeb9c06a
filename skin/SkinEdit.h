#pragma once

// CSkinEdit: the skin object of edit controls. It reserves a frame in the non-client area and paints it
// (one colour by state, or the style's nine-grid image while hovered or focused, and an optional icon at
// the left), tracks hover and focus, and colours the text through the reflected WM_CTLCOLOREDIT. The
// edit box of a combo box paints no frame: it hands its focus and mouse notifications to the combo box.

#include "framework/GdiObject.h"
#include "skin/IconStrip.h"
#include "skin/SkinStyles.h"
#include "skin/SubClassWnd.h"

#include <windows.h>

#include <gdiplus.h>

#include <memory>

namespace SkinLib {

class CSkinEdit : public CSkinCtrl, public CIconStrip {
public:
    CSkinEdit();

    Win32xx::CString GetClassName() override { return L"CSkinEdit"; }
    int OnMouseMove(UINT flags, POINT* point) override;
    int OnMouseHover(UINT flags, POINT* point) override;
    int OnMouseLeave() override;
    void OnSubclassed(HWND wnd) override;
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    LRESULT OnReflectedMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    virtual BOOL OnNcCalcSize(BOOL calcValid, RECT* rect);
    virtual BOOL PaintFrame();
    virtual HBRUSH OnCtlColorEdit(HDC dc);

    std::shared_ptr<TextFrameStyle> m_frameStyle;
    int m_inCombo;
    int m_hover;
    int m_tracking;
    int m_useFrameMargins;
    int m_fitPending;
    int m_focused;
    int m_drawFrameRect;
    int m_multiLine;
    int m_hasVScroll;
    int m_hasHScroll;
    int m_lineHeight;

private:
    void FitToFrame();
    // Sends a mouse message to the combo box, the point moved into its client coordinates.
    void ForwardToCombo(UINT message, WPARAM wParam, const POINT* point);

    // Kept while Windows paints the control with them.
    Win32xx::CBrush m_backBrush;
    COLORREF m_backBrushColor;
    Win32xx::CFont m_font;
};

} // namespace SkinLib
