#pragma once

// COfficePanel: the link "无法打开文档?" under the lesson window's resources, which opens the local help
// page about Office documents in the bundled browser (the program's "-office" switch, run in-process).

#include "framework/Button.h"
#include "skin/Panel.h"

#include <windows.h>

#include <memory>

constexpr int kOfficeHelpButtonId = 200;

class COfficePanel : public SkinLib::CPanel {
public:
    COfficePanel();
    ~COfficePanel() override;

    HWND GetButton() const { return m_button ? m_button->GetHwnd() : nullptr; }

protected:
    // Runs the switch for the link and still reports the command as not handled.
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;
    BOOL Layout(UINT type, int cx, int cy) override;

private:
    std::shared_ptr<Win32xx::CButton> m_button;
};
