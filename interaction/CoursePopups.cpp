#include "interaction/CoursePopups.h"

#include "foundation/CriticalSection.h"
#include "interaction/LayeredFrame.h"
#include "interaction/PopupDlg.h"

#include <map>

namespace {

struct PopupStores {
    Utils::CriticalSection lock;
    std::map<std::string, std::shared_ptr<CPopupDlg>> lessons[3];
    std::shared_ptr<CPopupDlg> projection;
    int projectionId = 0;
};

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
    return found != map.end() ? found->second : nullptr;
}

std::shared_ptr<CPopupDlg> FindCoursePopup(const CLayeredFrame* frame, CoursePopupKind kind)
{
    return frame ? FindCoursePopup(frame->GetCourseKey(), kind) : nullptr;
}

bool StoreCoursePopup(const std::string& courseKey, CoursePopupKind kind, const std::shared_ptr<CPopupDlg>& popup)
{
    PopupStores& stores = Stores();
    Utils::ScopedLock lock(stores.lock);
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
    return stores.projection;
}

void SetProjectionPopup(const std::shared_ptr<CPopupDlg>& popup, int id)
{
    PopupStores& stores = Stores();
    Utils::ScopedLock lock(stores.lock);
    stores.projection = popup;
    stores.projectionId = id;
}
