#pragma once

// CNoticeBar: a band across the lesson window, under the week bar, that says why what the window shows
// is not the service's latest (the stored cards of a day whose sign-in the service no longer takes, a
// lesson whose resources it did not give), with a button for what to do. Its click reaches the parent
// as that button's command. The lesson window shows the band only while it has something to say.

#include "framework/Button.h"
#include "skin/Panel.h"

#include <memory>
#include <string>

class CNoticeBar : public SkinLib::CPanel {
public:
    struct Notice {
        std::wstring text;
        // The button's text and the command it sends the parent; no button without a text.
        std::wstring action;
        UINT command = 0;
        bool IsEmpty() const { return text.empty(); }
    };

    // The band's height while it shows.
    static constexpr int kHeight = 34;

    CNoticeBar();
    ~CNoticeBar() override;

    const Notice& GetNotice() const { return m_notice; }
    void SetNotice(const Notice& notice);
    // Null while the notice has no button.
    HWND GetActionButton() const;

protected:
    void OnDraw(Win32xx::CDC* dc) override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL Layout(UINT type, int cx, int cy) override;

private:
    RECT ButtonRect(int cx, int cy) const;
    void UpdateActionButton();

    Notice m_notice;
    std::unique_ptr<Win32xx::CButton> m_actionButton;
};
