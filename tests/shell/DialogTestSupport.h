#pragma once

// Shared by the dialog tests: a watcher that answers the message boxes the dialogs show on this thread
// (and keeps their captions and texts), and a bounded message pump.

#include <windows.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ShellTest {

struct ShownBox {
    std::wstring caption;
    std::wstring text;
};

// Closes every message box of the creating thread with its first button (IDOK, or IDCANCEL for a box
// without OK is never needed here) as soon as it shows, and records it.
class MessageBoxWatcher {
public:
    MessageBoxWatcher();
    ~MessageBoxWatcher();

    std::vector<ShownBox> Boxes();
    void Clear();

private:
    void Watch();

    DWORD m_thread;
    std::atomic<bool> m_stop{false};
    std::mutex m_lock;
    std::vector<ShownBox> m_boxes;
    std::thread m_watcher;
};

// Dispatches this thread's messages (dialog keys through IsDialogMessage of `dialog` when given) until
// `done` holds or `timeoutMs` passed; true when `done` held. WM_QUIT sets `quit` when given.
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs, HWND dialog = nullptr, bool* quit = nullptr);

} // namespace ShellTest
