// The COM side of the Office document site: what the embedded document's server calls back.

#include "interaction/zOffice.h"

// Each cast selects the base whose method table the caller expects, so the casts cannot be
// exchanged for a plain "this". IUnknown and IOleClientSite share one pointer, because COM
// compares IUnknown pointers to tell whether two interfaces belong to the same object.
STDMETHODIMP zOffice::QueryInterface(REFIID iid, void** object)
{
    if (object == nullptr)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IOleClientSite)
        *object = static_cast<IOleClientSite*>(this);
    else if (iid == IID_IAdviseSink)
        *object = static_cast<IAdviseSink*>(this);
    else if (iid == IID_IOleDocumentSite)
        *object = static_cast<IOleDocumentSite*>(this);
    else if (iid == IID_IOleWindow || iid == IID_IOleInPlaceUIWindow || iid == IID_IOleInPlaceFrame)
        *object = static_cast<IOleInPlaceFrame*>(this);
    else if (iid == IID_IOleInPlaceSite)
        *object = static_cast<IOleInPlaceSite*>(this);
    else if (iid == IID_IOleCommandTarget)
        *object = static_cast<IOleCommandTarget*>(this);
    else {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // Only a successful answer is counted; the caller owes one Release for it.
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) zOffice::AddRef()
{
    // Several bases declare AddRef and Release. These overrides serve them all, so every interface
    // shares the base site's single count.
    return CAxSite::AddRef();
}

STDMETHODIMP_(ULONG) zOffice::Release()
{
    return CAxSite::Release();
}

// IOleClientSite

STDMETHODIMP zOffice::SaveObject()
{
    if (m_object == nullptr)
        return E_FAIL;
    IPersistStorage* persist = nullptr;
    // Remains S_OK for an object without IPersistStorage, in which case nothing is written.
    HRESULT result = S_OK;
    if (SUCCEEDED(m_object->QueryInterface(IID_IPersistStorage, reinterpret_cast<void**>(&persist)))) {
        // TRUE says the target is the storage the object was loaded from, unlike the copy made in
        // CopyFileIn. SaveCompleted gets null because the object goes on using that same storage,
        // and it is called even when the save failed.
        result = persist->Save(m_docStorage, TRUE);
        persist->SaveCompleted(nullptr);
        persist->Release();
        // The storage is transacted, so what was saved takes hold only with this commit.
        if (SUCCEEDED(result))
            result = m_docStorage->Commit(STGC_DEFAULT);
    }
    return result;
}

STDMETHODIMP zOffice::OnShowWindow(BOOL)
{
    return E_NOTIMPL;
}
// IAdviseSink: the site keeps no picture of the document, so changes need no answer.

STDMETHODIMP_(void) zOffice::OnDataChange(FORMATETC*, STGMEDIUM*)
{
}
STDMETHODIMP_(void) zOffice::OnViewChange(DWORD, LONG)
{
}
STDMETHODIMP_(void) zOffice::OnRename(IMoniker*)
{
}
STDMETHODIMP_(void) zOffice::OnSave()
{
}
STDMETHODIMP_(void) zOffice::OnClose()
{
}

// IOleDocumentSite

STDMETHODIMP zOffice::ActivateMe(IOleDocumentView* view)
{
    RECT rect = {};
    ::GetClientRect(m_frame, &rect);
    IOleInPlaceSite* inPlaceSite = static_cast<IOleInPlaceSite*>(this);
    // A view passed in belongs to the server, so the site adds a reference to keep it. A view made
    // by CreateView below already comes with a reference for the site and gets no second one.
    if (view != nullptr) {
        view->SetInPlaceSite(inPlaceSite);
        view->AddRef();
    } else {
        if (m_object == nullptr)
            return E_FAIL;
        IOleDocument* document = nullptr;
        if (FAILED(m_object->QueryInterface(IID_IOleDocument, reinterpret_cast<void**>(&document))))
            return E_FAIL;
        const HRESULT created = document->CreateView(inPlaceSite, m_viewState, 0, &view);
        document->Release();
        if (FAILED(created) || view == nullptr)
            return E_OUTOFMEMORY;
        if (m_viewState != nullptr)
            view->ApplyViewState(m_viewState);
    }
    // The old view is released only after the new reference is held. If the server passes the same
    // view again, its count goes from one to two and back to one, never to zero.
    if (m_view != nullptr)
        m_view->Release();
    m_view = view;
    m_view->UIActivate(TRUE);
    // Sized before it is shown, so the view appears filling the frame; later size changes reach it
    // through FrameWindowProc.
    m_view->SetRect(&rect);
    m_view->Show(TRUE);
    return S_OK;
}

// IOleInPlaceUIWindow and IOleInPlaceFrame: no menus, borders or tool space are negotiated.

STDMETHODIMP zOffice::GetBorder(LPRECT)
{
    return S_OK;
}
STDMETHODIMP zOffice::RequestBorderSpace(LPCBORDERWIDTHS)
{
    return S_OK;
}
STDMETHODIMP zOffice::InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS)
{
    return S_OK;
}
STDMETHODIMP zOffice::RemoveMenus(HMENU)
{
    return S_OK;
}
STDMETHODIMP zOffice::TranslateAccelerator(LPMSG, WORD)
{
    return S_OK;
}

// IOleInPlaceSite

STDMETHODIMP zOffice::OnInPlaceActivate()
{
    // Asked for once and kept until Close; asking again on a later activation would overwrite the
    // pointer and lose its reference.
    if (m_object != nullptr && m_inPlaceObject == nullptr &&
        FAILED(m_object->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&m_inPlaceObject))))
        m_inPlaceObject = nullptr;
    return S_OK;
}

STDMETHODIMP zOffice::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document, LPRECT position,
                                       LPRECT clip, LPOLEINPLACEFRAMEINFO frameInfo)
{
    // Frame and document window are the same object, but the server releases each pointer
    // separately, so each one gets its own reference.
    if (frame != nullptr) {
        *frame = static_cast<IOleInPlaceFrame*>(this);
        AddRef();
    }
    if (document != nullptr) {
        *document = static_cast<IOleInPlaceUIWindow*>(this);
        AddRef();
    }
    // Position and clip are both the frame's whole client area, in the frame's coordinates, so the
    // document fills it.
    RECT client = {};
    ::GetClientRect(m_frame, &client);
    if (position != nullptr)
        *position = client;
    if (clip != nullptr)
        *clip = client;
    if (frameInfo != nullptr) {
        frameInfo->cb = sizeof(OLEINPLACEFRAMEINFO);
        frameInfo->fMDIApp = FALSE;
        // This is the viewer's parent window, not the site's own frame.
        frameInfo->hwndFrame = m_parent;
        frameInfo->haccel = nullptr;
        frameInfo->cAccelEntries = 0;
    }
    return S_OK;
}

STDMETHODIMP zOffice::DiscardUndoState()
{
    return S_OK;
}
STDMETHODIMP zOffice::DeactivateAndUndo()
{
    return S_OK;
}
STDMETHODIMP zOffice::OnPosRectChange(LPCRECT)
{
    return E_NOTIMPL;
}

// IOleCommandTarget: the document may ask for open, new, save, print and print preview; the site
// carries out none of its commands.

STDMETHODIMP zOffice::QueryStatus(const GUID* group, ULONG count, OLECMD* commands, OLECMDTEXT* text)
{
    // Only the standard commands, which have a null group, are known here.
    if (group != nullptr)
        return OLECMDERR_E_UNKNOWNGROUP;
    if (commands == nullptr)
        return E_INVALIDARG;
    for (ULONG i = 0; i < count; ++i) {
        switch (commands[i].cmdID) {
        case OLECMDID_OPEN:
        case OLECMDID_NEW:
        case OLECMDID_SAVE:
        case OLECMDID_PRINT:
        case OLECMDID_PRINTPREVIEW:
            commands[i].cmdf = OLECMDF_SUPPORTED | OLECMDF_ENABLED;
            break;
        default:
            // Zero flags mean the command is not supported.
            commands[i].cmdf = 0;
            break;
        }
    }
    if (text != nullptr) {
        // No status text is supplied: the length is zero, and the terminator is written only if
        // the caller's buffer has room for it.
        text->cwActual = 0;
        if (text->cwBuf > 0)
            text->rgwz[0] = L'\0';
    }
    return S_OK;
}

STDMETHODIMP zOffice::Exec(const GUID* group, DWORD, DWORD option, VARIANT*, VARIANT*)
{
    if (group != nullptr)
        return OLECMDERR_E_UNKNOWNGROUP;
    // A request for help gets its own code; any other option is answered as not supported,
    // whatever the command id.
    if (option == OLECMDEXECOPT_SHOWHELP)
        return OLECMDERR_E_NOHELP;
    return OLECMDERR_E_NOTSUPPORTED;
}
