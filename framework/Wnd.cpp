/*
 * Ties window handles to CWnd objects and routes window messages to them. Create and CreateEx make
 * a window, Attach takes over an existing one, and both routes end in Bind, which fills the window
 * map. StaticWindowProc then looks the object up for each message and runs its virtual WndProc
 * through DispatchGuarded, after which AfterMessage unbinds an object whose window is ending. Code
 * that calls handlers holds a copy of m_alive, because a handler may delete the object. During
 * creation the per-thread t_creating carries the object to the window's first message, when the
 * map has no entry yet.
 */
#include "framework/Wnd.h"

#include "framework/WinApp.h"
#include "framework/WindowMap.h"

namespace Win32xx {

namespace {

const wchar_t kDefaultClassName[] = L"Win32xx Window";

// The procedure an attached window had before the framework's, kept on the window itself: when the
// object is gone while the framework's procedure is still in the window's chain (another subclasser
// sits above it), messages still have to reach that procedure.
const wchar_t kPrevProcProperty[] = L"Win32xx.PrevWndProc";

// The object whose window is being created on this thread, bound at the window's first message.
thread_local CWnd* t_creating = nullptr;

// The fallback is the executable's module, so windows can be created even when there is no CWinApp
// object.
HINSTANCE AppInstance()
{
    CWinApp* app = GetApp();
    return app != nullptr ? app->GetInstanceHandle() : ::GetModuleHandleW(nullptr);
}

// Registers `wc` with the framework's procedure unless a class of that name exists; then `wc` describes
// the class the window will have.
bool EnsureClass(WNDCLASSW& wc, WNDPROC frameworkProc)
{
    WNDCLASSW existing = {};
    if (::GetClassInfoW(AppInstance(), wc.lpszClassName, &existing)) {
        // The existing class's procedure comes back in `wc`; CreateEx compares it with
        // StaticWindowProc to decide whether the window must be subclassed.
        wc = existing;
        return true;
    }
    wc.hInstance = AppInstance();
    wc.lpfnWndProc = frameworkProc;
    // With no class cursor Windows would not set an arrow when the pointer enters the window, and
    // the shape from the previous window would stay.
    if (wc.hCursor == nullptr)
        wc.hCursor = ::LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // IDC_ARROW
    return ::RegisterClassW(&wc) != 0;
}

} // namespace

CWnd::CWnd() : m_alive(std::make_shared<bool>(true))
{
}

// The flag is cleared before Destroy, so dispatches still on the stack, and those that
// DestroyWindow causes here, skip AfterMessage. Unbinding is then left to the last step of
// Destroy.
CWnd::~CWnd()
{
    *m_alive = false;
    Destroy();
}

HWND CWnd::Create(HWND parent)
{
    WNDCLASSW wc = {};
    PreRegisterClass(wc);

    CREATESTRUCTW cs = {};
    cs.lpszClass = wc.lpszClassName;
    cs.hwndParent = parent;
    cs.style = WS_VISIBLE | (parent != nullptr ? WS_CHILD : WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_CLIPSIBLINGS);
    // CW_USEDEFAULT has a meaning only for overlapped windows. A child starts at 0, 0 with no size
    // unless PreCreate fills these in.
    if (parent == nullptr) {
        cs.x = CW_USEDEFAULT;
        cs.y = CW_USEDEFAULT;
        cs.cx = CW_USEDEFAULT;
        cs.cy = CW_USEDEFAULT;
    }
    PreCreate(cs);

    // The class PreRegisterClass described is registered with its settings even when PreCreate names it
    // again; any other class name is created as it stands.
    if (wc.lpszClassName != nullptr && cs.lpszClass != nullptr && lstrcmpiW(wc.lpszClassName, cs.lpszClass) == 0)
        EnsureClass(wc, StaticWindowProc);

    // WS_VISIBLE is held back so that OnInitialUpdate, called at the end of CreateEx, works on a
    // hidden window. The bit stays in cs.style for the test below.
    CreateEx(cs.dwExStyle, cs.lpszClass, cs.lpszName, cs.style & ~WS_VISIBLE, cs.x, cs.y, cs.cx, cs.cy, cs.hwndParent,
             cs.hMenu, cs.lpCreateParams);

    // PreCreate can keep the window hidden by clearing WS_VISIBLE. When both size bits are set,
    // maximized wins.
    if (IsWindow() && (cs.style & WS_VISIBLE) != 0) {
        if (cs.style & WS_MAXIMIZE)
            ShowWindow(SW_MAXIMIZE);
        else if (cs.style & WS_MINIMIZE)
            ShowWindow(SW_MINIMIZE);
        else
            ShowWindow(SW_SHOWNORMAL);
    }
    return m_wnd;
}

HWND CWnd::CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU menuOrId, LPVOID param)
{
    // One object serves one window at a time; the present window must be destroyed or detached
    // first.
    if (m_wnd != nullptr)
        return nullptr;

    WNDCLASSW wc = {};
    // A null or empty class name selects the framework's default class. The pointer comparison
    // below holds only in that case, so a caller's own class is not given the white background.
    wc.lpszClassName = (className != nullptr && *className != L'\0') ? className : kDefaultClassName;
    if (wc.lpszClassName == kDefaultClassName)
        wc.hbrBackground = static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
    if (!EnsureClass(wc, StaticWindowProc))
        return nullptr;

    // Creation runs handlers such as OnCreate, which may delete this object. The local copy can
    // still be read afterwards, when members cannot.
    const std::shared_ptr<bool> alive = m_alive;
    m_destroying = false;
    // Creations nest: a handler of the window being made may create another window on the same
    // thread, so the outer value is saved and put back.
    CWnd* previous = t_creating;
    // A window of the framework's class is bound at its first message, so OnCreate can already use
    // m_wnd. For another class procedure the slot is null, which keeps this object from being
    // bound to some other window created meanwhile; Attach binds it below.
    t_creating = (wc.lpfnWndProc == StaticWindowProc) ? this : nullptr;
    HWND wnd = ::CreateWindowExW(exStyle, wc.lpszClassName, windowName, style, x, y, width, height, parent, menuOrId,
                                 AppInstance(), param);
    t_creating = previous;
    if (!*alive)
        return nullptr;

    // Creation can fail after the first message has bound the object, for example when OnCreate
    // returns -1. If WM_NCDESTROY has not undone the binding, it is undone here so the object can
    // be used again.
    if (wnd == nullptr || !::IsWindow(wnd)) {
        if (m_wnd != nullptr)
            Unbind();
        return nullptr;
    }
    // A control that cannot be subclassed is destroyed, since the caller gets null and would have
    // no handle to clean up with.
    if (wc.lpfnWndProc != StaticWindowProc && !Attach(wnd)) {
        ::DestroyWindow(wnd);
        return nullptr;
    }

    // By now both kinds of window are bound. This handler may delete the object or destroy the
    // window, so the flag is tested before any member is read.
    OnInitialUpdate();
    if (!*alive)
        return nullptr;
    return IsWindow() ? m_wnd : nullptr;
}

HWND CWnd::CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect, HWND parent,
                    UINT id, LPVOID param)
{
    // The rectangle holds edges, so left 10 and right 110 give a width of 100. Windows takes a
    // child's control id through the menu parameter, hence the cast of `id`.
    return CreateEx(exStyle, className, windowName, style, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, parent, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), param);
}

void CWnd::Destroy()
{
    if (m_wnd == nullptr)
        return;
    // DestroyWindow delivers WM_DESTROY and WM_NCDESTROY before it returns, and AfterMessage
    // normally clears m_wnd on the second. That is why m_wnd is tested again below.
    if (!m_destroying && ::IsWindow(m_wnd))
        ::DestroyWindow(m_wnd);
    // A window whose WM_NCDESTROY never reached the framework (or that is being destroyed right now,
    // with its object going away inside a handler) is unbound here.
    if (m_wnd != nullptr)
        Unbind();
}

BOOL CWnd::Attach(HWND wnd)
{
    // A handle already in the map is refused, even when it belongs to this object, so the
    // framework's procedure is not installed twice and then recorded as its own predecessor.
    if (m_wnd != nullptr || wnd == nullptr || !::IsWindow(wnd) || WindowMap::Find(wnd) != nullptr)
        return FALSE;
    // Binding comes before the procedure is swapped, because messages arriving after the swap must
    // find the object in the map.
    if (!Bind(wnd))
        return FALSE;
    m_destroying = false;
    m_prevWindowProc =
        reinterpret_cast<WNDPROC>(::SetWindowLongPtrW(wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(StaticWindowProc)));
    ::SetPropW(wnd, kPrevProcProperty, reinterpret_cast<HANDLE>(m_prevWindowProc));
    return TRUE;
}

BOOL CWnd::AttachDlgItem(UINT id, HWND dialog)
{
    // A missing control gives a null handle, which Attach turns into FALSE.
    return Attach(::GetDlgItem(dialog, static_cast<int>(id)));
}

HWND CWnd::Detach()
{
    // The handle is copied before Unbind clears m_wnd. The window itself lives on, and its
    // destruction is now up to the caller; null means nothing was bound.
    HWND wnd = m_wnd;
    if (wnd != nullptr)
        Unbind();
    return wnd;
}

CWnd* CWnd::GetCWndPtr(HWND wnd)
{
    return WindowMap::Find(wnd);
}

bool CWnd::Bind(HWND wnd)
{
    // m_wnd is set only after the map accepts the pair, so a refused object does not claim a
    // window that belongs to another.
    if (!WindowMap::Add(wnd, this))
        return false;
    m_wnd = wnd;
    return true;
}

void CWnd::Unbind()
{
    HWND wnd = m_wnd;
    WindowMap::Remove(wnd, this);
    m_wnd = nullptr;
    // Null for windows of the framework's own classes. Their class procedure stays in place, and
    // once the map entry is gone StaticWindowProc hands their messages to DefWindowProcW.
    if (m_prevWindowProc != nullptr) {
        // The old procedure may be written back only while the framework's is on top. Doing so
        // beneath another subclasser would throw that subclasser out of the chain.
        const bool outermost =
            ::IsWindow(wnd) && reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(wnd, GWLP_WNDPROC)) == StaticWindowProc;
        // Below another subclasser the framework's procedure stays in the chain and keeps forwarding
        // through the window's property until WM_NCDESTROY.
        if (outermost) {
            ::SetWindowLongPtrW(wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_prevWindowProc));
            ::RemovePropW(wnd, kPrevProcProperty);
        }
        // Forgotten in both cases, so that a later window of this object does not forward to the
        // old control's procedure.
        m_prevWindowProc = nullptr;
    }
}

BOOL CWnd::PreTranslateMessage(MSG* msg)
{
    return FALSE;
}

void CWnd::PreRegisterClass(WNDCLASS& wc)
{
}

void CWnd::PreCreate(CREATESTRUCT& cs)
{
}

int CWnd::OnCreate(CREATESTRUCT* cs)
{
    return 0;
}

void CWnd::OnInitialUpdate()
{
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    return FALSE;
}

LRESULT CWnd::OnNotify(WPARAM wParam, LPARAM lParam)
{
    return 0;
}

void CWnd::OnDraw(CDC* dc)
{
}

BOOL CWnd::OnEraseBkgnd(CDC* dc)
{
    return FALSE;
}

void CWnd::OnClose()
{
    Destroy();
}

void CWnd::OnDestroy()
{
}

// Overrides pass on what they do not handle; a message they keep to themselves never reaches
// OnCommand, OnNotify and the other handlers called by WndProcDefault.
LRESULT CWnd::WndProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    return WndProcDefault(message, wParam, lParam);
}

LRESULT CWnd::WndProcDefault(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A handler may delete this object (a window that deletes itself in OnDestroy, a button whose
    // command closes its own window): the default handling then runs from these copies.
    const std::shared_ptr<bool> alive = m_alive;
    const HWND wnd = m_wnd;
    const WNDPROC previous = m_prevWindowProc;
    switch (message) {
    case WM_CREATE: {
        const int result = OnCreate(reinterpret_cast<CREATESTRUCT*>(lParam));
        // A nonzero result goes straight back to Windows as the answer to WM_CREATE, where -1
        // makes the creation fail.
        if (result != 0)
            return result;
        break;
    }
    case WM_COMMAND:
        if (OnCommand(wParam, lParam))
            return 0;
        break;
    case WM_NOTIFY: {
        const LRESULT result = OnNotify(wParam, lParam);
        if (result != 0)
            return result;
        break;
    }
    case WM_CLOSE:
        // WM_CLOSE stops here because DefWindowProcW would destroy the window even when an
        // override of OnClose chose to keep it open.
        OnClose();
        return 0;
    case WM_DESTROY:
        // Default handling still follows, since an attached control's own procedure may need
        // WM_DESTROY to release what it holds.
        OnDestroy();
        break;
    case WM_ERASEBKGND: {
        CDC dc(reinterpret_cast<HDC>(wParam));
        // When the handler returns FALSE, default processing follows and can fill the background
        // with the class brush.
        if (OnEraseBkgnd(&dc))
            return TRUE;
        break;
    }
    case WM_PAINT:
        // Attached controls paint themselves.
        if (m_prevWindowProc != nullptr)
            break;
        PaintWithOnDraw();
        return 0;
    default:
        break;
    }
    // With the object gone, this repeats the choice FinalWindowProc makes, using only locals.
    if (!*alive) {
        if (previous != nullptr)
            return ::CallWindowProcW(previous, wnd, message, wParam, lParam);
        return ::DefWindowProcW(wnd, message, wParam, lParam);
    }
    return FinalWindowProc(message, wParam, lParam);
}

LRESULT CWnd::FinalWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (m_prevWindowProc != nullptr)
        return ::CallWindowProcW(m_prevWindowProc, m_wnd, message, wParam, lParam);
    return ::DefWindowProcW(m_wnd, message, wParam, lParam);
}

LRESULT CALLBACK CWnd::StaticWindowProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWnd* object = WindowMap::Find(wnd);
    // The slot is tested on whichever message comes first, because a top-level window can receive
    // WM_GETMINMAXINFO before WM_NCCREATE.
    if (object == nullptr && t_creating != nullptr && t_creating->m_wnd == nullptr) {
        object = t_creating;
        // Emptied before the handler runs, so that a child created inside OnCreate is not taken
        // for this object's window.
        t_creating = nullptr;
        if (!object->Bind(wnd))
            object = nullptr;
    }
    if (object == nullptr) {
        WNDPROC previous = reinterpret_cast<WNDPROC>(::GetPropW(wnd, kPrevProcProperty));
        if (previous != nullptr) {
            // WM_NCDESTROY is the window's last message, so the property is removed now;
            // `previous` was read beforehand and still gets the message.
            if (message == WM_NCDESTROY)
                ::RemovePropW(wnd, kPrevProcProperty);
            return ::CallWindowProcW(previous, wnd, message, wParam, lParam);
        }
        return ::DefWindowProcW(wnd, message, wParam, lParam);
    }
    return object->DispatchGuarded(message, [&] { return object->WndProc(message, wParam, lParam); });
}

void CWnd::PaintWithOnDraw()
{
    // The null rectangle and FALSE only ask whether an update region exists; the call does not
    // erase the background.
    if (::GetUpdateRect(m_wnd, nullptr, FALSE)) {
        CPaintDC dc(m_wnd);
        OnDraw(&dc);
    } else {
        CClientDC dc(m_wnd);
        OnDraw(&dc);
    }
}

void CWnd::AfterMessage(UINT message)
{
    // The handler may have detached or destroyed the window itself, and then nothing is left to
    // unbind.
    if (m_wnd == nullptr)
        return;
    if (message == WM_NCDESTROY) {
        Unbind();
    } else if (message == WM_DESTROY && m_prevWindowProc != nullptr &&
               reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(m_wnd, GWLP_WNDPROC)) != StaticWindowProc) {
        // A subclasser below the framework (the skin engine subclasses controls at their WM_CREATE) put
        // its own previous procedure back while it handled WM_DESTROY, which cut the framework out of
        // the chain: WM_NCDESTROY will not come here.
        ::RemovePropW(m_wnd, kPrevProcProperty);
        Unbind();
    }
}

BOOL CWnd::RedrawWindow(const RECT* rect, HRGN region, UINT flags) const
{
    return ::RedrawWindow(m_wnd, rect, region, flags);
}

BOOL CWnd::MoveWindow(int x, int y, int width, int height, BOOL repaint) const
{
    return ::MoveWindow(m_wnd, x, y, width, height, repaint);
}

BOOL CWnd::MoveWindow(const RECT& rect, BOOL repaint) const
{
    return ::MoveWindow(m_wnd, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, repaint);
}

BOOL CWnd::SetWindowPos(HWND insertAfter, int x, int y, int width, int height, UINT flags) const
{
    return ::SetWindowPos(m_wnd, insertAfter, x, y, width, height, flags);
}

// Centres the window over the visible part of its parent, or over the primary monitor's work area,
// which leaves out the taskbar. The position is computed in screen coordinates, as a top-level
// window needs.
void CWnd::CenterWindow() const
{
    RECT work = {};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    RECT area = work;
    HWND parent = ::GetParent(m_wnd);
    // A minimized parent reports a position far off the screen and a hidden one gives the user no
    // reference, so both are passed over.
    if (parent != nullptr && ::IsWindowVisible(parent) && !::IsIconic(parent)) {
        RECT parentRect = {};
        ::GetWindowRect(parent, &parentRect);
        RECT overlap = {};
        // A parent lying wholly outside the work area has no overlap, and `area` then stays the
        // work area.
        if (::IntersectRect(&overlap, &parentRect, &work))
            area = overlap;
    }
    const RECT rect = GetWindowRect();
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    // For an area from 100 to 900 and a width of 300 this gives 100 + (800 - 300) / 2 = 350.
    int x = area.left + (area.right - area.left - width) / 2;
    int y = area.top + (area.bottom - area.top - height) / 2;
    // Keep the window wholly inside the work area.
    if (x > work.right - width)
        x = work.right - width;
    // The left edge is checked last so that it wins for a window that is too wide. With a work
    // area of 0 to 1000 and a width of 1200, x goes from -100 to -200 and then to 0, keeping the
    // caption's start in view.
    if (x < work.left)
        x = work.left;
    if (y > work.bottom - height)
        y = work.bottom - height;
    if (y < work.top)
        y = work.top;
    ::SetWindowPos(m_wnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

RECT CWnd::GetClientRect() const
{
    // Zeroed first, so a failed call, such as one without a window, yields an empty rectangle.
    RECT rect = {};
    ::GetClientRect(m_wnd, &rect);
    return rect;
}

RECT CWnd::GetWindowRect() const
{
    RECT rect = {};
    ::GetWindowRect(m_wnd, &rect);
    return rect;
}

DWORD CWnd::GetStyle() const
{
    return static_cast<DWORD>(::GetWindowLongPtrW(m_wnd, GWL_STYLE));
}

DWORD CWnd::GetExStyle() const
{
    return static_cast<DWORD>(::GetWindowLongPtrW(m_wnd, GWL_EXSTYLE));
}

// Replaces the whole style, so start from GetStyle to change single bits. Windows caches frame
// data: a changed border or caption shows only after SetWindowPos with SWP_FRAMECHANGED.
void CWnd::SetStyle(DWORD style) const
{
    ::SetWindowLongPtrW(m_wnd, GWL_STYLE, static_cast<LONG_PTR>(style));
}

void CWnd::SetExStyle(DWORD exStyle) const
{
    ::SetWindowLongPtrW(m_wnd, GWL_EXSTYLE, static_cast<LONG_PTR>(exStyle));
}

CString CWnd::GetWindowText() const
{
    CString text;
    text.GetWindowText(m_wnd);
    return text;
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const
{
    // Waits for the result, and the handler that runs meanwhile may destroy the window or delete
    // this object.
    return ::SendMessageW(m_wnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) const
{
    return ::PostMessageW(m_wnd, message, wParam, lParam);
}

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapse, TIMERPROC proc) const
{
    return ::SetTimer(m_wnd, id, elapse, proc);
}

} // namespace Win32xx
