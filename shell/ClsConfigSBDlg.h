#pragma once

// CClsConfigSBDlg: the vertical scroll host of the card base-station page. When the page is taller than
// the host it scrolls in steps of 25 pixels, by the scroll bar and by the mouse wheel.

#include "framework/Dialog.h"
#include "shell/ClassConfig.h"

#include <memory>

// One scroll step: a line, a page and each wheel line move this far.
constexpr int kClassConfigScrollStep = 25;

class CClsConfigSBDlg : public Win32xx::CDialog {
public:
    explicit CClsConfigSBDlg(ClassConfigContext context);

    // Moves the host to `rect` (in its parent's client coordinates) and fits the page and the scroll bar.
    void SetPageRect(const RECT& rect);
    const std::shared_ptr<CClassConfig>& GetPage() const { return m_page; }

protected:
    INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;

private:
    void OnVScroll(WPARAM wParam);
    void OnMouseWheel(WPARAM wParam);

    std::shared_ptr<CClassConfig> m_page;
    SCROLLINFO m_scroll;
};
