#pragma once

// The program's side of the HTML engine for one window. HtmlRender receives the engine's element
// events: behavior events go through a table from event code to a handler of the window's event
// interface, every other event is handed on to that interface. HWndRender adds what ties the engine to
// a window: the notification callback, the event handler's attachment, and the page, loaded from an
// RT_HTML resource or from a file.

#include "platform/htmlengine/include/htmlayout_sdk.h"

#include <windows.h>

#include <map>
#include <string>

class HtmlEvtHanler;

class HtmlRender : public htmlayout::event_handler {
public:
    using BehaviorHandler = BOOL (HtmlEvtHanler::*)(HELEMENT element, HL_BEHAVIOR_EVENT_PARAMS& params);
    using PreLoadHook = int (HtmlEvtHanler::*)();

    // Every event group.
    static constexpr UINT kAllGroups = 0xFFFF;

    HtmlRender();

    void SetOwner(HtmlEvtHanler* owner) { m_owner = owner; }
    HtmlEvtHanler* GetOwner() const { return m_owner; }
    // A value below 0x10000 is a resource id, anything else a path, which is copied. A null instance
    // means the program's own module.
    void SetSource(LPCWSTR source, HINSTANCE instance);
    void SetPreLoadHook(PreLoadHook hook) { m_preLoad = hook; }
    void MapBehaviorEvent(UINT code, BehaviorHandler handler) { m_handlers[code] = handler; }

    BOOL handle_event(HELEMENT element, HL_BEHAVIOR_EVENT_PARAMS& params) override;
    BOOL handle_mouse(HELEMENT element, HL_MOUSE_PARAMS& params) override;
    BOOL handle_key(HELEMENT element, HL_KEY_PARAMS& params) override;
    BOOL handle_focus(HELEMENT element, HL_FOCUS_PARAMS& params) override;
    BOOL handle_timer(HELEMENT element, HL_TIMER_PARAMS& params) override;
    void handle_size(HELEMENT element) override;
    BOOL handle_scroll(HELEMENT element, HL_SCROLL_PARAMS& params) override;
    BOOL handle_draw(HELEMENT element, HL_DRAW_PARAMS& params) override;
    BOOL handle_method_call(HELEMENT element, HL_METHOD_PARAMS& params) override;
    BOOL handle_data_arrived(HELEMENT element, HL_DATA_ARRIVED_PARAMS& params) override;
    BOOL handle_exchange(HELEMENT element, HL_EXCHANGE_PARAMS& params) override;

protected:
    UINT m_subscription = kAllGroups;
    HtmlEvtHanler* m_owner = nullptr;
    // The resource id, or 0 when the source is the path below.
    UINT m_resourceId = 0;
    std::wstring m_sourcePath;
    PreLoadHook m_preLoad = nullptr;
    HINSTANCE m_instance = nullptr;
    std::map<UINT, BehaviorHandler> m_handlers;
};

class HWndRender : public HtmlRender, public htmlayout::notification_handler {
public:
    // Ties the engine to the window and loads the source; false when nothing was loaded.
    virtual bool Attach(HWND wnd);
    virtual void Detach();
    // The engine's handling of a message of `wnd` (from its creation on, before Attach); `handled` says
    // whether the engine took it. Nothing reaches the engine once the window is gone.
    virtual LRESULT WindowProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);
    virtual bool LoadHtml(const BYTE* data, DWORD size);
    virtual bool LoadFile(LPCWSTR path);

    HWND GetWindow() const { return m_wnd; }

private:
    bool LoadSource();

    HWND m_wnd = nullptr;
};
