/*
 * Gives drawing tests pixel memory they can fill and read directly, copies a bitmap back as
 * pixels, and measures how many GDI objects can still be made. A Surface owns its DC and bitmap
 * for its whole life. EnsureGdiplus stands apart and has to run before a test's first GDI+ call.
 */
#include "DrawingTestSupport.h"

#include "framework/GdiObject.h"

#include <mutex>

namespace DrawingTest {

void EnsureGdiplus()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Gdiplus::GdiplusStartupInput input;
        ULONG_PTR token = 0;
        // The output argument may be null because the default input leaves GDI+'s own background
        // thread on.
        Gdiplus::GdiplusStartup(&token, &input, nullptr);
    });
}

Surface::Surface(int width, int height, uint32_t fill)
    : m_width(width), m_height(height), m_dc(::CreateCompatibleDC(nullptr)), m_bitmap(nullptr), m_previous(nullptr),
      m_bits(nullptr)
{
    const BITMAPINFO info = Win32xx::TopDownBitmapInfo32(width, height);
    void* bits = nullptr;
    // Windows allocates the pixel memory, so m_bits is valid only until the bitmap is deleted.
    m_bitmap = ::CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    m_bits = static_cast<uint32_t*>(bits);
    m_previous = ::SelectObject(m_dc, m_bitmap);
    Fill(fill);
}

Surface::~Surface()
{
    ::SelectObject(m_dc, m_previous);
    ::DeleteObject(m_bitmap);
    ::DeleteDC(m_dc);
}

void Surface::Fill(uint32_t value)
{
    ::GdiFlush();
    // 32-bit rows need no padding, so the pixels form one run of width * height values.
    for (size_t i = 0; i < static_cast<size_t>(m_width) * m_height; ++i)
        m_bits[i] = value;
}

std::vector<uint32_t> ReadPixels(HBITMAP bitmap, int& width, int& height)
{
    BITMAP data = {};
    ::GetObjectW(bitmap, sizeof(data), &data);
    width = data.bmWidth;
    height = data.bmHeight;
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, 0);
    BITMAPINFO info = Win32xx::TopDownBitmapInfo32(width, height);
    HDC screen = ::GetDC(nullptr);
    ::GetDIBits(screen, bitmap, 0, static_cast<UINT>(height), pixels.data(), &info, DIB_RGB_COLORS);
    ::ReleaseDC(nullptr, screen);
    return pixels;
}

int FreeGdiHandles()
{
    // The process has no spare GDI objects until the brushes are deleted. A result of 200000 means
    // the cap was reached, not the limit.
    std::vector<HBRUSH> brushes;
    brushes.reserve(70000);
    while (brushes.size() < 200000) {
        HBRUSH brush = ::CreateSolidBrush(RGB(1, 2, 3));
        if (brush == nullptr)
            break;
        brushes.push_back(brush);
    }
    for (HBRUSH brush : brushes)
        ::DeleteObject(brush);
    return static_cast<int>(brushes.size());
}

} // namespace DrawingTest
