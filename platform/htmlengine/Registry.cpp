// The views of windows and of windowless instances, by handle, behind one lock.
#include "platform/htmlengine/Registry.h"

#include <map>
#include <mutex>

namespace hl {

namespace {

// Keeps shared ownership of the views in two maps, one keyed by window and one by instance handle,
// with a single mutex for both. Lookups copy the shared_ptr out, so the lock isn't held while
// callers use a view. The map accessors do no locking themselves, so registryLock() has to be
// taken first.
std::mutex& registryLock()
{
    static std::mutex lock;
    return lock;
}

std::map<HWND, std::shared_ptr<View>>& windows()
{
    static std::map<HWND, std::shared_ptr<View>> views;
    return views;
}

std::map<HTMLITE, std::shared_ptr<View>>& instances()
{
    static std::map<HTMLITE, std::shared_ptr<View>> views;
    return views;
}

} // namespace

std::shared_ptr<View> windowView(HWND hwnd, bool create)
{
    std::lock_guard<std::mutex> lock(registryLock());
    auto it = windows().find(hwnd);
    if (it != windows().end())
        return it->second;
    if (!create || !hwnd || !IsWindow(hwnd))
        return nullptr;
    // Made under the lock, so two threads can't both create a view for one window. std::mutex
    // isn't recursive, so nothing called here may come back into the registry.
    std::shared_ptr<View> view = std::make_shared<View>(hwnd);
    RECT rc = {};
    GetClientRect(hwnd, &rc);
    view->resize(rc.right - rc.left, rc.bottom - rc.top);
    windows()[hwnd] = view;
    return view;
}

void removeWindowView(HWND hwnd)
{
    std::shared_ptr<View> view;
    {
        std::lock_guard<std::mutex> lock(registryLock());
        auto it = windows().find(hwnd);
        if (it == windows().end())
            return;
        // Keeps the view past the inner block, so if this is the last owner it is destroyed after
        // the lock is released.
        view = it->second;
        windows().erase(it);
    }
    view->hwnd = nullptr; // the window is gone: nothing more is drawn or reported to it
    view->windowCallback = nullptr;
}

HTMLITE addLiteView()
{
    std::shared_ptr<View> view = std::make_shared<View>(nullptr);
    // The view's address is the handle, unique for as long as the map holds the view.
    HTMLITE handle = reinterpret_cast<HTMLITE>(view.get());
    std::lock_guard<std::mutex> lock(registryLock());
    instances()[handle] = view;
    return handle;
}

std::shared_ptr<View> liteView(HTMLITE instance)
{
    std::lock_guard<std::mutex> lock(registryLock());
    auto it = instances().find(instance);
    return it == instances().end() ? nullptr : it->second;
}

bool removeLiteView(HTMLITE instance)
{
    std::shared_ptr<View> view;
    {
        std::lock_guard<std::mutex> lock(registryLock());
        auto it = instances().find(instance);
        if (it == instances().end())
            return false;
        view = it->second;
        instances().erase(it);
    }
    view->liteCallback = nullptr; // released without telling the host, which is destroying it
    return true;
}

} // namespace hl
