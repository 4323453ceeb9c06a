#pragma once

// A window object lent to another thread. The UI thread owns its windows: when a worker holds the last
// reference to one (the UI thread closed it meanwhile), destroying it there would tear down its widgets,
// timers and polling threads from the wrong thread. The lent reference hands its last release to the
// thread of `owner`, which takes the posted block with TakeOwned<std::shared_ptr<T>> and lets it go.

#include "foundation/OwnedMessage.h"

#include <windows.h>

#include <memory>

namespace Utils {

template<typename T> std::shared_ptr<T> LendFromWindowThread(std::shared_ptr<T> object, HWND owner, UINT message)
{
    if (!object)
        return nullptr;
    T* const raw = object.get();
    return std::shared_ptr<T>(raw, [held = std::move(object), owner, message](T*) mutable {
        if (GetWindowThreadProcessId(owner, nullptr) == GetCurrentThreadId())
            return;
        // A post that fails (the owner is gone, at exit) leaves the object to the process's end: released
        // here, it would be torn down from the wrong thread.
        auto block = std::make_unique<std::shared_ptr<T>>(std::move(held));
        ::PostMessageW(owner, message, 0, reinterpret_cast<LPARAM>(block.release()));
    });
}

} // namespace Utils
