#pragma once

// Shared by the drawing, layered-window and shadow tests: GDI+ started once for the test program,
// 32-bit pixel surfaces whose bits the tests read directly, and reading a bitmap's pixels back.

#include <windows.h>

#include <gdiplus.h>

#include <cstdint>
#include <vector>

namespace DrawingTest {

// Starts GDI+ on first use; it stays up for the rest of the test program.
void EnsureGdiplus();

// A top-down 32-bit DIB selected into its own memory DC.
class Surface {
public:
    Surface(int width, int height, uint32_t fill = 0);
    ~Surface();

    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    HDC Dc() const { return m_dc; }
    // 0xAARRGGBB.
    uint32_t At(int x, int y) const { return m_bits[static_cast<size_t>(y) * m_width + x]; }
    void Fill(uint32_t value);

private:
    int m_width;
    int m_height;
    HDC m_dc;
    HBITMAP m_bitmap;
    HGDIOBJ m_previous;
    uint32_t* m_bits;
};

// The pixels of any bitmap as 0xAARRGGBB, top row first.
std::vector<uint32_t> ReadPixels(HBITMAP bitmap, int& width, int& height);

inline uint32_t Alpha(uint32_t pixel)
{
    return pixel >> 24;
}
inline uint32_t Rgb(uint32_t pixel)
{
    return pixel & 0xFFFFFF;
}

// How many more GDI objects the process can make right now (they are made and deleted again). Counts
// leaks where GetGuiResources is not available: every object leaked is one fewer that can be made.
int FreeGdiHandles();

} // namespace DrawingTest
