/*
 * Connects an HTMLayout window to an owner object. SetSource records a file path or a resource id,
 * Attach registers the callbacks and loads that source, and the handle_ methods pass the engine's
 * events to the owner. The owner must be set before events can reach it; Detach clears it, and
 * from then on the handlers report events as not handled.
 */
#include "interaction/HtmlRender.h"

#include "interaction/HtmlWnd.h"

namespace {

// Numbers the engine defines; what they select is its own.
const UINT kEngineOption = 5;
const UINT kEngineOptionValue = 1;
const int kEngineMode = 1;
// Below this a source is a resource id (as MAKEINTRESOURCE makes them).
const ULONG_PTR kFirstPathValue = 0x10000;
const LPCWSTR kHtmlResourceType = MAKEINTRESOURCEW(23);

} // namespace

HtmlRender::HtmlRender() : htmlayout::event_handler(kAllGroups)
{
}

void HtmlRender::SetSource(LPCWSTR source, HINSTANCE instance)
{
    m_instance = instance ? instance : GetModuleHandleW(nullptr);
    // The value of the pointer tells the two apart: MAKEINTRESOURCEW(101) arrives as 101 and is
    // kept as an id, while a real string lies at 0x10000 or above. A null source becomes id 0. The
    // unused member is cleared because LoadSource prefers a path that isn't empty.
    if (reinterpret_cast<ULONG_PTR>(source) < kFirstPathValue) {
        m_resourceId = static_cast<UINT>(reinterpret_cast<ULONG_PTR>(source));
        m_sourcePath.clear();
    } else {
        m_resourceId = 0;
        m_sourcePath = source;
    }
}

BOOL HtmlRender::handle_event(HELEMENT element, HL_BEHAVIOR_EVENT_PARAMS& params)
{
    // Behaviour events go to the owner's method registered for their command code; a code without
    // an entry returns FALSE, as not handled.
    const auto handler = m_handlers.find(params.cmd);
    if (!m_owner || handler == m_handlers.end())
        return FALSE;
    return (m_owner->*(handler->second))(element, params);
}

BOOL HtmlRender::handle_mouse(HELEMENT element, HL_MOUSE_PARAMS& params)
{
    return m_owner ? m_owner->OnElementMouse(element, params) : FALSE;
}

BOOL HtmlRender::handle_key(HELEMENT element, HL_KEY_PARAMS& params)
{
    return m_owner ? m_owner->OnElementKey(element, params) : FALSE;
}

BOOL HtmlRender::handle_focus(HELEMENT element, HL_FOCUS_PARAMS& params)
{
    return m_owner ? m_owner->OnElementFocus(element, params) : FALSE;
}

BOOL HtmlRender::handle_timer(HELEMENT element, HL_TIMER_PARAMS& params)
{
    return m_owner ? m_owner->OnElementTimer(element, params) : FALSE;
}

void HtmlRender::handle_size(HELEMENT element)
{
    if (m_owner)
        m_owner->OnElementSize(element);
}

BOOL HtmlRender::handle_scroll(HELEMENT element, HL_SCROLL_PARAMS& params)
{
    return m_owner ? m_owner->OnElementScroll(element, params) : FALSE;
}

BOOL HtmlRender::handle_draw(HELEMENT element, HL_DRAW_PARAMS& params)
{
    return m_owner ? m_owner->OnElementDraw(element, params) : FALSE;
}

BOOL HtmlRender::handle_method_call(HELEMENT element, HL_METHOD_PARAMS& params)
{
    return m_owner ? m_owner->OnElementMethodCall(element, params) : FALSE;
}

BOOL HtmlRender::handle_data_arrived(HELEMENT element, HL_DATA_ARRIVED_PARAMS& params)
{
    return m_owner ? m_owner->OnElementDataArrived(element, params) : FALSE;
}

BOOL HtmlRender::handle_exchange(HELEMENT element, HL_EXCHANGE_PARAMS& params)
{
    return m_owner ? m_owner->OnElementExchange(element, params) : FALSE;
}

bool HWndRender::Attach(HWND wnd)
{
    // Set before loading, since LoadHtml and LoadFile refuse to work without a window.
    m_wnd = wnd;
    set_resource_instance(m_instance);
    // Registered before the load so that requests the engine makes while loading already arrive
    // here. The cast matters: the callback receives an untyped pointer and turns it back into this
    // base class, whose address can differ from that of the whole object.
    HTMLayoutSetCallback(wnd, &htmlayout::notification_handler::callback,
                         static_cast<htmlayout::notification_handler*>(this));
    HTMLayoutWindowAttachEventHandler(wnd, &htmlayout::event_handler::element_proc,
                                      static_cast<htmlayout::event_handler*>(this), m_subscription);
    HTMLayoutSetOption(wnd, kEngineOption, kEngineOptionValue);
    HTMLayoutSetMode(wnd, kEngineMode);
    // A failed load returns false but leaves the window and handlers attached.
    return LoadSource();
}

bool HWndRender::LoadSource()
{
    // A non-zero result from the owner's hook cancels the load. The source is read after the hook,
    // so the hook can still change it.
    if (m_owner && m_preLoad && (m_owner->*m_preLoad)() != 0)
        return false;
    if (!m_sourcePath.empty())
        return LoadFile(m_sourcePath.c_str());
    const HINSTANCE instance = m_instance ? m_instance : GetModuleHandleW(nullptr);
    HRSRC found = FindResourceW(instance, MAKEINTRESOURCEW(m_resourceId), kHtmlResourceType);
    HGLOBAL loaded = found ? LoadResource(instance, found) : nullptr;
    const void* data = loaded ? LockResource(loaded) : nullptr;
    const DWORD size = found ? SizeofResource(instance, found) : 0;
    // A resource that can't be found or loaded ends up here as null data or size 0.
    if (!data || size == 0)
        return false;
    // Resource memory belongs to its module, so there is nothing to free.
    return LoadHtml(static_cast<const BYTE*>(data), size);
}

void HWndRender::Detach()
{
    // The procedure and pointer must be the same pair that Attach registered, or the engine can't
    // find the handler to remove.
    if (m_wnd)
        HTMLayoutWindowDetachEventHandler(m_wnd, &htmlayout::event_handler::element_proc,
                                          static_cast<htmlayout::event_handler*>(this));
    m_owner = nullptr;
    m_wnd = nullptr;
}

LRESULT HWndRender::WindowProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled)
{
    handled = FALSE;
    // A message for a window that no longer exists returns 0 with handled still FALSE.
    if (!wnd || !IsWindow(wnd))
        return 0;
    // This engine call does no default processing; when handled comes back FALSE, that is left to
    // the caller.
    return HTMLayoutProcND(wnd, message, wParam, lParam, &handled);
}

bool HWndRender::LoadHtml(const BYTE* data, DWORD size)
{
    return m_wnd && HTMLayoutLoadHtml(m_wnd, data, size) == TRUE;
}

bool HWndRender::LoadFile(LPCWSTR path)
{
    return m_wnd && path && HTMLayoutLoadFile(m_wnd, path) == TRUE;
}
