#include "tests/shell/DialogTestSupport.h"

namespace ShellTest {

namespace {

const DWORD kWatchStepMs = 30;

struct Found {
    HWND box = nullptr;
};

BOOL CALLBACK FindBox(HWND wnd, LPARAM param)
{
    wchar_t className[16] = {};
    GetClassNameW(wnd, className, 16);
    if (lstrcmpW(className, L"#32770") == 0 && IsWindowVisible(wnd) && GetDlgItem(wnd, 0xFFFF) != nullptr) {
        reinterpret_cast<Found*>(param)->box = wnd;
        return FALSE;
    }
    return TRUE;
}

std::wstring WindowText(HWND wnd)
{
    wchar_t text[1024] = {};
    GetWindowTextW(wnd, text, 1024);
    return text;
}

} // namespace

MessageBoxWatcher::MessageBoxWatcher() : m_thread(GetCurrentThreadId()), m_watcher([this] { Watch(); })
{
}

MessageBoxWatcher::~MessageBoxWatcher()
{
    m_stop = true;
    m_watcher.join();
}

void MessageBoxWatcher::Watch()
{
    HWND last = nullptr;
    while (!m_stop) {
        Found found;
        EnumThreadWindows(m_thread, FindBox, reinterpret_cast<LPARAM>(&found));
        if (found.box != nullptr && found.box != last) {
            last = found.box;
            {
                std::lock_guard<std::mutex> guard(m_lock);
                m_boxes.push_back({WindowText(found.box), WindowText(GetDlgItem(found.box, 0xFFFF))});
            }
            const int button = GetDlgItem(found.box, IDOK) != nullptr ? IDOK : IDCANCEL;
            PostMessageW(found.box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
        } else if (found.box == nullptr) {
            last = nullptr;
        }
        Sleep(kWatchStepMs);
    }
}

std::vector<ShownBox> MessageBoxWatcher::Boxes()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_boxes;
}

void MessageBoxWatcher::Clear()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_boxes.clear();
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
                continue;
            }
            if (dialog != nullptr && IsWindow(dialog) && IsDialogMessageW(dialog, &msg))
                continue;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (done())
            return true;
        if (GetTickCount64() >= deadline)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
}

} // namespace ShellTest
