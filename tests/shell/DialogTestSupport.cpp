/*
 * Ends message boxes as soon as they are created, switches the skin for a scope, pumps messages
 * with a time limit and reads tooltip texts. The hook procedure is static, so it finds the watcher
 * to record into through a thread-local pointer; constructors set that pointer and destructors put
 * the previous one back, so nested watchers must go in reverse order of creation. A box is
 * recorded, ended and subclassed within its WM_INITDIALOG, and the subclass takes itself off when
 * the window is destroyed.
 */
#include "tests/shell/DialogTestSupport.h"

#include "skin/ThemeManager.h"

#include <commctrl.h>

namespace ShellTest {

namespace {

thread_local MessageBoxWatcher* t_watcher = nullptr;

bool IsMessageBox(HWND wnd)
{
    wchar_t className[16] = {};
    GetClassNameW(wnd, className, 16);
    // Every standard dialog has the class #32770; the text control with id 0xFFFF is what tells a
    // message box from the others.
    return lstrcmpW(className, L"#32770") == 0 && GetDlgItem(wnd, 0xFFFF) != nullptr;
}

const wchar_t kOldProcProperty[] = L"OlvixTestBoxProc";

// Keeps an answered box from being shown on its way out of the dialog's creation.
LRESULT CALLBACK NeverShownProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Read first, because the WM_NCDESTROY branch removes the property while the call at the end
    // still needs the procedure.
    const auto old = reinterpret_cast<WNDPROC>(GetPropW(wnd, kOldProcProperty));
    if (message == WM_WINDOWPOSCHANGING)
        reinterpret_cast<WINDOWPOS*>(lParam)->flags &= ~SWP_SHOWWINDOW;
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
        RemovePropW(wnd, kOldProcProperty);
    }
    return CallWindowProcW(old, wnd, message, wParam, lParam);
}

std::wstring WindowText(HWND wnd)
{
    wchar_t text[1024] = {};
    GetWindowTextW(wnd, text, 1024);
    return text;
}

} // namespace

// m_outer is declared before m_hook, so it is already set when the choice to hook is made.
MessageBoxWatcher::MessageBoxWatcher()
    : m_outer(t_watcher),
      m_hook(m_outer == nullptr ? SetWindowsHookExW(WH_CALLWNDPROCRET, AfterMessage, nullptr, GetCurrentThreadId())
                                : nullptr)
{
    t_watcher = this;
}

MessageBoxWatcher::~MessageBoxWatcher()
{
    if (m_hook != nullptr)
        UnhookWindowsHookEx(m_hook);
    t_watcher = m_outer;
}

LRESULT CALLBACK MessageBoxWatcher::AfterMessage(int code, WPARAM wParam, LPARAM lParam)
{
    const auto* message = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
    // This hook type runs after the window procedure has handled the message, so the box's texts
    // are already in place.
    if (code == HC_ACTION && t_watcher != nullptr && message->message == WM_INITDIALOG && IsMessageBox(message->hwnd)) {
        const HWND box = message->hwnd;
        t_watcher->m_boxes.push_back({WindowText(box), WindowText(GetDlgItem(box, 0xFFFF))});
        EndDialog(box, GetDlgItem(box, IDOK) != nullptr ? IDOK : IDCANCEL);
        // The property has to be there before the procedure is swapped, since NeverShownProc looks
        // it up on its first message.
        SetPropW(box, kOldProcProperty, reinterpret_cast<HANDLE>(GetWindowLongPtrW(box, GWLP_WNDPROC)));
        SetWindowLongPtrW(box, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(NeverShownProc));
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

SkinScope::SkinScope(int enabled) : m_was(SkinLib::CThemeManager::Instance()->IsEnabled())
{
    SkinLib::CThemeManager::Instance()->SetEnabled(enabled);
}

SkinScope::~SkinScope()
{
    SkinLib::CThemeManager::Instance()->SetEnabled(m_was);
}

bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs, HWND dialog, bool* quit)
{
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    for (;;) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                if (quit != nullptr)
                    *quit = true;
                // A quit message is only noted: the wait goes on until the condition holds or the
                // time is up.
                continue;
            }
            if (dialog != nullptr && IsWindow(dialog) && IsDialogMessageW(dialog, &msg))
                continue;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        // Tested before the deadline, so the condition gets at least one look even with a timeout
        // of 0.
        if (done())
            return true;
        if (GetTickCount64() >= deadline)
            return false;
        // Wakes after 20 ms even without input, for conditions that change without a message, such
        // as a file's content.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
}

std::wstring ToolTipText(HWND toolTip, HWND tool)
{
    wchar_t text[256] = {};
    TOOLINFOW info = {};
    // The shorter structure size is also accepted by common controls older than version 6.
    info.cbSize = TTTOOLINFOW_V2_SIZE;
    info.uFlags = TTF_IDISHWND;
    info.hwnd = GetParent(tool);
    info.uId = reinterpret_cast<UINT_PTR>(tool);
    info.lpszText = text;
    SendMessageW(toolTip, TTM_GETTEXTW, sizeof(text) / sizeof(text[0]), reinterpret_cast<LPARAM>(&info));
    return text;
}

} // namespace ShellTest
