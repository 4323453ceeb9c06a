#include "interaction/SlideShowWatcher.h"

#include "interaction/DocViewer.h"

#include <process.h>

#include <cwchar>
#include <string>

namespace {

// The title every show window of the presentation application begins with.
const wchar_t kSlideShowTitlePrefix[] = L"WPS\u6f14\u793a \u5e7b\u706f\u7247\u653e\u6620";

const int kSearchAttempts = 500;
const DWORD kSearchPauseMs = 10;
const int kForegroundRounds = 50;
const DWORD kForegroundPauseMs = 100;
// A watcher leaves both of its loops as soon as it is asked to, so this bound is only reached by a thread
// that hangs inside a window call.
const DWORD kWatcherJoinMs = 2000;
const DWORD kShowCloseSettleMs = 500;

// A pause that ends early when the stop flag is raised; true when the watcher should go on.
bool PauseUnlessStopped(EmbeddedViewer& record, DWORD ms)
{
    if (record.stop.load())
        return false;
    ::WaitForSingleObject(record.stopEvent, ms);
    return !record.stop.load();
}

bool IsSlideShowWindow(HWND wnd)
{
    if (!::IsWindow(wnd) || !::IsWindowVisible(wnd) || (::GetWindowLongPtrW(wnd, GWL_EXSTYLE) & WS_EX_TOOLWINDOW) != 0)
        return false;
    // The title as the system keeps it: GetWindowText would send WM_GETTEXT to a window of this process,
    // whose thread may be the one waiting for this watcher to stop.
    wchar_t title[256] = {};
    const int length = ::InternalGetWindowText(wnd, title, 256);
    const size_t prefixLength = std::wcslen(kSlideShowTitlePrefix);
    return length >= 11 && std::wcsncmp(title, kSlideShowTitlePrefix, prefixLength) == 0;
}

} // namespace

HWND FindSlideShowWindow()
{
    for (HWND wnd = ::FindWindowExW(nullptr, nullptr, nullptr, nullptr); wnd != nullptr;
         wnd = ::FindWindowExW(nullptr, wnd, nullptr, nullptr)) {
        if (IsSlideShowWindow(wnd))
            return wnd;
    }
    return nullptr;
}

unsigned __stdcall SlideShowWatcher(void* parameter)
{
    EmbeddedViewer& record = *static_cast<EmbeddedViewer*>(parameter);
    for (int attempt = 1; attempt <= kSearchAttempts && !record.stop.load(); ++attempt) {
        const HWND found = FindSlideShowWindow();
        record.slideShow.store(found);
        if (found != nullptr || !PauseUnlessStopped(record, kSearchPauseMs))
            break;
    }
    record.watcherDone.store(true);
    for (int round = 0; round < kForegroundRounds && !record.stop.load(); ++round) {
        const HWND show = record.slideShow.load();
        if (show == nullptr)
            break;
        ::SetForegroundWindow(show);
        if (!PauseUnlessStopped(record, kForegroundPauseMs))
            break;
    }
    return 0;
}

bool StartSlideShowWatcher(EmbeddedViewer& record)
{
    if (!StopSlideShowWatcher(record, kWatcherJoinMs))
        return false;
    record.stop.store(false);
    record.watcherDone.store(false);
    ::ResetEvent(record.stopEvent);
    record.watcher = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, SlideShowWatcher, &record, 0, nullptr));
    return record.watcher != nullptr;
}

bool StopSlideShowWatcher(EmbeddedViewer& record, DWORD timeoutMs)
{
    record.stop.store(true);
    ::SetEvent(record.stopEvent);
    if (record.watcher == nullptr)
        return true;
    if (::WaitForSingleObject(record.watcher, timeoutMs) != WAIT_OBJECT_0) {
        const std::wstring message = L"OlvixClient: the slide-show watcher of " + record.path +
            L" did not stop within " + std::to_wstring(timeoutMs) + L" ms\n";
        ::OutputDebugStringW(message.c_str());
        return false;
    }
    ::CloseHandle(record.watcher);
    record.watcher = nullptr;
    return true;
}

bool EndSlideShow(EmbeddedViewer& record)
{
    if (!StopSlideShowWatcher(record, kWatcherJoinMs))
        return false;
    const HWND show = record.slideShow.exchange(nullptr);
    if (show != nullptr) {
        ::PostMessageW(show, WM_CLOSE, 0, 0);
        ::Sleep(kShowCloseSettleMs);
    }
    return true;
}
