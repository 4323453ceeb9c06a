#pragma once

// The bases of the program's child panes. CPanel is a modeless child dialog whose background its skinned
// frame lets the panel paint and whose children are laid out on every resize; Escape never closes it.
// CViewPanel is a panel that is a scrollable view reporting its content height; CScrollPanel hosts
// several views, shows one at a time and scrolls it vertically with its own scroll bar and the wheel.

#include "framework/Dialog.h"

#include <windows.h>

#include <vector>

namespace SkinLib {

class CPanel : public Win32xx::CDialog {
public:
    explicit CPanel(UINT templateId) : Win32xx::CDialog(templateId) { }
    explicit CPanel(LPCDLGTEMPLATEW dialogTemplate) : Win32xx::CDialog(dialogTemplate) { }

    // Swallows every message whose wParam is the Escape key code.
    BOOL PreTranslateMessage(MSG* msg) override;
    // WM_SIZE (restored, maximised, shown) goes to Layout.
    INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnCancel() override { }
    // Lets the skinned frame paint the background through DrawBackground, and shows the panel.
    BOOL OnInitDialog() override;
    void OnOK() override { }

    // Paints the client background; FALSE leaves it to the skinned frame.
    virtual BOOL DrawBackground(Win32xx::CDC* dc, const RECT* client);
    virtual int GetHeight();
    virtual int GetWidth();
    virtual SIZE* GetSize(SIZE* out);
    // Places the children; FALSE when nothing was done.
    virtual BOOL Layout(UINT type, int cx, int cy);

    // The skinned frame's background callback: the panel object's DrawBackground.
    static BOOL SkinBackgroundProc(HWND wnd, Win32xx::CDC* dc, RECT* client);
};

class CViewPanel : public CPanel {
public:
    explicit CViewPanel(UINT templateId) : CPanel(templateId) { }
    explicit CViewPanel(LPCDLGTEMPLATEW dialogTemplate) : CPanel(dialogTemplate) { }

    // {0, content height}: a view reports its content height through GetHeight.
    SIZE* GetSize(SIZE* out) override;
    // Pixels of one scroll step.
    virtual int GetScrollUnit() = 0;
    // The visible size its scroll panel gives it; a view may keep less (a header above the scrolled part).
    virtual void SetViewportSize(int cx, int cy);

    int m_xOffset = 0;
    // 0 or negative: minus the scrolled distance.
    int m_yOffset = 0;
    int m_viewWidth = 0;
    int m_viewHeight = 0;
};

class CScrollPanel : public CPanel {
public:
    explicit CScrollPanel(UINT templateId) : CPanel(templateId) { }
    explicit CScrollPanel(LPCDLGTEMPLATEW dialogTemplate) : CPanel(dialogTemplate) { }

    INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Places the active view and sets the vertical scroll bar from its content height.
    BOOL Layout(UINT type, int cx, int cy) override;
    // One line per wheel message, up or down, whatever the delta; FALSE outside the panel.
    virtual BOOL OnMouseWheel(WPARAM wParam, LPARAM lParam);
    virtual void OnVScroll(WPARAM wParam, LPARAM lParam);
    // Views scroll vertically only.
    virtual void OnHScroll(WPARAM wParam, LPARAM lParam);

    // Adds the view when new, shows it and lays it out; the other views are hidden.
    void SetActiveView(CViewPanel* view);
    CViewPanel* GetActiveView() const { return m_activeView; }

private:
    std::vector<CViewPanel*> m_views;
    CViewPanel* m_activeView = nullptr;
};

} // namespace SkinLib
