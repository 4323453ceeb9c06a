// 32-bit DIB sections: their header, and the row order of a section read back through GDI.
#include "platform/htmlengine/Bitmaps.h"

#include <vector>

namespace hl {

BITMAPINFO dibInfo(int width, int height)
{
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

// GetObject cannot say: it may report the height without the sign the section was made with. So the
// first and last rows in memory are marked for a moment and the top row read back through GDI, which
// keeps the order the section was made with.
bool firstRowIsTop(HBITMAP bitmap, const DIBSECTION& section)
{
    const int width = section.dsBm.bmWidth, height = section.dsBm.bmHeight;
    if (height < 2)
        return true;
    const DWORD firstMark = 0x00123456, lastMark = 0x00654321, rgbMask = 0x00FFFFFF;
    auto* first = static_cast<DWORD*>(section.dsBm.bmBits);
    auto* last = reinterpret_cast<DWORD*>(static_cast<BYTE*>(section.dsBm.bmBits) +
                                          static_cast<size_t>(height - 1) * section.dsBm.bmWidthBytes);
    const DWORD savedFirst = *first, savedLast = *last;
    *first = firstMark;
    *last = lastMark;
    BITMAPINFO bottomUp = dibInfo(width, height);
    std::vector<DWORD> topRow(static_cast<size_t>(width));
    HDC screen = GetDC(nullptr);
    // In a bottom-up request the top row is the last scan line.
    const int copied = GetDIBits(screen, bitmap, height - 1, 1, topRow.data(), &bottomUp, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    *first = savedFirst;
    *last = savedLast;
    if (copied != 1)
        return section.dsBmih.biHeight < 0;
    return (topRow[0] & rgbMask) == firstMark;
}

} // namespace hl
