/*
 * Runs the child window that shows a document. Create passes a ViewWindow to the new window, Proc
 * ties the two together at WM_NCCREATE and deletes the view at WM_NCDESTROY, and messages in
 * between go to Handle. Scrolling and resizing only change the position or layout and invalidate;
 * the drawing happens in Paint, which asks the layout for the pages in the clip and takes their
 * bands from the cache or, on a miss, from the renderer.
 */
#include "platform/vqpdf/ViewWindow.h"

#include <algorithm>

namespace vqpdf {

namespace {

const wchar_t kClassName[] = L"VqPdfView";
// The pages around a full-screen view: about six at 1920 x 1080.
constexpr size_t kCacheBudget = 48u << 20;
// Pages up to this many rows are drawn whole; longer ones in bands of kBandRows.
constexpr int kWholePageRows = 4096;
constexpr int kBandRows = 1024;
const COLORREF kBackground = RGB(96, 96, 96);

HINSTANCE ThisModule()
{
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&ThisModule), &module);
    return module;
}

// An opaque text call with no text fills the rectangle in the background colour, so no brush has
// to be made and freed.
void FillColour(HDC dc, const RECT& rect, COLORREF colour)
{
    COLORREF old = SetBkColor(dc, colour);
    ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &rect, nullptr, 0, nullptr);
    SetBkColor(dc, old);
}

} // namespace

bool ViewWindow::RegisterWindowClass()
{
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = Proc;
    wc.hInstance = ThisModule();
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kClassName;
    // A class left by an earlier call counts as success, so registering again does no harm.
    return RegisterClassExW(&wc) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// On success the window owns the view, and the caller gets the handle with one of its two
// references. On failure nothing is left behind, the document included.
vqpdf_view* ViewWindow::Create(std::unique_ptr<PdfDocument> doc, HWND parent, const RECT& rect)
{
    auto* handle = new vqpdf_view;
    handle->thread = GetCurrentThreadId();
    auto* view = new ViewWindow(std::move(doc), handle);
    HWND hwnd =
        CreateWindowExW(0, kClassName, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_TABSTOP, rect.left, rect.top,
                        rect.right - rect.left, rect.bottom - rect.top, parent, nullptr, ThisModule(), view);
    if (hwnd)
        return handle;
    if (handle->refs == 1) {
        // The window was made and destroyed again: it took the view and gave up its reference.
        ReleaseHandle(handle);
    } else {
        // Both references still stand, so WM_NCDESTROY never reached the view and both objects are
        // still ours to delete.
        delete view;
        delete handle;
    }
    return nullptr;
}

ViewWindow::ViewWindow(std::unique_ptr<PdfDocument> doc, vqpdf_view* handle)
    : m_handle(handle), m_doc(std::move(doc)), m_cache(kCacheBudget)
{
}

LRESULT CALLBACK ViewWindow::Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // The view is attached before WM_CREATE arrives; a message that comes earlier finds no view
    // and gets the default handling.
    if (msg == WM_NCCREATE) {
        auto* view = static_cast<ViewWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        view->m_hwnd = hwnd;
        view->m_handle->window = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(view));
    }
    auto* view = reinterpret_cast<ViewWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!view)
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    if (msg == WM_NCDESTROY) {
        // The order matters. The handle is read before the view that points to it is deleted,
        // window is null before the event wakes a waiter, and the reference goes last because
        // dropping it may free the handle.
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        vqpdf_view* handle = view->m_handle;
        delete view;
        handle->window = nullptr;
        SetEvent(handle->gone);
        ReleaseHandle(handle);
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    return view->Handle(msg, wParam, lParam);
}

LRESULT ViewWindow::Handle(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_CREATE: {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        Resize(create->cx, create->cy);
        return 0;
    }
    case WM_SIZE:
        Resize(LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_ERASEBKGND:
        // Claims the erasing is done: Paint covers the whole clip itself, and a separate erase
        // would flicker.
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(m_hwnd, &ps);
        Paint(dc, ps.rcPaint);
        EndPaint(m_hwnd, &ps);
        return 0;
    }
    case WM_PRINTCLIENT: {
        RECT client;
        GetClientRect(m_hwnd, &client);
        Paint(reinterpret_cast<HDC>(wParam), client);
        return 0;
    }
    case WM_KEYDOWN:
        OnKey(wParam);
        return 0;
    case WM_MOUSEWHEEL:
        OnWheel(GET_WHEEL_DELTA_WPARAM(wParam));
        return 0;
    case WM_LBUTTONDOWN:
        SetFocus(m_hwnd);
        return 0;
    case WM_GETDLGCODE:
        // Inside a dialog, this keeps the arrow keys coming here instead of moving the focus.
        return DLGC_WANTARROWS;
    case kFocusMessage:
        SetFocus(m_hwnd);
        return 0;
    case kCloseMessage:
        // DestroyWindow works only on the thread that owns the window, and a message is handled on
        // that thread.
        DestroyWindow(m_hwnd);
        return 0;
    }
    return DefWindowProcW(m_hwnd, msg, wParam, lParam);
}

void ViewWindow::Resize(int width, int height)
{
    // An empty size keeps the old layout and position, ready for when the window has an area
    // again.
    if (width <= 0 || height <= 0)
        return;
    // A change of height alone leaves the page scale as it was, so the cached pictures stay
    // usable.
    if (width != m_layout.ViewWidth() || m_layout.Count() == 0)
        Relayout(width);
    m_viewHeight = height;
    m_top = std::clamp(m_top, 0LL, MaxTop());
    InvalidateRect(m_hwnd, nullptr, FALSE);
}

void ViewWindow::Relayout(int width)
{
    // Keep the same place in the document: the same fraction of its height at the top.
    double at = m_layout.Height() > 0 ? static_cast<double>(m_top) / m_layout.Height() : 0;
    m_layout.Build(m_doc->Sizes(), width);
    // Entries are keyed by page and band without the scale, so pictures from the old layout would
    // be taken for new ones.
    m_cache.Clear();
    // For example, row 500 of 2000 gives 0.25, which becomes row 1000 when the new height is 4000.
    m_top = std::clamp(static_cast<long long>(at * m_layout.Height()), 0LL, MaxTop());
}

long long ViewWindow::MaxTop() const
{
    // Zero when the document is shorter than the view, which keeps the ranges given to clamp
    // valid.
    return std::max(0LL, m_layout.Height() - m_viewHeight);
}

void ViewWindow::ScrollTo(long long top)
{
    top = std::clamp(top, 0LL, MaxTop());
    if (top == m_top)
        return;
    m_top = top;
    InvalidateRect(m_hwnd, nullptr, FALSE);
}

void ViewWindow::OnKey(WPARAM key)
{
    switch (key) {
    case VK_UP:
        ScrollTo(m_top - kLine);
        break;
    case VK_DOWN:
        ScrollTo(m_top + kLine);
        break;
    case VK_PRIOR:
        ScrollTo(m_top - m_viewHeight);
        break;
    case VK_NEXT:
        ScrollTo(m_top + m_viewHeight);
        break;
    case VK_HOME:
        ScrollTo(0);
        break;
    case VK_END:
        ScrollTo(MaxTop());
        break;
    }
}

void ViewWindow::OnWheel(int delta)
{
    UINT lines = 3;
    SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    // Fine-grained wheels send parts of a notch, which add up here: three deltas of 50 reach 150,
    // which scrolls one notch and leaves 30. Division rounds towards zero, so the rest keeps its
    // sign when scrolling the other way.
    m_wheelRest += delta;
    int notches = m_wheelRest / WHEEL_DELTA;
    m_wheelRest -= notches * WHEEL_DELTA;
    if (notches == 0)
        return;
    long long step = lines == WHEEL_PAGESCROLL ? m_viewHeight : static_cast<long long>(lines) * kLine;
    // A positive delta means the wheel was turned away from the user, which moves up the document.
    ScrollTo(m_top - notches * step);
}

void ViewWindow::Paint(HDC dc, const RECT& clip)
{
    if (IsRectEmpty(&clip))
        return;
    int saved = SaveDC(dc);
    IntersectClipRect(dc, clip.left, clip.top, clip.right, clip.bottom);
    int first = 0, end = 0;
    m_layout.Visible(m_top + clip.top, clip.bottom - clip.top, first, end);
    for (int page = first; page < end; ++page)
        PaintPage(dc, page, clip);
    // PaintPage has cut its bands out of the clip region, so this reaches only the gaps and
    // margins, and no pixel is painted twice. RestoreDC then undoes the clipping.
    FillColour(dc, clip, kBackground);
    RestoreDC(dc, saved);
    // The first picture was drawn with every page taken to be as large as the first: now the real sizes.
    if (!m_doc->Measured() && m_doc->MeasurePages()) {
        // MeasurePages returns true at most once, so the repaint asked for here cannot lead to
        // another.
        Relayout(m_layout.ViewWidth());
        InvalidateRect(m_hwnd, nullptr, FALSE);
    }
}

// A slot of 4096 rows is one band; one of 5000 rows has bands 0 to 4, the last with 904 rows.
// PaintPage and Band must both use this height, or a band number would mean different rows to
// each.
int ViewWindow::BandHeight(const PageSlot& slot)
{
    return slot.height <= kWholePageRows ? slot.height : kBandRows;
}

void ViewWindow::PaintPage(HDC dc, int page, const RECT& clip)
{
    const PageSlot& slot = m_layout.Slot(page);
    const int bandRows = BandHeight(slot);
    // Rows of the page inside clip; the page's top lies less than one page above the view.
    const long long pageY = slot.top - m_top;
    const int firstRow = static_cast<int>(std::max(0LL, clip.top - pageY));
    const int endRow = static_cast<int>(std::min<long long>(slot.height, clip.bottom - pageY));
    // With the page 2000 rows above the view and a clip of rows 0 to 600, firstRow is 2000 and
    // endRow 2600, so bands 1 and 2 are drawn, band 1 starting at -976.
    for (int band = firstRow / bandRows; band * bandRows < endRow; ++band) {
        RECT area;
        area.left = slot.left;
        area.right = slot.left + slot.width;
        area.top = static_cast<int>(pageY + static_cast<long long>(band) * bandRows);
        area.bottom = area.top + std::min(bandRows, slot.height - band * bandRows);
        std::shared_ptr<PageImage> image = Band(page, band);
        if (image) {
            BITMAPINFO info = {};
            info.bmiHeader.biSize = sizeof info.bmiHeader;
            info.bmiHeader.biWidth = image->Width();
            info.bmiHeader.biHeight = -image->Height();
            info.bmiHeader.biPlanes = 1;
            info.bmiHeader.biBitCount = 32;
            info.bmiHeader.biCompression = BI_RGB;
            StretchDIBits(dc, area.left, area.top, image->Width(), image->Height(), 0, 0, image->Width(),
                          image->Height(), image->Bits(), &info, DIB_RGB_COLORS, SRCCOPY);
        } else {
            // A band that cannot be drawn shows as blank paper.
            FillColour(dc, area, RGB(255, 255, 255));
        }
        ExcludeClipRect(dc, area.left, area.top, area.right, area.bottom);
    }
}

std::shared_ptr<PageImage> ViewWindow::Band(int page, int band)
{
    if (std::shared_ptr<PageImage> kept = m_cache.Find(page, band))
        return kept;
    const PageSlot& slot = m_layout.Slot(page);
    const int bandRows = BandHeight(slot);
    const int top = band * bandRows;
    std::shared_ptr<PageImage> image =
        m_doc->Render(page, slot.scale, slot.width, top, std::min(bandRows, slot.height - top));
    // A failed drawing is not kept, so the next paint tries it again.
    if (image)
        m_cache.Add(page, band, image);
    return image;
}

} // namespace vqpdf
