#pragma once

// CWnd: a C++ object bound to one window. The object is entered in the window map when its window is
// created or attached and leaves it at WM_NCDESTROY, at Detach or when the object is destroyed, whichever
// comes first. Messages reach the virtual WndProc; what it does not handle goes to WndProcDefault, which
// calls the small set of handlers below and passes the rest to the window's previous procedure (attached
// windows) or DefWindowProc.
//
// An object may be deleted, or its window destroyed, by one of its own handlers (a close button that
// deletes its window object): the dispatch notices and never touches the object again.

#include "framework/CString.h"
#include "framework/DC.h"

#include <windows.h>

#include <memory>

namespace Win32xx {

class CWnd {
public:
    CWnd();
    // Destroys the window when it still exists; the derived parts of the object are gone by then, so
    // the messages of that destruction get the framework's default handling only.
    virtual ~CWnd();

    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    // Registers the class given by PreRegisterClass (once per process), lets PreCreate adjust the
    // creation parameters and creates the window: a child of `parent`, or a top-level window without
    // one. OnInitialUpdate runs before the window is shown. Returns the window, or null when creation
    // failed or OnInitialUpdate destroyed the window.
    virtual HWND Create(HWND parent = nullptr);
    // Creates a window of any class. A class whose procedure is not the framework's (a standard
    // control) is subclassed once it exists. The window is not shown; OnInitialUpdate runs at the end.
    virtual HWND CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                          int height, HWND parent, HMENU menuOrId, LPVOID param = nullptr);
    HWND CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect, HWND parent,
                  UINT id, LPVOID param = nullptr);
    // Destroys the window; the object stays usable for another window.
    void Destroy();

    // Binds the object to an existing window (a control of a dialog) by subclassing it.
    BOOL Attach(HWND wnd);
    BOOL AttachDlgItem(UINT id, HWND dialog);
    // Unbinds the object and hands the window back with its previous procedure.
    HWND Detach();

    // The object bound to `wnd`, or null for a window the framework does not handle.
    static CWnd* GetCWndPtr(HWND wnd);

    HWND GetHwnd() const { return m_wnd; }
    operator HWND() const { return m_wnd; }

    // Called by the message loop for keyboard and mouse messages of this window and of its children;
    // TRUE takes the message out of the loop.
    virtual BOOL PreTranslateMessage(MSG* msg);

    virtual void PreRegisterClass(WNDCLASS& wc);
    virtual void PreCreate(CREATESTRUCT& cs);
    // WM_CREATE: 0 goes on, -1 fails the creation.
    virtual int OnCreate(CREATESTRUCT* cs);
    // End of Create / CreateEx.
    virtual void OnInitialUpdate();
    // WM_COMMAND: TRUE when handled.
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    // WM_NOTIFY: the notification's result; 0 lets default processing follow.
    virtual LRESULT OnNotify(WPARAM wParam, LPARAM lParam);
    // WM_PAINT of windows of the framework's own classes, on the paint DC (or a client DC when the
    // window is redrawn without an update region).
    virtual void OnDraw(CDC* dc);
    // WM_ERASEBKGND: TRUE when the background was erased.
    virtual BOOL OnEraseBkgnd(CDC* dc);
    // WM_CLOSE: destroys the window.
    virtual void OnClose();
    virtual void OnDestroy();
    virtual LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam);

    LRESULT WndProcDefault(UINT message, WPARAM wParam, LPARAM lParam);
    // The previous procedure of an attached window, else DefWindowProc.
    LRESULT FinalWindowProc(UINT message, WPARAM wParam, LPARAM lParam);

    BOOL IsWindow() const { return m_wnd != nullptr && ::IsWindow(m_wnd); }
    BOOL IsWindowVisible() const { return ::IsWindowVisible(m_wnd); }
    BOOL IsIconic() const { return ::IsIconic(m_wnd); }
    BOOL IsZoomed() const { return ::IsZoomed(m_wnd); }
    BOOL IsWindowEnabled() const { return ::IsWindowEnabled(m_wnd); }
    BOOL EnableWindow(BOOL enable = TRUE) const { return ::EnableWindow(m_wnd, enable); }
    BOOL ShowWindow(int command = SW_SHOWNORMAL) const { return ::ShowWindow(m_wnd, command); }
    BOOL UpdateWindow() const { return ::UpdateWindow(m_wnd); }
    BOOL Invalidate(BOOL erase = TRUE) const { return ::InvalidateRect(m_wnd, nullptr, erase); }
    BOOL InvalidateRect(const RECT* rect, BOOL erase = TRUE) const { return ::InvalidateRect(m_wnd, rect, erase); }
    BOOL RedrawWindow(const RECT* rect, HRGN region, UINT flags) const;
    BOOL MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE) const;
    BOOL MoveWindow(const RECT& rect, BOOL repaint = TRUE) const;
    BOOL SetWindowPos(HWND insertAfter, int x, int y, int width, int height, UINT flags) const;
    void CenterWindow() const;
    RECT GetClientRect() const;
    RECT GetWindowRect() const;
    BOOL ScreenToClient(POINT& point) const { return ::ScreenToClient(m_wnd, &point); }
    BOOL ClientToScreen(POINT& point) const { return ::ClientToScreen(m_wnd, &point); }
    HWND GetParent() const { return ::GetParent(m_wnd); }
    HWND GetDlgItem(int id) const { return ::GetDlgItem(m_wnd, id); }
    int GetDlgCtrlID() const { return ::GetDlgCtrlID(m_wnd); }
    HWND SetFocus() const { return ::SetFocus(m_wnd); }
    BOOL SetForegroundWindow() const { return ::SetForegroundWindow(m_wnd); }
    DWORD GetStyle() const;
    DWORD GetExStyle() const;
    void SetStyle(DWORD style) const;
    void SetExStyle(DWORD exStyle) const;
    CString GetWindowText() const;
    BOOL SetWindowText(LPCWSTR text) const { return ::SetWindowTextW(m_wnd, text); }
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    UINT_PTR SetTimer(UINT_PTR id, UINT elapse, TIMERPROC proc = nullptr) const;
    BOOL KillTimer(UINT_PTR id) const { return ::KillTimer(m_wnd, id); }

protected:
    // Where the framework's windows of every class get their messages.
    static LRESULT CALLBACK StaticWindowProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam);

    // Enters the object in the window map for `wnd`.
    bool Bind(HWND wnd);
    // Leaves the window map and forgets the window, restoring the previous procedure of an attached
    // window when the framework's procedure is still the one the window calls.
    void Unbind();
    // WM_PAINT: OnDraw on the paint DC, or on a client DC when the window is redrawn without an update
    // region (nothing to validate).
    void PaintWithOnDraw();
    // Runs `handler`, the object's procedure for `message`, and then the framework's bookkeeping, unless
    // the handler deleted the object: only the local copy of its lifetime flag is safe to read after it.
    template<typename Handler> auto DispatchGuarded(UINT message, Handler handler) -> decltype(handler())
    {
        const std::shared_ptr<bool> alive = m_alive;
        if (message == WM_DESTROY)
            m_destroying = true;
        const auto result = handler();
        if (*alive)
            AfterMessage(message);
        return result;
    }

    HWND m_wnd = nullptr;
    // The object's lifetime flag, copied by every dispatch so it can tell whether the object survived
    // its handler.
    std::shared_ptr<bool> m_alive;
    // Set from WM_DESTROY on, so that destroying the object does not destroy the window a second time.
    bool m_destroying = false;

private:
    // The bookkeeping after this object handled a message, for an object that survived its handler.
    void AfterMessage(UINT message);

    WNDPROC m_prevWindowProc = nullptr;
};

} // namespace Win32xx
