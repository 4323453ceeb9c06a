#pragma once

// Shared by the dialog tests: a watcher that answers the message boxes the dialogs show on this thread
// (and keeps their captions and texts), a bounded message pump, and the text a tooltip holds for a window.

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace ShellTest {

struct ShownBox {
    std::wstring caption;
    std::wstring text;
};

// Answers every message box of the creating thread with its first button (IDOK, or IDCANCEL for a box
// without OK is never needed here) and records it. The box is ended from its WM_INITDIALOG, before it
// is ever shown: under Wine without a window manager, hiding a shown window costs about two seconds.
// Made and destroyed on the thread it watches; the latest watcher of a thread answers.
class MessageBoxWatcher {
public:
    MessageBoxWatcher();
    ~MessageBoxWatcher();
    MessageBoxWatcher(const MessageBoxWatcher&) = delete;
    MessageBoxWatcher& operator=(const MessageBoxWatcher&) = delete;

    std::vector<ShownBox> Boxes() const { return m_boxes; }
    void Clear() { m_boxes.clear(); }

private:
    static LRESULT CALLBACK AfterMessage(int code, WPARAM wParam, LPARAM lParam);

    MessageBoxWatcher* m_outer;
    // Only the outermost watcher of a thread hooks it, so a box is answered once.
    HHOOK m_hook;
    std::vector<ShownBox> m_boxes;
};

// Turns the skin of every window made from now on on or off for the object's life, then puts back what
// was there: a test that starts the client leaves the skin on for the rest of the process.
class SkinScope {
public:
    explicit SkinScope(int enabled);
    ~SkinScope();
    SkinScope(const SkinScope&) = delete;
    SkinScope& operator=(const SkinScope&) = delete;

private:
    int m_was;
};

// Dispatches this thread's messages (dialog keys through IsDialogMessage of `dialog` when given) until
// `done` holds or `timeoutMs` passed; true when `done` held. WM_QUIT sets `quit` when given.
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs, HWND dialog = nullptr, bool* quit = nullptr);

// The text of `tool` (a window, registered by its parent) in the tooltip window; empty when it has no such
// tool.
std::wstring ToolTipText(HWND toolTip, HWND tool);

} // namespace ShellTest
