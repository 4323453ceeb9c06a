#pragma once

// What sumart_open hands out. The caller and the view's window share it: the window may be destroyed
// first (with its parent) or last (when sumart_close came from another thread and the window's own
// thread destroys it later), so each side holds a reference and the last one frees it.

#include <windows.h>

#include <atomic>

struct vqpdf_view {
    vqpdf_view();
    ~vqpdf_view();
    vqpdf_view(const vqpdf_view&) = delete;
    vqpdf_view& operator=(const vqpdf_view&) = delete;

    std::atomic<int> refs{2};
    // The view's window until it is destroyed, then null.
    std::atomic<HWND> window{nullptr};
    // The thread that owns the window.
    DWORD thread = 0;
    // Set (manual reset) when the window has been destroyed.
    HANDLE gone = nullptr;
};

namespace vqpdf {

// Drops one side's reference; the last frees the handle.
void ReleaseHandle(vqpdf_view* handle);

} // namespace vqpdf
