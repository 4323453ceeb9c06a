#include "interaction/CoursePopups.h"

#include "foundation/CriticalSection.h"
#include "foundation/ReleaseOnWindowThread.h"
#include "interaction/PopupFrame.h"
#include "interaction/PopupDlg.h"

#include <windows.h>

#include <map>

namespace {

// A popup that another thread held last, posted to the stores' window (lParam a heap
// std::shared_ptr<CPopupDlg>).
const UINT kReleaseLentPopup = WM_APP + 1;

struct PopupStores {
    Utils::CriticalSection lock;
    std::map<std::string, std::shared_ptr<CPopupDlg>> lessons[3];
    std::shared_ptr<CPopupDlg> projection;
    int projectionId = 0;
    // A message-only window of the thread that stores the popups, the UI thread: a lookup from another
    // thread (the classroom server's) is lent, so that a popup forgotten meanwhile is destroyed there,
    // its receivers and timers with it.
    HWND releaseWindow = nullptr;
};

LRESULT CALLBACK ReleaseWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != kReleaseLentPopup)
        return DefWindowProcW(window, message, wParam, lParam);
    Utils::TakeOwned<std::shared_ptr<CPopupDlg>>(lParam);
    return 0;
}

// Under the stores' lock, on the storing thread.
void MakeReleaseWindow(PopupStores& stores)
{
    if (stores.releaseWindow && IsWindow(stores.releaseWindow))
        return;
    static const wchar_t kClassName[] = L"OlvixCoursePopupRelease";
    WNDCLASSW wc = {};
    wc.lpfnWndProc = &ReleaseWindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kClassName;
    RegisterClassW(&wc);
    stores.releaseWindow =
        CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
}

// The stored popup as the calling thread may hold it.
std::shared_ptr<CPopupDlg> Lent(const PopupStores& stores, const std::shared_ptr<CPopupDlg>& popup)
{
    const HWND window = stores.releaseWindow;
    if (!popup || !window || GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId())
        return popup;
    return Utils::LendFromWindowThread(popup, window, kReleaseLentPopup);
}

PopupStores& Stores()
{
    static PopupStores stores;
    return stores;
}

// Made before main: the server thread may look a popup up before the UI thread stored one.
struct StoresInit {
    StoresInit() { Stores(); }
} g_storesInit;

} // namespace

std::shared_ptr<CPopupDlg> FindCoursePopup(const std::string& courseKey, CoursePopupKind kind)
{
    PopupStores& stores = Stores();
    Utils::ScopedLock lock(stores.lock);
    const auto& map = stores.lessons[static_cast<int>(kind)];
    const auto found = map.find(courseKey);
    return found != map.end() ? Lent(stores, found->second) : nullptr;
}

std::shared_ptr<CPopupDlg> FindCoursePopup(const PopupFrame* frame, CoursePopupKind kind)
{
    return frame ? FindCoursePopup(frame->GetCourseKey(), kind) : nullptr;
}

bool StoreCoursePopup(const std::string& courseKey, CoursePopupKind kind, const std::shared_ptr<CPopupDlg>& popup)
{
    PopupStores& stores = Stores();
    Utils::ScopedLock lock(stores.lock);
    MakeReleaseWindow(stores);
    return stores.lessons[static_cast<int>(kind)].emplace(courseKey, popup).second;
}

void ForgetCoursePopups(const std::string& courseKey)
{
    // The popups are released outside the lock: their destructors may look the stores up.
    std::shared_ptr<CPopupDlg> released[3];
    PopupStores& stores = Stores();
    Utils::ScopedLock lock(stores.lock);
    for (int kind = 0; kind < 3; ++kind) {
        auto& map = stores.lessons[kind];
        const auto found = map.find(courseKey);
        if (found == map.end())
            continue;
        released[kind] = found->second;
        map.erase(found);
    }
}

std::shared_ptr<CPopupDlg> GetProjectionPopup(int* id)
{
    PopupStores& stores = Stores();
    Utils::ScopedLock lock(stores.lock);
    if (id)
        *id = stores.projectionId;
    return Lent(stores, stores.projection);
}

void SetProjectionPopup(const std::shared_ptr<CPopupDlg>& popup, int id)
{
    PopupStores& stores = Stores();
    Utils::ScopedLock lock(stores.lock);
    stores.projection = popup;
    stores.projectionId = id;
}
