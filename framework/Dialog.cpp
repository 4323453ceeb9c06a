/*
 * Ties a CDialog object to a window made from a template and turns its messages into virtual
 * calls. DoModal and DoModeless leave the object in a thread-local pointer during creation;
 * StaticDialogProc takes it at the first message, binds it and routes messages to DialogProc.
 * Handlers may delete the object, so the code after them relies on a shared flag or a copied
 * handle. While modal loops run, a thread hook offers input to the dialogs' PreTranslateMessage.
 */
#include "framework/Dialog.h"

#include "framework/WinApp.h"
#include "framework/WindowMap.h"

namespace Win32xx {

namespace {

// The dialog whose window is being created on this thread, bound at its first message.
thread_local CDialog* t_creatingDialog = nullptr;
// The message-filter hook of the modal loops running on this thread, and how many run.
thread_local HHOOK t_msgFilterHook = nullptr;
thread_local int t_modalDepth = 0;

// Falls back to the executable's module when there is no application object.
HINSTANCE ResourceInstance()
{
    CWinApp* app = GetApp();
    return app != nullptr ? app->GetResourceHandle() : ::GetModuleHandleW(nullptr);
}

bool IsInputMessage(UINT message)
{
    return (message >= WM_KEYFIRST && message <= WM_KEYLAST) || (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST);
}

// Inside a modal loop the application's loop does not run: offer keyboard and mouse messages to the
// nearest dialog object above the target window, as the application's loop would.
LRESULT CALLBACK MsgFilterHook(int code, WPARAM wParam, LPARAM lParam)
{
    MSG* msg = reinterpret_cast<MSG*>(lParam);
    if (code == MSGF_DIALOGBOX && msg != nullptr && IsInputMessage(msg->message)) {
        HWND wnd = msg->hwnd;
        while (wnd != nullptr && ::IsWindow(wnd)) {
            CDialog* dialog = dynamic_cast<CDialog*>(CWnd::GetCWndPtr(wnd));
            if (dialog != nullptr) {
                // A nonzero hook result tells the system that the message was handled, so the
                // modal loop does not dispatch it.
                if (dialog->PreTranslateMessage(msg))
                    return 1;
                break;
            }
            // Stops at a top-level window, for which GetParent would return the owner and lead
            // into another dialog.
            if ((::GetWindowLongPtrW(wnd, GWL_STYLE) & WS_CHILD) == 0)
                break;
            wnd = ::GetParent(wnd);
        }
    }
    return ::CallNextHookEx(t_msgFilterHook, code, wParam, lParam);
}

// Nested loops share one hook: the depth going from 0 to 1 installs it, and LeaveModalLoop removes
// it when the depth is back at 0.
void EnterModalLoop()
{
    if (t_modalDepth++ == 0)
        t_msgFilterHook = ::SetWindowsHookExW(WH_MSGFILTER, MsgFilterHook, nullptr, ::GetCurrentThreadId());
}

void LeaveModalLoop()
{
    if (--t_modalDepth == 0 && t_msgFilterHook != nullptr) {
        ::UnhookWindowsHookEx(t_msgFilterHook);
        t_msgFilterHook = nullptr;
    }
}

} // namespace

CDialog::CDialog(UINT templateId) : m_templateName(MAKEINTRESOURCEW(templateId))
{
}

// A resource number travels inside the pointer and is stored as it is. A real name is copied, so
// the caller's buffer need not outlive the constructor.
CDialog::CDialog(LPCWSTR templateName)
{
    if (IS_INTRESOURCE(templateName)) {
        m_templateName = templateName;
    } else {
        m_templateNameText = templateName != nullptr ? templateName : L"";
        m_templateName = m_templateNameText.c_str();
    }
}

// The template is not copied here; it must stay valid until the dialog has been created.
CDialog::CDialog(LPCDLGTEMPLATEW dialogTemplate) : m_template(dialogTemplate)
{
}

CDialog::~CDialog()
{
    *m_alive = false;
    if (m_wnd == nullptr)
        return;
    if (m_modal) {
        // The modal loop ends at its next message; it no longer reaches this object.
        ::EndDialog(m_wnd, 0);
        Unbind();
    } else {
        Destroy();
    }
}

INT_PTR CDialog::DoModal(HWND parent)
{
    // An object drives one window at a time; -1 is also what the system returns when it cannot
    // create the box.
    if (m_wnd != nullptr)
        return -1;
    // Shares the flag that the destructor clears, so it can still be read after a handler has
    // deleted this object.
    const std::shared_ptr<bool> alive = m_alive;
    m_modal = TRUE;
    m_destroying = false;
    EnterModalLoop();
    // Saved and put back so that a dialog created inside another's creation does not lose the
    // outer one, and a failed creation leaves no stale pointer.
    CDialog* previous = t_creatingDialog;
    t_creatingDialog = this;
    const INT_PTR result = m_template != nullptr
        ? ::DialogBoxIndirectParamW(ResourceInstance(), m_template, parent, StaticDialogProc, 0)
        : ::DialogBoxParamW(ResourceInstance(), m_templateName, parent, StaticDialogProc, 0);
    t_creatingDialog = previous;
    LeaveModalLoop();
    // After deletion no member may be touched, so only the local result is returned.
    if (!*alive)
        return result;
    m_modal = FALSE;
    // A handle left behind would make the next DoModal return -1.
    if (m_wnd != nullptr)
        Unbind();
    return result;
}

HWND CDialog::DoModeless(HWND parent)
{
    if (m_wnd != nullptr)
        return nullptr;
    const std::shared_ptr<bool> alive = m_alive;
    m_modal = FALSE;
    m_destroying = false;
    CDialog* previous = t_creatingDialog;
    t_creatingDialog = this;
    HWND wnd = m_template != nullptr
        ? ::CreateDialogIndirectParamW(ResourceInstance(), m_template, parent, StaticDialogProc, 0)
        : ::CreateDialogParamW(ResourceInstance(), m_templateName, parent, StaticDialogProc, 0);
    t_creatingDialog = previous;
    if (!*alive || wnd == nullptr)
        return nullptr;
    // OnInitDialog may already have closed the window, in which case the caller gets null.
    return IsWindow() ? m_wnd : nullptr;
}

HWND CDialog::Create(HWND parent)
{
    return DoModeless(parent);
}

// For a modal dialog the system only marks the loop to end, and DoModal then returns `result`. A
// modeless one is destroyed at once and `result` is dropped.
void CDialog::EndDialog(INT_PTR result)
{
    if (m_wnd == nullptr)
        return;
    if (m_modal)
        ::EndDialog(m_wnd, result);
    else
        Destroy();
}

INT_PTR CDialog::DialogProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    return DialogProcDefault(message, wParam, lParam);
}

INT_PTR CDialog::DialogProcDefault(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A handler may delete this object: the message result is then set through the copied handle.
    const HWND wnd = m_wnd;
    switch (message) {
    case WM_INITDIALOG:
        // Child dialogs keep the position given by their parent or template.
        if ((GetStyle() & WS_CHILD) == 0)
            CenterWindow();
        return OnInitDialog();
    case WM_CLOSE:
        OnClose();
        return TRUE;
    case WM_COMMAND:
        // IDOK and IDCANCEL are taken here and do not reach OnCommand.
        switch (LOWORD(wParam)) {
        case IDOK:
            OnOK();
            return TRUE;
        case IDCANCEL:
            OnCancel();
            return TRUE;
        default:
            break;
        }
        return OnCommand(wParam, lParam) ? TRUE : FALSE;
    case WM_NOTIFY: {
        // A dialog procedure returns only whether it handled the message, so the actual
        // notification result goes into DWLP_MSGRESULT.
        const LRESULT result = OnNotify(wParam, lParam);
        if (result == 0)
            return FALSE;
        if (::IsWindow(wnd))
            ::SetWindowLongPtrW(wnd, DWLP_MSGRESULT, result);
        return TRUE;
    }
    case WM_DESTROY:
        OnDestroy();
        return FALSE;
    case WM_ERASEBKGND: {
        // Borrows the DC from the message: selections are undone at the end of the block, but the
        // DC is not released.
        CDC dc(reinterpret_cast<HDC>(wParam));
        if (!OnEraseBkgnd(&dc))
            return FALSE;
        if (::IsWindow(wnd))
            ::SetWindowLongPtrW(wnd, DWLP_MSGRESULT, TRUE);
        return TRUE;
    }
    case WM_PAINT:
        PaintWithOnDraw();
        return FALSE;
    default:
        return FALSE;
    }
}

BOOL CDialog::OnInitDialog()
{
    return TRUE;
}

void CDialog::OnOK()
{
    EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

void CDialog::OnClose()
{
    // Makes DoModal return 0, which differs from both IDOK and IDCANCEL.
    EndDialog(0);
}

BOOL CDialog::PreTranslateMessage(MSG* msg)
{
    // Modal loops already do the dialog key handling themselves, so the message is left to them;
    // only a modeless dialog outside such loops needs the call below.
    if (m_wnd == nullptr || m_modal || t_modalDepth > 0)
        return FALSE;
    return ::IsDialogMessageW(m_wnd, msg);
}

INT_PTR CALLBACK CDialog::StaticDialogProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CDialog* dialog = dynamic_cast<CDialog*>(CWnd::GetCWndPtr(wnd));
    // Adopts the object being created only for a window that no object owns yet.
    if (dialog == nullptr && WindowMap::Find(wnd) == nullptr && t_creatingDialog != nullptr &&
        t_creatingDialog->m_wnd == nullptr) {
        dialog = t_creatingDialog;
        // Cleared at once, so that windows created by this dialog's own handlers are not bound to
        // it.
        t_creatingDialog = nullptr;
        if (!dialog->Bind(wnd))
            dialog = nullptr;
    }
    if (dialog == nullptr)
        return FALSE;
    return dialog->DispatchGuarded(message, [&] { return dialog->DialogProc(message, wParam, lParam); });
}

} // namespace Win32xx
