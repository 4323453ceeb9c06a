#pragma once

// CSkinTab: the skin object of tab controls ("SysTabControl32"). It lays the tabs out itself as one row
// of fixed-height tabs with a gradient face, an optional image-list icon, the text and a small close box,
// plus an optional square new-tab ("strip") button after the last tab, and reports clicks on the close
// boxes and that button to the parent with posted messages. Selection stays with the standard control:
// a click on a tab is passed on at the centre of the control's own rectangle for that tab. The window
// hook does not attach tab controls; their owner attaches them through the theme manager.

#include "skin/SubClassWnd.h"

#include <windows.h>

#include <commctrl.h>
#include <gdiplus.h>

#include <memory>
#include <vector>

namespace SkinLib {

struct SkinTabItem {
    SkinTabItem() : rect(), closeRect(), path(new Gdiplus::GraphicsPath()), image(-1) { }
    SkinTabItem(const SkinTabItem& other) : SkinTabItem() { *this = other; }
    // Copies rectangles, image and text, and rebuilds the outline from the source's.
    SkinTabItem& operator=(const SkinTabItem& other);

    RECT rect;
    RECT closeRect;
    std::unique_ptr<Gdiplus::GraphicsPath> path;
    int image;
    Win32xx::CString text;
};

class CSkinTab : public CSkinCtrl {
public:
    CSkinTab();
    ~CSkinTab() override;

    Win32xx::CString GetClassName() override { return L"CSkinTab"; }
    int OnEraseBkgnd(Win32xx::CDC* dc) override;
    int OnSize(UINT type, int cx, int cy) override;
    int OnMouseMove(UINT flags, POINT* point) override;
    int OnMouseLeave() override;
    int OnPaint() override;
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    virtual void RebuildItems();
    virtual LRESULT OnAdjustRect(WPARAM wParam, RECT* rect);
    // The skin's rectangle of tab `index`; FALSE beyond the last tab.
    virtual BOOL GetItemRect(int index, RECT* rect);
    virtual BOOL Layout();
    // TRUE consumes the press; FALSE passes it on with `point` (possibly moved).
    virtual BOOL OnLButtonDown(UINT flags, POINT* point);
    virtual BOOL OnLButtonUp(UINT flags, POINT point);
    virtual LRESULT OnNcHitTest(WPARAM wParam, LPARAM lParam);

    const std::vector<SkinTabItem>& GetItems() const { return m_items; }
    const RECT& GetStripButtonRect() const { return m_stripButtonRect; }

    int m_tabHeight;
    int m_maxTabWidth;
    int m_gap;
    int m_iconMargin;
    int m_closeSize;
    int m_plusSize;
    LOGFONTW m_font;
    // Face gradients: bottom colour, top colour.
    COLORREF m_normalFace[2];
    COLORREF m_hoverFace[2];
    COLORREF m_selectedFace[2];
    COLORREF m_textColor;
    COLORREF m_hoverTextColor;
    COLORREF m_pressedTextColor;
    COLORREF m_disabledTextColor;
    COLORREF m_borderColor;
    COLORREF m_backColor;
    COLORREF m_crossColor;
    COLORREF m_closeHoverFill;
    COLORREF m_closePressedFill;
    int m_showStripButton;
    int m_tracking;
    int m_hotItem;
    int m_stripPressed;
    int m_pressExpired;
    int m_closePressed;
    int m_pressedClose;
    int m_closeHot;
    int m_hotClose;

private:
    RECT StripRect() const;
    // The close box grown by one pixel left and top and two right and bottom.
    static RECT GrownCloseRect(const SkinTabItem& item);
    void InvalidateStrip();
    HWND NotifyTarget() const;
    void PaintFace(Gdiplus::Graphics& graphics, const RECT& rect, const COLORREF face[2], Gdiplus::Pen& pen,
                   Gdiplus::GraphicsPath* path);
    // The tab's image-list icon after the margin; the width drawn, 0 without an icon.
    int PaintIcon(HDC dc, HIMAGELIST images, const SkinTabItem& item) const;
    // The close box's cross, over its hover or pressed fill.
    void PaintCloseBox(Win32xx::CDC& dc, Gdiplus::Graphics& graphics, const SkinTabItem& item, int index);
    // The new-tab button after the last tab: a face with a plus.
    void PaintStripButton(Gdiplus::Graphics& graphics, Gdiplus::Pen& pen);

    std::vector<SkinTabItem> m_items;
    RECT m_stripButtonRect;
    std::unique_ptr<Gdiplus::StringFormat> m_textFormat;
};

} // namespace SkinLib
