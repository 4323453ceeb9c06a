#pragma once

// A web-browser control: a child window of the framework that hosts the system's WebBrowser object in
// place and keeps it sized to its client area. COM must be initialised on the thread.

#include "framework/Wnd.h"

#include <exdisp.h>
#include <ole2.h>

namespace Win32xx {

class CAxSite;

class CWebBrowser : public CWnd {
public:
    CWebBrowser() = default;
    ~CWebBrowser() override;

    void PreRegisterClass(WNDCLASS& wc) override;
    int OnCreate(CREATESTRUCT* cs) override;
    void OnDestroy() override;
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Null until the window exists and the browser object was activated in it.
    IWebBrowser2* GetIWebBrowser2() const { return m_browser; }
    HRESULT Navigate(LPCWSTR url);

private:
    void CloseBrowser();

    CAxSite* m_site = nullptr;
    IOleObject* m_object = nullptr;
    IWebBrowser2* m_browser = nullptr;
};

} // namespace Win32xx
