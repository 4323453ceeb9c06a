/*
 * Connects a window's message stream to the HTML engine held in m_render. WndProc offers each
 * message to ProcessMessage first, and those left unhandled go on to WndProcDefault. OnCreate
 * attaches the engine and loads the page once the window handle exists, and OnDestroy detaches it
 * before the base class handles the destruction. Both click handlers here decline the click, so a
 * subclass must override them to act on one.
 */
#include "interaction/HtmlWnd.h"

HtmlEvtHanler::HtmlEvtHanler()
{
    m_render.SetOwner(this);
}

HtmlEvtHanler::~HtmlEvtHanler() = default;

void HtmlEvtHanler::SetSource(LPCWSTR source, HINSTANCE instance)
{
    m_render.SetSource(source, instance);
}

void HtmlEvtHanler::OnAttach()
{
    m_render.SetOwner(this);
    // The hook has to be in place before Attach, because Attach loads the page and a nonzero
    // result must still be able to stop that.
    m_render.SetPreLoadHook(&HtmlEvtHanler::OnBeforeLoad);
    m_loaded = m_render.Attach(GetHtmlWindow());
    m_render.MapBehaviorEvent(HL_BUTTON_CLICK, &HtmlEvtHanler::OnButtonClick);
    m_render.MapBehaviorEvent(HL_MENU_ITEM_CLICK, &HtmlEvtHanler::OnMenuItemClick);
}

void HtmlEvtHanler::OnDetach()
{
    m_render.Detach();
}

LRESULT HtmlEvtHanler::ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled)
{
    return m_render.WindowProc(GetHtmlWindow(), message, wParam, lParam, handled);
}

BOOL HtmlEvtHanler::OnButtonClick(HELEMENT, HL_BEHAVIOR_EVENT_PARAMS&)
{
    return FALSE;
}

BOOL HtmlEvtHanler::OnMenuItemClick(HELEMENT, HL_BEHAVIOR_EVENT_PARAMS&)
{
    return FALSE;
}

HtmlWnd::~HtmlWnd()
{
    // The window goes while this part still exists, so the engine lets go of the handler first.
    if (IsWindow())
        Destroy();
}

int HtmlWnd::OnCreate(CREATESTRUCT* cs)
{
    OnAttach();
    return CWnd::OnCreate(cs);
}

void HtmlWnd::OnDestroy()
{
    OnDetach();
    CWnd::OnDestroy();
}

void HtmlWnd::PreRegisterClass(WNDCLASS& wc)
{
    wc.lpszClassName = kClassName;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
}

void HtmlWnd::PreCreate(CREATESTRUCT& cs)
{
    cs.lpszClass = kClassName;
    cs.style |= WS_CHILD | WS_VISIBLE;
}

LRESULT HtmlWnd::WndProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    BOOL handled = FALSE;
    const LRESULT result = ProcessMessage(message, wParam, lParam, handled);
    if (handled)
        return result;
    return WndProcDefault(message, wParam, lParam);
}
