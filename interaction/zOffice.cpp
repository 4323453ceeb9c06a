/*
 * Opens a document in stages and takes it down again in roughly the reverse order. Open makes a
 * hidden frame window, LoadDocument finds the class, builds the temporary storage, fills it and
 * creates the server, and Activate asks the object to show itself in the frame. The server answers
 * that request by calling back into the site, which is where the view and the in-place object are
 * filled in. Member pointers are null whenever nothing is held, and Close relies on this to clean
 * up after a failure at any stage.
 */
#include "interaction/zOffice.h"

#include <atomic>
#include <cstdio>

namespace {

const wchar_t kFrameClassName[] = L"DSOFramerDocWnd";
// How long CreateServer blocks its thread between loading the object and running it.
const DWORD kRunSettleMs = 250;
std::atomic<LONG> g_liveSites{0};

template<typename T> void ReleaseAndClear(T*& object)
{
    if (object != nullptr) {
        object->Release();
        object = nullptr;
    }
}

// Shows the wait cursor while an object lives.
class WaitCursor {
public:
    // SetCursor returns the cursor it replaces; the destructor puts that one back on every way out
    // of the scope, early returns included.
    WaitCursor() : m_previous(::SetCursor(::LoadCursorW(nullptr, IDC_WAIT))) { }
    ~WaitCursor() { ::SetCursor(m_previous); }

private:
    HCURSOR m_previous;
};

} // namespace

zOffice::zOffice() : CAxSite(nullptr)
{
    ++g_liveSites;
}

zOffice::~zOffice()
{
    --g_liveSites;
}

LONG zOffice::LiveCount()
{
    return g_liveSites.load();
}

bool zOffice::Open(const std::wstring& path, int type, HWND parent, const RECT& rect)
{
    m_parent = parent;
    // On failure no frame, storage or server is held yet, so there is nothing to close.
    if (!CreateFrameWindow(parent, rect))
        return false;
    m_rect = rect;
    if (!LoadDocument(path, nullptr)) {
        Close();
        return false;
    }
    Activate();
    ::ShowWindow(m_frame, SW_SHOWNORMAL);
    m_type = type;
    if (parent != nullptr) {
        // WindowFromPoint takes screen coordinates and passes over hidden windows, so the frame is
        // shown before this. The focus goes to whatever window then lies at the rectangle's top
        // left corner, which may be the document's own.
        POINT corner = {rect.left, rect.top};
        ::ClientToScreen(parent, &corner);
        ::SetFocus(::WindowFromPoint(corner));
    }
    return true;
}

bool zOffice::CreateFrameWindow(HWND parent, const RECT& rect)
{
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    WNDCLASSW existing = {};
    // The class is registered once per module. Another thread may register it between this test
    // and the call below, so "already exists" counts as success.
    if (!::GetClassInfoW(instance, kFrameClassName, &existing)) {
        WNDCLASSW wc = {};
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = FrameWindowProc;
        wc.hInstance = instance;
        wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = kFrameClassName;
        if (::RegisterClassW(&wc) == 0 && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
            return false;
    }
    // Messages sent while the window is being created arrive before the site pointer is stored in
    // it, so FrameWindowProc must cope with a null site.
    m_frame = ::CreateWindowExW(WS_EX_CONTROLPARENT, kFrameClassName, nullptr,
                                WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, rect.left, rect.top,
                                rect.right - rect.left, rect.bottom - rect.top, parent, nullptr, instance, nullptr);
    if (m_frame == nullptr)
        return false;
    ::SetWindowLongPtrW(m_frame, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    ::ShowWindow(m_frame, SW_HIDE);
    SetHost(m_frame);
    return true;
}

bool zOffice::LoadDocument(const std::wstring& path, const CLSID* givenClass)
{
    CLSID classId = {};
    // A class given by the caller wins; otherwise the file decides, and a file without a known
    // class ends the load.
    if (givenClass != nullptr)
        classId = *givenClass;
    else if (FAILED(::GetClassFile(path.c_str(), &classId)))
        return false;
    // The registry may redirect an old class to a newer one; when it does not, the class stays as
    // found.
    CLSID newer = {};
    if (SUCCEEDED(::OleGetAutoConvert(classId, &newer)))
        classId = newer;
    if (!CreateStorage(classId))
        return false;
    // May replace classId with the class of the object that really read the file, so it has to run
    // before CreateServer uses it.
    CopyFileIn(path, classId);
    return CreateServer(path, classId);
}

bool zOffice::CreateStorage(const CLSID& classId)
{
    wchar_t name[32];
    // For example, tick count 0x1000 and Data1 0x20906 give "OLEDocument21906". With eight hex
    // digits at most, the name needs 20 characters including the terminator.
    std::swprintf(name, 32, L"OLEDocument%X", static_cast<unsigned>(::GetTickCount() | classId.Data1));
    // With a null name the system picks a temporary file name.
    if (FAILED(::StgCreateDocfile(
            nullptr, STGM_DELETEONRELEASE | STGM_TRANSACTED | STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0,
            &m_rootStorage))) {
        m_rootStorage = nullptr;
        return false;
    }
    if (FAILED(m_rootStorage->CreateStorage(name, STGM_TRANSACTED | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0, 0,
                                            &m_docStorage))) {
        m_docStorage = nullptr;
        return false;
    }
    // Names are unique within a storage whatever the element's kind: the stream gets its own.
    const std::wstring streamName = std::wstring(name) + L"ViewState";
    // ActivateMe hands this stream to the view it creates.
    if (FAILED(m_rootStorage->CreateStream(streamName.c_str(), STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0, 0,
                                           &m_viewState))) {
        m_viewState = nullptr;
        return false;
    }
    return SUCCEEDED(::WriteClassStg(m_docStorage, classId));
}

void zOffice::CopyFileIn(const std::wstring& path, CLSID& classId)
{
    // Opened so that others may still read the file but not write it during the copy. Nothing is
    // committed to the source, so it stays unchanged.
    IStorage* source = nullptr;
    if (SUCCEEDED(
            ::StgOpenStorage(path.c_str(), nullptr, STGM_TRANSACTED | STGM_SHARE_DENY_WRITE, nullptr, 0, &source))) {
        // A compound file: its streams and storages go over whole.
        if (SUCCEEDED(source->CopyTo(0, nullptr, nullptr, m_docStorage)))
            m_docStorage->Commit(STGC_OVERWRITE);
        source->Release();
        return;
    }
    // Any other file: its server reads it and saves it into the storage.
    IMoniker* moniker = nullptr;
    IBindCtx* context = nullptr;
    IPersistStorage* persist = nullptr;
    // Each step runs only if the one before it succeeded; the releases at the end skip the
    // pointers that were never filled.
    if (SUCCEEDED(::CreateFileMoniker(path.c_str(), &moniker)) && SUCCEEDED(::CreateBindCtx(0, &context)) &&
        SUCCEEDED(moniker->BindToObject(context, nullptr, IID_IPersistStorage, reinterpret_cast<void**>(&persist)))) {
        CLSID boundClass = {};
        if (SUCCEEDED(persist->GetClassID(&boundClass)))
            classId = boundClass;
        // FALSE says this is not the storage the object was loaded from, so it writes a copy.
        // SaveCompleted then lets it go back to normal use of its own storage.
        if (SUCCEEDED(persist->Save(m_docStorage, FALSE)))
            persist->SaveCompleted(nullptr);
    }
    ReleaseAndClear(persist);
    ReleaseAndClear(context);
    ReleaseAndClear(moniker);
}

bool zOffice::CreateServer(const std::wstring& path, const CLSID& classId)
{
    IUnknown* server = nullptr;
    if (FAILED(::CoCreateInstance(
            classId, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER,
            IID_IUnknown, reinterpret_cast<void**>(&server))))
        return false;

    // Stays a failure when the server offers neither way of loading, or when the file's moniker or
    // display name cannot be made.
    HRESULT loaded = E_FAIL;
    IPersistStorage* persistStorage = nullptr;
    IPersistFile* persistFile = nullptr;
    if (SUCCEEDED(server->QueryInterface(IID_IPersistStorage, reinterpret_cast<void**>(&persistStorage)))) {
        // Storage comes first, as it holds the copied document; only a server without
        // IPersistStorage is given the file itself, opened for reading.
        loaded = m_docStorage != nullptr ? persistStorage->Load(m_docStorage) : persistStorage->InitNew(nullptr);
        persistStorage->Release();
    } else if (SUCCEEDED(server->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persistFile)))) {
        IMoniker* moniker = nullptr;
        IBindCtx* context = nullptr;
        LPOLESTR displayName = nullptr;
        if (SUCCEEDED(::CreateFileMoniker(path.c_str(), &moniker)) && SUCCEEDED(::CreateBindCtx(0, &context)) &&
            SUCCEEDED(moniker->GetDisplayName(context, nullptr, &displayName))) {
            loaded = persistFile->Load(displayName, 0);
            ::CoTaskMemFree(displayName);
        }
        ReleaseAndClear(context);
        ReleaseAndClear(moniker);
        persistFile->Release();
    }
    // m_object carries its own reference, so the first pointer to the server is released on both
    // paths.
    if (FAILED(loaded) || FAILED(server->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&m_object)))) {
        m_object = nullptr;
        server->Release();
        return false;
    }
    server->Release();

    ::Sleep(kRunSettleMs);
    ::OleRun(m_object);
    // The running lock is taken only after this succeeds, so releasing the object is enough here,
    // and Close will then skip its object part.
    if (FAILED(m_object->SetClientSite(static_cast<IOleClientSite*>(this)))) {
        ReleaseAndClear(m_object);
        return false;
    }
    ::OleLockRunning(m_object, TRUE, FALSE);
    m_object->SetHostNames(L"Framer Ex", L"Document");
    // Zero marks "no connection"; Close tests it before calling Unadvise.
    if (FAILED(m_object->Advise(static_cast<IAdviseSink*>(this), &m_adviseConnection)))
        m_adviseConnection = 0;
    return true;
}

void zOffice::Activate()
{
    WaitCursor wait;
    // A view means ActivateMe has already run, so a second activation does nothing.
    if (m_object == nullptr || m_view != nullptr)
        return;
    RECT client = {};
    ::GetClientRect(m_frame, &client);
    IOleClientSite* site = static_cast<IOleClientSite*>(this);
    // During this call the server calls back ActivateMe, OnInPlaceActivate and GetWindowContext.
    // Only the answer "invalid verb" leads to the plain show verb; other failures are not retried.
    if (m_object->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, site, -1, m_frame, &client) == OLEOBJ_E_INVALIDVERB)
        m_object->DoVerb(OLEIVERB_SHOW, nullptr, site, -1, m_frame, &client);
}

void zOffice::Close()
{
    // The view is deactivated before it is hidden and closed, and loses its site last, while the
    // site's frame window still exists.
    if (m_view != nullptr) {
        m_view->UIActivate(FALSE);
        if (m_inPlaceObject != nullptr) {
            m_inPlaceObject->InPlaceDeactivate();
            ReleaseAndClear(m_inPlaceObject);
        }
        m_view->Show(FALSE);
        m_view->CloseView(0);
        m_view->SetInPlaceSite(nullptr);
        ReleaseAndClear(m_view);
    }
    // The in-place object can be set without a view, when OnInPlaceActivate ran but ActivateMe did
    // not.
    ReleaseAndClear(m_inPlaceObject);
    if (m_object != nullptr) {
        // Changes are dropped without asking the user.
        m_object->Close(OLECLOSE_NOSAVE);
        m_object->SetClientSite(nullptr);
        if (m_adviseConnection != 0)
            m_object->Unadvise(m_adviseConnection);
        m_adviseConnection = 0;
        ::OleLockRunning(m_object, FALSE, FALSE);
        ReleaseAndClear(m_object);
    }
    ::CoDisconnectObject(static_cast<IOleClientSite*>(this), 0);
    // The inner storage and the stream go before the root they were created in.
    ReleaseAndClear(m_docStorage);
    ReleaseAndClear(m_viewState);
    // The temporary file goes with the root storage.
    ReleaseAndClear(m_rootStorage);
    DestroyFrameWindow();
}

void zOffice::DestroyFrameWindow()
{
    if (m_frame == nullptr)
        return;
    // The frame must not reach the site once the site may be gone.
    ::SetWindowLongPtrW(m_frame, GWLP_USERDATA, 0);
    // A window can be destroyed only by the thread that made it. From another thread WM_CLOSE is
    // posted instead, and DefWindowProc destroys the window when its own thread handles it.
    if (::GetWindowThreadProcessId(m_frame, nullptr) == ::GetCurrentThreadId())
        ::DestroyWindow(m_frame);
    else
        ::PostMessageW(m_frame, WM_CLOSE, 0, 0);
    m_frame = nullptr;
    SetHost(nullptr);
}

POINT zOffice::GetScreenCentre() const
{
    // A rectangle from (100, 50) to (500, 350) gives (300, 200); without a parent this is taken as
    // a screen position already.
    POINT centre = {(m_rect.left + m_rect.right) / 2, (m_rect.top + m_rect.bottom) / 2};
    if (m_parent != nullptr)
        ::ClientToScreen(m_parent, &centre);
    return centre;
}

void zOffice::FocusCentre()
{
    const HWND target = ::WindowFromPoint(GetScreenCentre());
    ::SetFocus(target);
    // The two corners are mapped as two points. If the target lies at (100, 50) in the parent,
    // that same rectangle becomes (0, 0) to (400, 300).
    RECT area = m_rect;
    if (m_parent != nullptr)
        ::MapWindowPoints(m_parent, target, reinterpret_cast<POINT*>(&area), 2);
    ::InvalidateRect(target, &area, TRUE);
}

LRESULT CALLBACK zOffice::FrameWindowProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    zOffice* site = reinterpret_cast<zOffice*>(::GetWindowLongPtrW(wnd, GWLP_USERDATA));
    switch (message) {
    case WM_SIZE:
        // A minimized window reports no useful size, and there is no view until ActivateMe stores
        // one.
        if (wParam != SIZE_MINIMIZED && site != nullptr && site->m_view != nullptr) {
            // The new width is in the low word and the height in the high word: 0x01E00280 gives
            // 640 by 480.
            RECT rect = {0, 0, LOWORD(lParam), HIWORD(lParam)};
            site->m_view->SetRect(&rect);
        }
        return 0;
    case WM_NCDESTROY:
        ::SetWindowLongPtrW(wnd, GWLP_USERDATA, 0);
        break;
    default:
        break;
    }
    return ::DefWindowProcW(wnd, message, wParam, lParam);
}
