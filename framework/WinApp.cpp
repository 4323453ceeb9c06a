/*
 * Runs a thread's message loop and keeps the process-wide pointer to the application object. Run
 * calls InitInstance and then MessageLoop, which hands each message to PreTranslateMessage before
 * dispatching it. A message consumed there, by an accelerator or a window object, goes no further.
 */
#include "framework/WinApp.h"

#include "framework/Wnd.h"

#include <atomic>

namespace Win32xx {

namespace {

std::atomic<CWinApp*> g_app{nullptr};

bool IsInputMessage(UINT message)
{
    return (message >= WM_KEYFIRST && message <= WM_KEYLAST) || (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST);
}

} // namespace

BOOL CWinThread::InitInstance()
{
    return TRUE;
}

int CWinThread::MessageLoop()
{
    MSG msg = {};
    for (;;) {
        // Idle counting starts again at 0 after each message handled.
        LONG idleCount = 0;
        // The message stays in the queue, so GetMessage below is the one that removes it.
        while (!::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            if (!OnIdle(idleCount++))
                break;
        }
        const BOOL status = ::GetMessageW(&msg, nullptr, 0, 0);
        // GetMessage has three outcomes despite its BOOL type, so failure is tested apart from
        // WM_QUIT.
        if (status == -1)
            return -1;
        // A quit code of -1 comes back as 65535, since only the low word is kept.
        if (status == 0)
            return static_cast<int>(LOWORD(msg.wParam));
        if (!PreTranslateMessage(&msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
}

BOOL CWinThread::OnIdle(LONG count)
{
    return FALSE;
}

BOOL CWinThread::PreTranslateMessage(MSG* msg)
{
    if (!IsInputMessage(msg->message))
        return FALSE;
    if (m_accelerators != nullptr && ::TranslateAcceleratorW(m_acceleratorsWindow, m_accelerators, msg))
        return TRUE;
    HWND wnd = msg->hwnd;
    while (wnd != nullptr && ::IsWindow(wnd)) {
        // A window without a framework object is passed over and the walk goes on with its parent.
        CWnd* object = CWnd::GetCWndPtr(wnd);
        if (object != nullptr && object->PreTranslateMessage(msg))
            return TRUE;
        // A handler may have destroyed the window; the chain ends at the top-level window.
        if (!::IsWindow(wnd) || (::GetWindowLongPtrW(wnd, GWL_STYLE) & WS_CHILD) == 0)
            break;
        wnd = ::GetParent(wnd);
    }
    return FALSE;
}

int CWinThread::Run()
{
    if (!InitInstance()) {
        ::PostQuitMessage(-1);
        return -1;
    }
    return MessageLoop();
}

void CWinThread::SetAccelerators(HACCEL accelerators, HWND target)
{
    m_accelerators = accelerators;
    m_acceleratorsWindow = target;
}

CWinApp::CWinApp() : m_instance(::GetModuleHandleW(nullptr))
{
    // The first application object registers itself; a later one finds the pointer taken and
    // leaves it.
    CWinApp* expected = nullptr;
    g_app.compare_exchange_strong(expected, this);
}

CWinApp::~CWinApp()
{
    // Clears the pointer only if it names this object, so destroying a second one does not
    // unregister the first.
    CWinApp* expected = this;
    g_app.compare_exchange_strong(expected, nullptr);
}

CWinApp* GetApp()
{
    return g_app.load();
}

} // namespace Win32xx
