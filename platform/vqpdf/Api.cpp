// The four exported functions. Work on a view happens on the thread that owns its window: calls from
// other threads (the classroom server's) are handed to it as messages, with bounded waits.

#include "platform/vqpdf/include/vqpdf.h"

#include "platform/vqpdf/PdfDocument.h"
#include "platform/vqpdf/ViewHandle.h"
#include "platform/vqpdf/ViewWindow.h"

#include <atomic>

namespace {

std::atomic<bool> g_ready{false};
// How long another thread waits for the view's thread to take the focus or destroy the window. A busy
// view thread still does it later: the message stays queued.
constexpr DWORD kHandOverMs = 5000;

} // namespace

extern "C" unsigned char VQPDF_API sumart_init(void)
{
    if (!vqpdf::PdfDocument::InitRenderer() || !vqpdf::ViewWindow::RegisterWindowClass())
        return 0;
    g_ready = true;
    return 1;
}

extern "C" VQPDF_HANDLE VQPDF_API sumart_open(const wchar_t* path, HWND parent, RECT rect)
{
    if (!g_ready || !path || !*path || !IsWindow(parent))
        return nullptr;
    std::unique_ptr<vqpdf::PdfDocument> doc = vqpdf::PdfDocument::Open(path);
    if (!doc)
        return nullptr;
    return vqpdf::ViewWindow::Create(std::move(doc), parent, rect);
}

extern "C" void VQPDF_API sumart_focus(VQPDF_HANDLE view)
{
    if (!view)
        return;
    HWND window = view->window;
    if (!window)
        return;
    if (GetCurrentThreadId() == view->thread) {
        SetFocus(window);
        return;
    }
    DWORD_PTR result = 0;
    SendMessageTimeoutW(window, vqpdf::ViewWindow::kFocusMessage, 0, 0, SMTO_NORMAL, kHandOverMs, &result);
}

extern "C" void VQPDF_API sumart_close(VQPDF_HANDLE view)
{
    if (!view)
        return;
    HWND window = view->window;
    if (window) {
        if (GetCurrentThreadId() == view->thread) {
            DestroyWindow(window);
        } else if (PostMessageW(window, vqpdf::ViewWindow::kCloseMessage, 0, 0)) {
            WaitForSingleObject(view->gone, kHandOverMs);
        }
    }
    vqpdf::ReleaseHandle(view);
}
