#pragma once

// CButtonsPanel: the lesson window's strip with the button that opens the phone-connection panel
// (CManualDlg, made on the first click and kept) and the exercise-group switch, which is laid out with no
// size: the group mode is reached through the resource rows or a phone. Both buttons take their ids
// from the process-wide widget ids. UI thread only.

#include "framework/Button.h"
#include "skin/Panel.h"
#include "skin/ToolTips.h"

#include <windows.h>

#include <memory>

namespace Gdiplus {
class Bitmap;
}
class CManualDlg;

class CButtonsPanel : public SkinLib::CPanel {
public:
    CButtonsPanel();
    ~CButtonsPanel() override;

    // One frame of the connect picture plus room around it; 151 x 40 without the picture.
    SIZE GetPreferredSize() const;
    // UWM_SET_CONNECT_STATE: the state is kept, the button reads "点击连接" again and the connection
    // panel, when made, is told.
    void SetConnectState(int state);
    int GetConnectState() const { return m_connectState; }

    int GetConnectId() const { return m_connectId; }
    int GetGroupId() const { return m_groupId; }
    HWND GetConnectButton() const;
    HWND GetGroupButton() const;
    // Null until the connect button was first pressed.
    CManualDlg* GetManualDlg() const { return m_manualDlg.get(); }
    // The window that gets UWM_XTGROUP_PANEL_TOGGLE: the lesson window, by default the parent.
    void SetLessonWindow(HWND lessonWindow) { m_lessonWindow = lessonWindow; }

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;
    BOOL DrawBackground(Win32xx::CDC* dc, const RECT* client) override;
    BOOL Layout(UINT type, int cx, int cy) override;

private:
    void OpenManualDlg();
    void CreateToolTips();

    std::unique_ptr<CManualDlg> m_manualDlg;
    std::shared_ptr<Gdiplus::Bitmap> m_connectImage;
    std::shared_ptr<Gdiplus::Bitmap> m_groupImage;
    std::shared_ptr<Win32xx::CButton> m_connectButton;
    int m_connectId;
    std::shared_ptr<Win32xx::CButton> m_groupButton;
    int m_groupId;
    int m_connectState = 0;
    SkinLib::CToolTips m_toolTips;
    HWND m_lessonWindow = nullptr;
};
