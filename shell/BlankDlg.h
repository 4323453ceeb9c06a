#pragma once

// CBlankDlg: the panel shown in place of the lesson list on a day without lessons and homework, an
// icon above a short text. When the day's lessons could not be had, it says so instead, with what to do
// and a button for it, whose click reaches the parent as that button's command. The icon is one picture
// for the whole process, read by the first panel.

#include "framework/Button.h"
#include "framework/CString.h"
#include "skin/Panel.h"

#include <windows.h>

#include <gdiplus.h>

#include <memory>
#include <string>

constexpr UINT kBlankDlgTemplate = 136;

class CBlankDlg : public SkinLib::CPanel {
public:
    // Why the panel stands where lessons would: an empty title is the day without lessons.
    struct Notice {
        std::wstring title;
        std::wstring hint;
        // The button's text and the command it sends the parent; no button without a text.
        std::wstring action;
        UINT command = 0;
    };

    // The icon is looked for under `programFolder` while the process has none yet.
    explicit CBlankDlg(const std::wstring& programFolder);
    CBlankDlg();
    ~CBlankDlg() override;

    // The title line: the notice's, else the day without lessons.
    const Win32xx::CString& GetText() const { return m_text; }
    const Notice& GetNotice() const { return m_notice; }
    void SetNotice(const Notice& notice);
    // The notice's button; null while it has none.
    HWND GetActionButton() const;
    // Forgets the process's icon, so that the next panel reads it again.
    static void ReleaseSharedPicture();
    // The process's icon, read by the first panel; null before that or without the picture. Other
    // panels that show an empty state draw it too.
    static Gdiplus::Bitmap* GetSharedPicture();

protected:
    void OnDraw(Win32xx::CDC* dc) override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL Layout(UINT type, int cx, int cy) override;

private:
    // Where the title line, the hint and the button go in a client area of cx by cy.
    struct Bands {
        RECT title;
        RECT hint;
        RECT button;
    };
    Bands GetBands(int cx, int cy) const;
    void UpdateActionButton();

    std::wstring m_programFolder;
    Win32xx::CString m_text;
    Notice m_notice;
    std::unique_ptr<Win32xx::CButton> m_actionButton;
};
