#pragma once

// The two header panes of the lesson's resource tree: CResGroupPane heads a lesson's group with its
// course title and, when the view holds more than one group, the mark that collapses it; CResCatPane
// heads a category of resources. UI thread only; owned by their group or category.

#include "framework/CString.h"
#include "skin/Panel.h"

#include <windows.h>
#include <gdiplus.h>

class CResGroupPane : public SkinLib::CPanel {
public:
    CResGroupPane();
    ~CResGroupPane() override;

    void SetTitle(const Win32xx::CString& title) { m_title = title; }
    const Win32xx::CString& GetTitle() const { return m_title; }
    bool IsCollapsed() const { return m_collapsed; }
    void SetCollapsed(bool collapsed) { m_collapsed = collapsed; }
    // Only a clickable header shows the mark and takes clicks.
    void SetClickable(bool clickable);
    bool IsClickable() const { return m_clickable; }
    const RECT& GetMarkRect() const { return m_markRect; }

    BOOL Layout(UINT type, int cx, int cy) override;

protected:
    void OnDraw(Win32xx::CDC* dc) override;
    BOOL OnEraseBkgnd(Win32xx::CDC*) override { return TRUE; }
    INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void Toggle();
    void DrawHeader(Gdiplus::Graphics& graphics, const RECT& client);

    Win32xx::CString m_title;
    bool m_collapsed = false;
    bool m_clickable = false;
    RECT m_markRect = {};
};

class CResCatPane : public SkinLib::CPanel {
public:
    CResCatPane();
    ~CResCatPane() override;

    void SetName(const Win32xx::CString& name) { m_name = name; }
    const Win32xx::CString& GetName() const { return m_name; }

protected:
    void OnDraw(Win32xx::CDC* dc) override;
    BOOL OnEraseBkgnd(Win32xx::CDC*) override { return TRUE; }

private:
    Win32xx::CString m_name;
};
