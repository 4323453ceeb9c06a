/*
 * Builds overlays for the widget tests and reads back what they drew, what they posted and how
 * many GDI objects they hold. MakeOverlay starts GDI+, shows the window and pumps its messages, so
 * a test receives an overlay that has already handled them. Pixels are copied out of the back
 * buffer as 32-bit top-down rows, either for one point or as a snapshot, and comparing two
 * snapshots finds areas that a partial redraw left stale.
 */
#include "WidgetTestSupport.h"

#include "InteractionTestSupport.h"
#include "foundation/MemDC.h"
#include "framework/GdiObject.h"
#include "interaction/WidgetResources.h"

#include <gdiplus.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace WidgetTest {

void EnsureGdiplus()
{
    // A static local is initialised on the first call only, so later calls cost nothing and GDI+
    // stays up until the process ends.
    static ULONG_PTR token = []() {
        ULONG_PTR t = 0;
        Gdiplus::GdiplusStartupInput input;
        Gdiplus::GdiplusStartup(&t, &input, nullptr);
        return t;
    }();
    (void)token;
}

uint32_t BackBufferPixel(const CInteractWnd& wnd, int x, int y)
{
    std::shared_ptr<Utils::MemDC> buffer = wnd.GetBackBuffer();
    return buffer ? BitmapPixel(buffer->GetBitmap(), x, y) : 0xDEADBEEF;
}

uint32_t BitmapPixel(HBITMAP bitmap, int x, int y)
{
    BITMAP data = {};
    if (!bitmap || !::GetObjectW(bitmap, sizeof(data), &data))
        return 0xDEADBEEF;
    if (x < 0 || y < 0 || x >= data.bmWidth || y >= data.bmHeight)
        return 0xDEADBEEF;
    // The whole bitmap is copied for one pixel, so loops over many points should use
    // BackBufferSnapshot. Rows run from the top: in a bitmap 800 wide, (3, 2) is element 1603.
    std::vector<uint32_t> pixels(static_cast<size_t>(data.bmWidth) * data.bmHeight, 0);
    BITMAPINFO info = Win32xx::TopDownBitmapInfo32(data.bmWidth, data.bmHeight);
    HDC screen = ::GetDC(nullptr);
    ::GetDIBits(screen, bitmap, 0, static_cast<UINT>(data.bmHeight), pixels.data(), &info, DIB_RGB_COLORS);
    ::ReleaseDC(nullptr, screen);
    return pixels[static_cast<size_t>(y) * data.bmWidth + x];
}

BackBufferSnapshot::BackBufferSnapshot(const CInteractWnd& wnd)
{
    std::shared_ptr<Utils::MemDC> buffer = wnd.GetBackBuffer();
    // Without a buffer the size stays 0 by 0, and At then answers 0xDEADBEEF for every point.
    if (!buffer)
        return;
    BITMAP data = {};
    ::GetObjectW(buffer->GetBitmap(), sizeof(data), &data);
    m_width = data.bmWidth;
    m_height = data.bmHeight;
    m_pixels.assign(static_cast<size_t>(m_width) * m_height, 0);
    BITMAPINFO info = Win32xx::TopDownBitmapInfo32(m_width, m_height);
    HDC screen = ::GetDC(nullptr);
    ::GetDIBits(screen, buffer->GetBitmap(), 0, static_cast<UINT>(m_height), m_pixels.data(), &info, DIB_RGB_COLORS);
    ::ReleaseDC(nullptr, screen);
}

uint32_t BackBufferSnapshot::At(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return 0xDEADBEEF;
    return m_pixels[static_cast<size_t>(y) * m_width + x];
}

std::string DifferencesFromFullRedraw(CInteractWnd& wnd)
{
    // Must be taken before Redraw, which paints over the pixels under test.
    const BackBufferSnapshot partial(wnd);
    wnd.Redraw();
    const BackBufferSnapshot whole(wnd);
    const RECT client = wnd.GetClientRect();
    int differing = 0;
    std::string first;
    for (int y = 0; y < client.bottom; ++y) {
        for (int x = 0; x < client.right; ++x) {
            if (partial.At(x, y) == whole.At(x, y))
                continue;
            // The scan goes row by row, so the one described is the topmost, and the leftmost in
            // its row.
            if (differing++ == 0) {
                char text[96];
                std::snprintf(text, sizeof(text), "first at (%d, %d): %08X instead of %08X", x, y, partial.At(x, y),
                              whole.At(x, y));
                first = text;
            }
        }
    }
    return differing == 0 ? std::string() : std::to_string(differing) + " pixels differ, " + first;
}

int GdiObjectsInUse()
{
    const DWORD counted = ::GetGuiResources(::GetCurrentProcess(), GR_GDIOBJECTS);
    // Zero means the system gave no count. The fallback's result, such as 190000 when 10000
    // brushes could be made, is not a real total, so compare only the change between two calls.
    if (counted != 0)
        return static_cast<int>(counted);
    // Well above any per-process limit, so that the loop always ends at the limit.
    const size_t kMostBrushes = 200000;
    std::vector<HBRUSH> brushes;
    brushes.reserve(kMostBrushes);
    while (brushes.size() < kMostBrushes) {
        HBRUSH brush = ::CreateSolidBrush(RGB(1, 2, 3));
        if (!brush)
            break;
        brushes.push_back(brush);
    }
    for (HBRUSH brush : brushes)
        ::DeleteObject(brush);
    return static_cast<int>(kMostBrushes - brushes.size());
}

std::vector<MSG> TakePosted(HWND wnd, UINT message)
{
    std::vector<MSG> taken;
    MSG msg;
    // The bound ends the loop even if messages keep arriving; beyond 1000 the rest stay queued.
    // Taken messages never reach their handler, so anything their parameters own is left to the
    // caller.
    for (int i = 0; i < 1000 && ::PeekMessageW(&msg, wnd, message, message, PM_REMOVE); ++i)
        taken.push_back(msg);
    return taken;
}

std::unique_ptr<CInteractWnd> MakeOverlay(CInteractWnd::FrameFactory factory, CourseResPtr resource)
{
    EnsureGdiplus();
    // The factory is shared by the whole class, so it is set just for this construction and
    // Create, then cleared to keep it from reaching a later overlay.
    CInteractWnd::SetOverlayFrameFactory(std::move(factory));
    std::unique_ptr<CInteractWnd> wnd(new CInteractWnd(nullptr, CInteractWnd::kDocument, std::move(resource)));
    wnd->Create(nullptr);
    CInteractWnd::SetOverlayFrameFactory(nullptr);
    // The overlay draws itself whole as it shows: a redraw here would draw the screen-sized frame again.
    wnd->ShowWindow(SW_SHOWNOACTIVATE);
    InteractionTest::PumpMessages();
    return wnd;
}

std::unique_ptr<CInteractWnd> MakeBareOverlay()
{
    return MakeOverlay([](CInteractWnd* host, int) { return std::unique_ptr<CLayeredFrame>(new BareFrame(host)); });
}

void HoldForScreenshot(const char* scene, const CLayeredWidget& popup)
{
    const char* wanted = std::getenv("OLVIX_SCREENSHOT_SCENE");
    const char* ready = std::getenv("OLVIX_SCREENSHOT_READY");
    // An ordinary run, with either variable unset, returns here without waiting.
    if (!wanted || !ready || std::string(wanted) != scene)
        return;
    {
        // The block closes the file, so the rectangle, for example 800x600+10+20, is written out
        // before the wait begins.
        std::ofstream file(ready);
        file << popup.m_w << "x" << popup.m_h << "+" << popup.m_x << "+" << popup.m_y << "\n";
    }
    InteractionTest::PumpUntil([&] { return !std::ifstream(ready).good(); }, 60000);
}

bool RecordingWidget::Note(const char* what, bool childTook)
{
    // The caller's base-class call is evaluated as an argument, before this line runs, so whatever
    // children log during it comes ahead of this widget's own entry.
    m_log->push_back(m_name + ":" + what);
    if (m_onEvent)
        m_onEvent();
    return childTook || std::find(m_takes.begin(), m_takes.end(), what) != m_takes.end();
}

void RecordingWidget::Draw(HDC target)
{
    if (!m_fill)
        return;
    // Drawn as the overlay's widgets draw, so that the tests see the clipping they get.
    auto graphics = WidgetGraphics(target);
    // The top byte of m_fill is alpha: opaque green is 0xFF00FF00.
    Gdiplus::SolidBrush brush{Gdiplus::Color(m_fill)};
    graphics->FillRectangle(&brush, m_x, m_y, m_w, m_h);
}

} // namespace WidgetTest
