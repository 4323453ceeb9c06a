// The document's view: in-place activation inside the container's window, the view window that shows
// one page, and the presentation's full-screen show window.

#include "Document.h"
#include "WindowClasses.h"

#include <cstdio>
#include <string>

namespace {

const wchar_t kShowTitlePrefix[] = L"WPS\u6f14\u793a \u5e7b\u706f\u7247\u653e\u6620 - ";

// Null until the creating method has stored the pointer, and null again after WM_NCDESTROY. The
// window holds no reference on the document.
Document* DocumentOf(HWND wnd)
{
    return reinterpret_cast<Document*>(::GetWindowLongPtrW(wnd, GWLP_USERDATA));
}

const wchar_t* PageNoun(DocKind kind)
{
    switch (kind) {
    case DocKind::Show:
        return L"slide";
    case DocKind::Sheet:
        return L"sheet";
    default:
        return L"page";
    }
}

bool CtrlHeld()
{
    // The high bit of the returned short means the key is down, which makes the value negative.
    return ::GetKeyState(VK_CONTROL) < 0;
}

// A document's window or its show paints the whole client area each time.
void PaintWhole(HWND wnd, const Document& document, bool show)
{
    PAINTSTRUCT paint;
    // BeginPaint also validates the update region; without it Windows would keep sending WM_PAINT.
    HDC dc = ::BeginPaint(wnd, &paint);
    RECT client;
    ::GetClientRect(wnd, &client);
    document.Paint(dc, client, show);
    ::EndPaint(wnd, &paint);
}

} // namespace

LRESULT CALLBACK ViewWindowProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    Document* document = DocumentOf(wnd);
    // CreateWindowExW sends messages before it returns, and so before the document pointer is
    // stored. They get the default handling here.
    if (document == nullptr)
        return ::DefWindowProcW(wnd, message, wParam, lParam);
    switch (message) {
    case WM_PAINT:
        PaintWhole(wnd, *document, false);
        return 0;
    case WM_GETDLGCODE:
        // Asks a dialog-style message loop to leave all keys to this window, so page keys and F5
        // reach WM_KEYDOWN.
        return DLGC_WANTALLKEYS;
    case WM_KEYDOWN: {
        const bool sheet = document->Kind() == DocKind::Sheet;
        if (wParam == VK_NEXT || wParam == VK_PRIOR) {
            // A spreadsheet turns sheets only with Ctrl held; plain page keys stay within its sheet.
            if (!sheet || CtrlHeld())
                document->TurnPage(wParam == VK_NEXT ? 1 : -1);
        } else if (wParam == VK_F5 && document->Kind() == DocKind::Show) {
            document->StartShow();
        }
        return 0;
    }
    case WM_MOUSEWHEEL:
        // Only the sign of the delta counts: -120, the wheel turned towards the user, gives step
        // 1, and 120 gives -1. Ctrl is not consulted here, even for a spreadsheet.
        document->TurnPage(GET_WHEEL_DELTA_WPARAM(wParam) < 0 ? 1 : -1);
        return 0;
    case WM_LBUTTONDOWN:
        ::SetFocus(wnd);
        return 0;
    case WM_NCDESTROY:
        // The last message a window gets. Dropping both pointers here, the document's handle and
        // the window's user data, keeps either side from using the other afterwards.
        document->OnViewWindowGone();
        ::SetWindowLongPtrW(wnd, GWLP_USERDATA, 0);
        break;
    default:
        break;
    }
    return ::DefWindowProcW(wnd, message, wParam, lParam);
}

LRESULT CALLBACK ShowWindowProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    Document* document = DocumentOf(wnd);
    if (document == nullptr)
        return ::DefWindowProcW(wnd, message, wParam, lParam);
    switch (message) {
    case WM_PAINT:
        PaintWhole(wnd, *document, true);
        return 0;
    case WM_LBUTTONDOWN:
        document->TurnSlide(1);
        return 0;
    // Escape destroys the window inside this call, so WM_NCDESTROY has already cleared the
    // document's handle when DestroyWindow returns.
    case WM_KEYDOWN:
        if (wParam == VK_NEXT || wParam == VK_SPACE || wParam == VK_RIGHT || wParam == VK_DOWN)
            document->TurnSlide(1);
        else if (wParam == VK_PRIOR || wParam == VK_LEFT || wParam == VK_UP)
            document->TurnSlide(-1);
        else if (wParam == VK_ESCAPE)
            ::DestroyWindow(wnd);
        return 0;
    case WM_NCDESTROY:
        document->OnShowWindowGone();
        ::SetWindowLongPtrW(wnd, GWLP_USERDATA, 0);
        break;
    default:
        break;
    }
    return ::DefWindowProcW(wnd, message, wParam, lParam);
}

// Moves by step and ignores a move past either end. With three pages and m_page 2, step 1 gives 3,
// which is not below the size, so nothing changes and no repaint is asked for.
void Document::TurnPage(int step)
{
    const int page = m_page + step;
    if (page < 0 || page >= static_cast<int>(m_pages.size()))
        return;
    m_page = page;
    UpdateViewTitle();
    if (m_viewWindow != nullptr)
        ::InvalidateRect(m_viewWindow, nullptr, TRUE);
}

// The show's counterpart of TurnPage: it stops at the first and last slide without wrapping or
// closing the show, and works on m_slide alone.
void Document::TurnSlide(int step)
{
    const int slide = m_slide + step;
    if (slide < 0 || slide >= static_cast<int>(m_pages.size()))
        return;
    m_slide = slide;
    UpdateShowTitle();
    if (m_showWindow != nullptr)
        ::InvalidateRect(m_showWindow, nullptr, TRUE);
}

// Fills the area, then draws the text inside an 8-pixel margin, white on black for the show and
// black on white for the view. The index is used unchecked, so m_pages must hold an entry for it.
void Document::Paint(HDC dc, const RECT& area, bool showWindow) const
{
    const int index = showWindow ? m_slide : m_page;
    ::FillRect(dc, &area, static_cast<HBRUSH>(::GetStockObject(showWindow ? BLACK_BRUSH : WHITE_BRUSH)));
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, showWindow ? RGB(255, 255, 255) : RGB(0, 0, 0));
    RECT text = area;
    ::InflateRect(&text, -8, -8);
    const std::wstring& page = m_pages[static_cast<size_t>(index)];
    ::DrawTextW(dc, page.c_str(), static_cast<int>(page.size()), &text, DT_LEFT | DT_TOP | DT_WORDBREAK);
}

// The title reports the view's state: a presentation of 5 pages and 1200 bytes with m_page 1 reads
// "slide 2/5, 1200 bytes". The size is that of the raw contents, not of the page text.
void Document::UpdateViewTitle() const
{
    if (m_viewWindow == nullptr)
        return;
    wchar_t title[128];
    std::swprintf(title, 128, L"%ls %d/%d, %u bytes", PageNoun(m_class.kind), m_page + 1,
                  static_cast<int>(m_pages.size()), static_cast<unsigned>(m_contents.size()));
    ::SetWindowTextW(m_viewWindow, title);
}

void Document::UpdateShowTitle() const
{
    if (m_showWindow == nullptr)
        return;
    wchar_t position[64];
    // Slides are counted from one in the title: m_slide 0 of 3 gives " - slide 1/3".
    std::swprintf(position, 64, L" - slide %d/%d", m_slide + 1, static_cast<int>(m_pages.size()));
    ::SetWindowTextW(m_showWindow, (kShowTitlePrefix + m_objectName + position).c_str());
}

// Opens at most one show per document. A second call only brings the running show to the front and
// keeps its current slide.
void Document::StartShow()
{
    if (m_showWindow != nullptr) {
        ::SetForegroundWindow(m_showWindow);
        return;
    }
    // The show begins at the page the view is on; it must be set before UpdateShowTitle and the
    // first paint read it.
    m_slide = m_page;
    // A show covers the whole screen, above every other window.
    m_showWindow =
        ::CreateWindowExW(WS_EX_TOPMOST, kShowWindowClass, L"", WS_POPUP, 0, 0, ::GetSystemMetrics(SM_CXSCREEN),
                          ::GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr, ModuleHandle(), nullptr);
    if (m_showWindow == nullptr)
        return;
    ::SetWindowLongPtrW(m_showWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    // The title is set while the window is still hidden, so it is complete by the time the show
    // appears.
    UpdateShowTitle();
    ::ShowWindow(m_showWindow, SW_SHOW);
    ::SetForegroundWindow(m_showWindow);
}

void Document::CloseShowWindow()
{
    if (m_showWindow != nullptr)
        ::DestroyWindow(m_showWindow);
    // WM_NCDESTROY normally clears the handle during DestroyWindow; setting it here too makes a
    // second call harmless.
    m_showWindow = nullptr;
}

// Asks the site for permission, announces the activation, fetches parent window and position, then
// creates the view window. It returns S_OK at once when already active, so Show and UIActivate can
// both call it first, in either order.
HRESULT Document::ActivateInPlace()
{
    if (m_inPlaceActive)
        return S_OK;
    if (m_inPlaceSite == nullptr)
        return E_UNEXPECTED;
    // S_FALSE is a refusal too, and FAILED would let it through, hence the comparison with S_OK.
    if (m_inPlaceSite->CanInPlaceActivate() != S_OK)
        return E_FAIL;
    m_inPlaceSite->OnInPlaceActivate();
    HWND parent = nullptr;
    if (FAILED(m_inPlaceSite->GetWindow(&parent)))
        return E_FAIL;
    IOleInPlaceFrame* frame = nullptr;
    IOleInPlaceUIWindow* uiWindow = nullptr;
    // Stays all zero if GetWindowContext fails. The view is then created with no size and waits
    // for SetRect.
    RECT position = {};
    RECT clip = {};
    OLEINPLACEFRAMEINFO frameInfo = {};
    frameInfo.cb = sizeof(frameInfo);
    // Only the position is used. The frame and the UI window come with a reference each, which is
    // given back at once.
    if (SUCCEEDED(m_inPlaceSite->GetWindowContext(&frame, &uiWindow, &position, &clip, &frameInfo))) {
        if (frame != nullptr)
            frame->Release();
        if (uiWindow != nullptr)
            uiWindow->Release();
    }
    // Must come before CreateWindowExW, which finds the class by name. Repeated activations are
    // fine, as existing classes are skipped.
    RegisterWindowClasses();
    // Created without WS_VISIBLE: the view stays hidden until Show(TRUE).
    m_viewWindow = ::CreateWindowExW(0, kViewWindowClass, L"", WS_CHILD | WS_CLIPSIBLINGS | WS_TABSTOP, position.left,
                                     position.top, position.right - position.left, position.bottom - position.top,
                                     parent, nullptr, ModuleHandle(), nullptr);
    if (m_viewWindow == nullptr) {
        // Balances the OnInPlaceActivate above, so the site does not go on believing the object is
        // active.
        m_inPlaceSite->OnInPlaceDeactivate();
        return E_FAIL;
    }
    ::SetWindowLongPtrW(m_viewWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    m_rect = position;
    // Set only once the window exists, so a failed attempt can be repeated.
    m_inPlaceActive = true;
    UpdateViewTitle();
    return S_OK;
}

// IOleDocumentView

STDMETHODIMP Document::SetInPlaceSite(IOleInPlaceSite* site)
{
    if (site == m_inPlaceSite)
        return S_OK;
    // Must run while the old site is still held, because it sends that site its UI and in-place
    // deactivation calls.
    InPlaceDeactivate();
    if (m_inPlaceSite != nullptr)
        m_inPlaceSite->Release();
    m_inPlaceSite = site;
    if (m_inPlaceSite != nullptr)
        m_inPlaceSite->AddRef();
    return S_OK;
}

STDMETHODIMP Document::GetInPlaceSite(IOleInPlaceSite** site)
{
    // Having no site is not an error: the caller then gets S_OK and a null pointer.
    if (site == nullptr)
        return E_POINTER;
    *site = m_inPlaceSite;
    if (m_inPlaceSite != nullptr)
        m_inPlaceSite->AddRef();
    return S_OK;
}

STDMETHODIMP Document::GetDocument(IUnknown** document)
{
    if (document == nullptr)
        return E_POINTER;
    *document = static_cast<IPersistStorage*>(this);
    AddRef();
    return S_OK;
}

STDMETHODIMP Document::SetRect(LPRECT rect)
{
    if (rect == nullptr)
        return E_POINTER;
    // Kept even without a window, so GetRect can return it, but ActivateInPlace replaces it with
    // the site's position.
    m_rect = *rect;
    if (m_viewWindow != nullptr)
        ::MoveWindow(m_viewWindow, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, TRUE);
    return S_OK;
}

STDMETHODIMP Document::GetRect(LPRECT rect)
{
    if (rect == nullptr)
        return E_POINTER;
    *rect = m_rect;
    return S_OK;
}

STDMETHODIMP Document::SetRectComplex(LPRECT, LPRECT, LPRECT, LPRECT)
{
    return E_NOTIMPL;
}

STDMETHODIMP Document::Show(BOOL show)
{
    // Showing activates the view first if needed. Hiding only hides the window and leaves the view
    // active.
    if (show) {
        const HRESULT activated = ActivateInPlace();
        if (FAILED(activated))
            return activated;
        ::ShowWindow(m_viewWindow, SW_SHOW);
    } else if (m_viewWindow != nullptr) {
        ::ShowWindow(m_viewWindow, SW_HIDE);
    }
    return S_OK;
}

STDMETHODIMP Document::UIActivate(BOOL activate)
{
    if (!activate)
        return UIDeactivate();
    const HRESULT activated = ActivateInPlace();
    if (FAILED(activated))
        return activated;
    if (!m_uiActive) {
        // Set before the site is called, so a nested UIActivate from the site does not announce it
        // twice.
        m_uiActive = true;
        m_inPlaceSite->OnUIActivate();
    }
    ::SetFocus(m_viewWindow);
    return S_OK;
}

STDMETHODIMP Document::Open()
{
    return E_NOTIMPL;
}

STDMETHODIMP Document::CloseView(DWORD)
{
    return InPlaceDeactivate();
}

STDMETHODIMP Document::Clone(IOleInPlaceSite*, IOleDocumentView** view)
{
    if (view != nullptr)
        *view = nullptr;
    return E_NOTIMPL;
}

// IOleInPlaceObject

STDMETHODIMP Document::GetWindow(HWND* wnd)
{
    if (wnd == nullptr)
        return E_POINTER;
    *wnd = m_viewWindow;
    return m_viewWindow != nullptr ? S_OK : E_FAIL;
}

STDMETHODIMP Document::ContextSensitiveHelp(BOOL)
{
    return E_NOTIMPL;
}

// Undoes ActivateInPlace in reverse: UI state first, then the window, then the notice to the site.
// Without an active view it does nothing and returns S_OK, so CloseView and SetInPlaceSite call it
// unconditionally.
STDMETHODIMP Document::InPlaceDeactivate()
{
    UIDeactivate();
    if (!m_inPlaceActive)
        return S_OK;
    // Cleared before the window is destroyed and the site called, so a nested call returns early.
    m_inPlaceActive = false;
    if (m_viewWindow != nullptr)
        ::DestroyWindow(m_viewWindow);
    m_viewWindow = nullptr;
    if (m_inPlaceSite != nullptr)
        m_inPlaceSite->OnInPlaceDeactivate();
    return S_OK;
}

STDMETHODIMP Document::UIDeactivate()
{
    if (!m_uiActive)
        return S_OK;
    m_uiActive = false;
    // FALSE says that no undo state is kept, in line with ReactivateAndUndo, which is not
    // implemented.
    if (m_inPlaceSite != nullptr)
        m_inPlaceSite->OnUIDeactivate(FALSE);
    return S_OK;
}

STDMETHODIMP Document::SetObjectRects(LPCRECT position, LPCRECT)
{
    if (position == nullptr)
        return E_POINTER;
    // SetRect takes a non-const pointer, hence the copy. The clip rectangle is not used.
    RECT rect = *position;
    return SetRect(&rect);
}

STDMETHODIMP Document::ReactivateAndUndo()
{
    return E_NOTIMPL;
}
