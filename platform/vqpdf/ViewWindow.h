#pragma once

// The document view: a child window that shows the pages stacked at fit width, drawn on demand and kept
// in a small cache. Arrows and the wheel scroll a line, Page Up/Down a view height, Home/End go to the
// ends. WM_PAINT and WM_PRINTCLIENT draw the same picture.

#include "platform/vqpdf/PageCache.h"
#include "platform/vqpdf/PageLayout.h"
#include "platform/vqpdf/PdfDocument.h"
#include "platform/vqpdf/ViewHandle.h"

#include <windows.h>

#include <memory>

namespace vqpdf {

class ViewWindow {
public:
    // Messages other threads send to the view, so that its own thread does the work.
    static constexpr UINT kFocusMessage = WM_USER + 1;
    static constexpr UINT kCloseMessage = WM_USER + 2;
    // One arrow press or wheel line, in pixels.
    static constexpr int kLine = 40;

    static bool RegisterWindowClass();
    // Shows doc in a new child of parent at rect (parent's client coordinates); null when the window
    // cannot be made.
    static vqpdf_view* Create(std::unique_ptr<PdfDocument> doc, HWND parent, const RECT& rect);

private:
    ViewWindow(std::unique_ptr<PdfDocument> doc, vqpdf_view* handle);
    ViewWindow(const ViewWindow&) = delete;
    ViewWindow& operator=(const ViewWindow&) = delete;

    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(UINT msg, WPARAM wParam, LPARAM lParam);

    void Resize(int width, int height);
    // Lays the pages out again at width, clearing the cache and keeping the place in the document.
    void Relayout(int width);
    void ScrollTo(long long top);
    void OnKey(WPARAM key);
    void OnWheel(int delta);

    void Paint(HDC dc, const RECT& clip);
    // Draws the rows of page that fall in clip and leaves them out of dc's clipping region.
    void PaintPage(HDC dc, int page, const RECT& clip);
    // The picture of one band of a page, from the cache or drawn now; null when it cannot be drawn.
    std::shared_ptr<PageImage> Band(int page, int band);
    static int BandHeight(const PageSlot& slot);
    long long MaxTop() const;

    HWND m_hwnd = nullptr;
    vqpdf_view* m_handle;
    std::unique_ptr<PdfDocument> m_doc;
    PageLayout m_layout;
    PageCache m_cache;
    long long m_top = 0;
    int m_viewHeight = 0;
    int m_wheelRest = 0;
};

} // namespace vqpdf
