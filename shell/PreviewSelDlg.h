#pragma once

// CPreviewSelDlg: asks, when a lesson of the chosen class already runs on another computer, whether to
// take the class over (0), only preview it (1) or cancel (2); the end code is the answer.

#include "framework/Button.h"
#include "framework/CString.h"
#include "framework/Dialog.h"

#include <windows.h>

#include <gdiplus.h>

#include <memory>
#include <string>

constexpr UINT kPreviewSelDlgTemplate = 177;
constexpr int kContinueButtonId = 1040;
constexpr int kPreviewOnlyButtonId = 1026;
constexpr int kPreviewCancelButtonId = 1044;

// End codes of the dialog.
constexpr INT_PTR kPreviewContinue = 0;
constexpr INT_PTR kPreviewOnly = 1;
constexpr INT_PTR kPreviewCancel = 2;

class CPreviewSelDlg : public Win32xx::CDialog {
public:
    // The button pictures are read from `programFolder`'s skin folder.
    explicit CPreviewSelDlg(const std::wstring& programFolder);
    CPreviewSelDlg();

    // The start-lesson reply's `time` and `realname` (UTF-8).
    void SetTexts(const std::string& startTime, const std::string& teacherName);

    const Win32xx::CString& GetTeacherName() const { return m_teacherName; }
    const Win32xx::CString& GetStartTime() const { return m_startTime; }

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // The caption's close button answers as cancel.
    void OnClose() override { EndDialog(kPreviewCancel); }
    void OnDraw(Win32xx::CDC* dc) override;
    INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;

private:
    void Layout();

    std::shared_ptr<Gdiplus::Bitmap> m_continuePicture;
    std::shared_ptr<Gdiplus::Bitmap> m_previewPicture;
    std::shared_ptr<Gdiplus::Bitmap> m_cancelPicture;
    RECT m_questionRect = {};
    RECT m_noteRect = {};
    LOGFONTW m_font;
    Win32xx::CButton m_continueButton;
    Win32xx::CButton m_previewButton;
    Win32xx::CButton m_cancelButton;
    Win32xx::CString m_teacherName;
    Win32xx::CString m_startTime;
};
