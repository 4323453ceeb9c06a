/*
 * Answers an in-place control's questions about its container with one object that plays client
 * site, in-place site and frame. QueryInterface hands out the matching base of that object, and
 * all the bases share one reference count. On activation GetWindowContext passes the control its
 * frame, which is this same object, and the host's client area as its place. The remaining calls
 * keep no state: notifications are accepted with S_OK, and optional services are declined.
 */
#include "framework/AxSite.h"

namespace Win32xx {

CAxSite::CAxSite(HWND host) : m_host(host)
{
}

// Nothing is sent to the control: only later GetWindow and GetWindowContext calls answer with the
// new window.
void CAxSite::SetHost(HWND host)
{
    m_host = host;
}

STDMETHODIMP CAxSite::QueryInterface(REFIID iid, void** object)
{
    if (object == nullptr)
        return E_POINTER;
    // Each base has its own IUnknown, so that request must give the same pointer every time: COM
    // compares IUnknown pointers to tell whether two interfaces belong to one object.
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IOleClientSite))
        *object = static_cast<IOleClientSite*>(this);
    else if (IsEqualIID(iid, IID_IOleWindow) || IsEqualIID(iid, IID_IOleInPlaceSite))
        *object = static_cast<IOleInPlaceSite*>(this);
    else if (IsEqualIID(iid, IID_IOleInPlaceUIWindow) || IsEqualIID(iid, IID_IOleInPlaceFrame))
        *object = static_cast<IOleInPlaceFrame*>(this);
    else {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) CAxSite::AddRef()
{
    return static_cast<ULONG>(InterlockedIncrement(&m_refs));
}

STDMETHODIMP_(ULONG) CAxSite::Release()
{
    // The count is kept in a local because m_refs is gone once the object has deleted itself.
    const LONG refs = InterlockedDecrement(&m_refs);
    if (refs == 0)
        delete this;
    return static_cast<ULONG>(refs);
}

STDMETHODIMP CAxSite::SaveObject()
{
    return E_NOTIMPL;
}

STDMETHODIMP CAxSite::GetMoniker(DWORD, DWORD, IMoniker** moniker)
{
    if (moniker != nullptr)
        *moniker = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP CAxSite::GetContainer(IOleContainer** container)
{
    if (container != nullptr)
        *container = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP CAxSite::ShowObject()
{
    return S_OK;
}

STDMETHODIMP CAxSite::OnShowWindow(BOOL)
{
    return S_OK;
}

STDMETHODIMP CAxSite::RequestNewObjectLayout()
{
    return E_NOTIMPL;
}

STDMETHODIMP CAxSite::GetWindow(HWND* wnd)
{
    if (wnd == nullptr)
        return E_POINTER;
    *wnd = m_host;
    return S_OK;
}

STDMETHODIMP CAxSite::ContextSensitiveHelp(BOOL)
{
    return E_NOTIMPL;
}

STDMETHODIMP CAxSite::CanInPlaceActivate()
{
    return S_OK;
}

STDMETHODIMP CAxSite::OnInPlaceActivate()
{
    return S_OK;
}

STDMETHODIMP CAxSite::OnUIActivate()
{
    return S_OK;
}

STDMETHODIMP CAxSite::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document, LPRECT position,
                                       LPRECT clip, LPOLEINPLACEFRAMEINFO frameInfo)
{
    if (frame == nullptr || document == nullptr || position == nullptr || clip == nullptr || frameInfo == nullptr)
        return E_POINTER;
    *frame = static_cast<IOleInPlaceFrame*>(this);
    // The frame pointer is a new reference, which the caller releases. A null document tells the
    // control that the frame window serves as its document window too.
    AddRef();
    *document = nullptr;
    ::GetClientRect(m_host, position);
    ::GetClientRect(m_host, clip);
    frameInfo->fMDIApp = FALSE;
    // A child host names its parent as the frame window; a host without a parent names itself.
    frameInfo->hwndFrame = ::GetParent(m_host) != nullptr ? ::GetParent(m_host) : m_host;
    frameInfo->haccel = nullptr;
    frameInfo->cAccelEntries = 0;
    return S_OK;
}

STDMETHODIMP CAxSite::Scroll(SIZE)
{
    return E_NOTIMPL;
}

STDMETHODIMP CAxSite::OnUIDeactivate(BOOL)
{
    return S_OK;
}

STDMETHODIMP CAxSite::OnInPlaceDeactivate()
{
    return S_OK;
}

STDMETHODIMP CAxSite::DiscardUndoState()
{
    return E_NOTIMPL;
}

STDMETHODIMP CAxSite::DeactivateAndUndo()
{
    return E_NOTIMPL;
}

STDMETHODIMP CAxSite::OnPosRectChange(LPCRECT)
{
    return S_OK;
}

STDMETHODIMP CAxSite::GetBorder(LPRECT)
{
    // Refuses tool space around the control, so its whole area stays the client rectangle of the
    // host.
    return INPLACE_E_NOTOOLSPACE;
}

STDMETHODIMP CAxSite::RequestBorderSpace(LPCBORDERWIDTHS)
{
    return INPLACE_E_NOTOOLSPACE;
}

STDMETHODIMP CAxSite::SetBorderSpace(LPCBORDERWIDTHS)
{
    return S_OK;
}

STDMETHODIMP CAxSite::SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR)
{
    return S_OK;
}

STDMETHODIMP CAxSite::InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS)
{
    return E_NOTIMPL;
}

STDMETHODIMP CAxSite::SetMenu(HMENU, HOLEMENU, HWND)
{
    return S_OK;
}

STDMETHODIMP CAxSite::RemoveMenus(HMENU)
{
    return E_NOTIMPL;
}

STDMETHODIMP CAxSite::SetStatusText(LPCOLESTR)
{
    return S_OK;
}

STDMETHODIMP CAxSite::EnableModeless(BOOL)
{
    return S_OK;
}

STDMETHODIMP CAxSite::TranslateAccelerator(LPMSG, WORD)
{
    // S_FALSE reports the key as not translated, which leaves its handling to the control.
    return S_FALSE;
}

} // namespace Win32xx
