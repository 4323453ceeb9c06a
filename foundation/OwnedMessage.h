#pragma once

// The one way a heap block travels with a posted message: the receiver owns the block in lParam and
// frees it whatever the outcome.

#include <windows.h>

#include <memory>

namespace Utils {

// Posts `message` with a heap block that the receiver takes with TakeOwned. When the post fails (the
// window is gone, its queue is full) the block is freed here, so it is never lost.
template<typename T> bool PostOwned(HWND window, UINT message, WPARAM wParam, std::unique_ptr<T> block)
{
    if (!::PostMessageW(window, message, wParam, reinterpret_cast<LPARAM>(block.get())))
        return false;
    block.release();
    return true;
}

// The receiving side of PostOwned: the block posted in lParam, owned by the caller from now on.
template<typename T> std::unique_ptr<T> TakeOwned(LPARAM lParam)
{
    return std::unique_ptr<T>(reinterpret_cast<T*>(lParam));
}

} // namespace Utils
