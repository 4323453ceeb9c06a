#pragma once

// CBlankDlg: the panel shown in place of the lesson list on a day without lessons and homework, an
// icon above a short text. The icon is one picture for the whole process, read by the first panel.

#include "framework/CString.h"
#include "skin/Panel.h"

#include <windows.h>

#include <gdiplus.h>

#include <string>

constexpr UINT kBlankDlgTemplate = 136;

class CBlankDlg : public SkinLib::CPanel {
public:
    // The icon is looked for under `programFolder` while the process has none yet.
    explicit CBlankDlg(const std::wstring& programFolder);
    CBlankDlg();
    ~CBlankDlg() override;

    const Win32xx::CString& GetText() const { return m_text; }
    // Forgets the process's icon, so that the next panel reads it again.
    static void ReleaseSharedPicture();
    // The process's icon, read by the first panel; null before that or without the picture. Other
    // panels that show an empty state draw it too.
    static Gdiplus::Bitmap* GetSharedPicture();

protected:
    void OnDraw(Win32xx::CDC* dc) override;
    BOOL OnInitDialog() override;

private:
    std::wstring m_programFolder;
    Win32xx::CString m_text;
};
