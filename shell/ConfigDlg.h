#pragma once

// CConfigDlg: the modal settings dialog of the workspace's client dialog. A column of page buttons on the
// left and the chosen page on the right; its one page holds the classes' card base stations. It ends
// with 0 once that page saved, or as any dialog does (OK 1, Escape 2, the caption's close 0). It can be
// sized down to kMinTrackSize; its page follows its size.

#include "framework/Button.h"
#include "framework/Dialog.h"
#include "shell/ClsConfigSBDlg.h"

#include <memory>
#include <string>
#include <vector>

constexpr UINT kConfigDlgTemplate = 181;
// Page buttons and their commands count from here.
constexpr int kFirstPageButtonId = 500;

class CConfigDlg : public Win32xx::CDialog {
public:
    explicit CConfigDlg(ClassConfigContext context = CurrentClassConfigContext());

    // The smallest window whose page still shows a row whole beside the page buttons: a class name
    // beside its boxes, the title above and the save button's place below (reached by scrolling).
    static constexpr SIZE kMinTrackSize = {520, 260};

    const std::shared_ptr<CClsConfigSBDlg>& GetPageHost() const { return m_pageHost; }

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;

private:
    void StyleFrame();
    // A screen smaller than the dialog gets it shrunk to the screen's work area, never below the
    // smallest size.
    void FitToWorkArea();
    // The page host fills the client area right of the page buttons.
    void PlacePageHost();
    void CreatePageButton();
    // The frame, the page and every control drawn in one pass as the dialog is shown, before its loop
    // takes a message: left to the loop, each control waited for a paint message of its own among the
    // loop's other work, and a busy machine showed an empty body filling in control by control.
    void DrawWhole();
    void AddPageCallbacks();
    void ShowPageHost();
    void HidePageHost();

    std::wstring m_programFolder;
    std::shared_ptr<CClsConfigSBDlg> m_pageHost;
    std::vector<std::shared_ptr<Win32xx::CButton>> m_pageButtons;
    // Indexed by command id - kFirstPageButtonId.
    std::vector<void (CConfigDlg::*)()> m_pageCallbacks;
};
