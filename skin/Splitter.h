#pragma once

// CSplitter: a plain window showing two panes separated by a bar that the mouse drags. The split position
// is the width (side by side) or height (one above the other) of pane 2, measured from the right or
// bottom edge; the derived class sets panes and position before the first layout.

#include "framework/Wnd.h"

#include <windows.h>

namespace SkinLib {

class CSplitter : public Win32xx::CWnd {
public:
    CSplitter() = default;

    void OnDraw(Win32xx::CDC* dc) override;
    void PreRegisterClass(WNDCLASS& wc) override;
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    virtual BOOL OnSetCursor(WPARAM wParam, LPARAM lParam);
    virtual BOOL OnLButtonDown(WPARAM wParam, LPARAM lParam);
    virtual BOOL OnLButtonUp(WPARAM wParam, LPARAM lParam);
    virtual BOOL OnMouseMove(WPARAM wParam, LPARAM lParam);
    // Places the panes in the client area; FALSE when it is empty.
    virtual BOOL RecalcLayout(WPARAM wParam, LPARAM lParam);
    virtual void OnPaneShown(int pane, BOOL show);

    // Pane 1 or 2: shows or hides it (a hidden pane is also zero-sized) and lays the panes out again.
    void ShowPane(int pane, BOOL show);
    // The bar between the panes, in client coordinates; empty when a pane is missing.
    RECT GetBarRect() const;
    void Relayout();
    // Keeps the position between the bar width and the available length.
    void ClampSplitPos();

    int GetSplitPos() const { return m_splitPos; }

protected:
    // Non-zero: side by side with an upright bar; 0: one above the other.
    int m_vertical = 1;
    int m_barWidth = 3;
    int m_splitPos = 0;
    int m_dragging = 0;
    int m_lastX = 0;
    int m_lastY = 0;
    Win32xx::CWnd* m_pane1 = nullptr;
    Win32xx::CWnd* m_pane2 = nullptr;
    int m_pane1Visible = 1;
    int m_pane2Visible = 1;
};

} // namespace SkinLib
