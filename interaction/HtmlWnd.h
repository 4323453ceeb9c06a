#pragma once

// A child window that shows one HTML page through the engine. Messages go to the engine first; the
// page comes from an RT_HTML resource or a file (SetSource before the window is created), loaded when
// the window is created; clicks on page buttons and menu items come back as OnButtonClick and
// OnMenuItemClick, the other element events as the OnElement operations. Subclasses give the clicks
// their meaning.
//
// Lifetime: SetSource → Create (attach, load) → events → WM_DESTROY (detach) → the object may go.

#include "framework/Wnd.h"
#include "interaction/HtmlRender.h"

#include <windows.h>

class HtmlEvtHanler {
public:
    HtmlEvtHanler();
    virtual ~HtmlEvtHanler();

    // A value below 0x10000 is the id of an RT_HTML resource of `instance` (the program's module when
    // null); anything else is a file path, copied.
    virtual void SetSource(LPCWSTR source, HINSTANCE instance = nullptr);
    // Called before the page loads; nonzero stops the load.
    virtual int OnBeforeLoad() { return 0; }
    virtual void OnAttach();
    virtual void OnDetach();
    virtual LRESULT ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);
    // TRUE when the click was taken.
    virtual BOOL OnButtonClick(HELEMENT element, HL_BEHAVIOR_EVENT_PARAMS& params);
    virtual BOOL OnMenuItemClick(HELEMENT element, HL_BEHAVIOR_EVENT_PARAMS& params);
    virtual BOOL OnElementMouse(HELEMENT, HL_MOUSE_PARAMS&) { return FALSE; }
    virtual BOOL OnElementKey(HELEMENT, HL_KEY_PARAMS&) { return FALSE; }
    virtual BOOL OnElementFocus(HELEMENT, HL_FOCUS_PARAMS&) { return FALSE; }
    virtual BOOL OnElementTimer(HELEMENT, HL_TIMER_PARAMS&) { return FALSE; }
    virtual void OnElementSize(HELEMENT) { }
    virtual BOOL OnElementScroll(HELEMENT, HL_SCROLL_PARAMS&) { return FALSE; }
    virtual BOOL OnElementDraw(HELEMENT, HL_DRAW_PARAMS&) { return FALSE; }
    virtual BOOL OnElementMethodCall(HELEMENT, HL_METHOD_PARAMS&) { return FALSE; }
    virtual BOOL OnElementDataArrived(HELEMENT, HL_DATA_ARRIVED_PARAMS&) { return FALSE; }
    virtual BOOL OnElementExchange(HELEMENT, HL_EXCHANGE_PARAMS&) { return FALSE; }

    // Whether the last attach loaded the page.
    bool IsLoaded() const { return m_loaded; }

protected:
    // The window the engine draws into.
    virtual HWND GetHtmlWindow() const = 0;

    HWndRender m_render;
    bool m_loaded = false;
};

class HtmlWnd : public Win32xx::CWnd, public HtmlEvtHanler {
public:
    static constexpr wchar_t kClassName[] = L"html_ctrl_class";

    ~HtmlWnd() override;

    int OnCreate(CREATESTRUCT* cs) override;
    void OnDestroy() override;
    void PreRegisterClass(WNDCLASS& wc) override;
    void PreCreate(CREATESTRUCT& cs) override;
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    HWND GetHtmlWindow() const override { return GetHwnd(); }
};
