#pragma once

// CSbViewsPanel: the scrolling lower part of the client dialog, showing either the launcher or the class
// list; over the class list it paints the header that the class view leaves free.

#include "skin/Panel.h"
#include "workspace/AppView.h"
#include "workspace/ClassView.h"

class CSbViewsPanel : public SkinLib::CScrollPanel {
public:
    explicit CSbViewsPanel(CClientDlg& dialog);

    CAppView& GetAppView() { return m_appView; }
    CClassView& GetClassView() { return m_classView; }
    bool IsLauncherShown() const { return m_launcherShown; }
    // Makes the launcher (true) or the class list the active view.
    void ShowLauncher(bool launcher);

protected:
    void OnDraw(Win32xx::CDC* dc) override;
    INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;

private:
    CClientDlg& m_dialog;
    CAppView m_appView;
    CClassView m_classView;
    bool m_launcherShown = true;
};
