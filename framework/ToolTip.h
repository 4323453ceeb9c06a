#pragma once

// A "tooltips_class32" window: a pop-up owned by the window given to Create, showing the text of each
// tool registered with AddTool.

#include "framework/Wnd.h"

#include <commctrl.h>

namespace Win32xx {

class CToolTip : public CWnd {
public:
    void PreRegisterClass(WNDCLASS& wc) override;
    void PreCreate(CREATESTRUCT& cs) override;

    // A whole window as the tool; TTF_SUBCLASS lets the tooltip watch the tool's mouse messages.
    BOOL AddTool(HWND tool, LPCWSTR text, UINT flags = TTF_IDISHWND | TTF_SUBCLASS) const;
    void DelTool(HWND tool) const;
    void UpdateTipText(HWND tool, LPCWSTR text) const;
    void Activate(BOOL activate) const;
    int SetMaxTipWidth(int width) const;
    // TTDT_AUTOPOP, TTDT_INITIAL, TTDT_RESHOW or TTDT_AUTOMATIC, in milliseconds.
    void SetDelayTime(DWORD which, int milliseconds) const;

private:
    // The tool description every message about `tool` starts from.
    TOOLINFOW ToolInfo(HWND tool, UINT flags, LPCWSTR text) const;
};

} // namespace Win32xx
