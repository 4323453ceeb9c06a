#include "tests/e2e/ScreenCapture.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>

namespace E2E {

namespace {

} // namespace

std::vector<std::uint32_t> CaptureScreen(int& width, int& height)
{
    width = GetSystemMetrics(SM_CXSCREEN);
    height = GetSystemMetrics(SM_CYSCREEN);
    std::vector<std::uint32_t> pixels;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap && bits) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        BitBlt(memory, 0, 0, width, height, screen, 0, 0, SRCCOPY);
        SelectObject(memory, old);
        const auto* first = static_cast<const std::uint32_t*>(bits);
        pixels.assign(first, first + static_cast<size_t>(width) * static_cast<size_t>(height));
    }
    if (bitmap)
        DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return pixels;
}

std::vector<int> CountScreenColours(const std::vector<COLORREF>& colours, int tolerance)
{
    const RECT screen = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    return CountColoursIn(screen, colours, tolerance);
}

std::vector<int> CountColoursIn(const RECT& area, const std::vector<COLORREF>& colours, int tolerance)
{
    std::vector<int> counts(colours.size(), 0);
    int width = 0, height = 0;
    const std::vector<std::uint32_t> pixels = CaptureScreen(width, height);
    if (pixels.empty())
        return counts;
    const int left = std::max(0, static_cast<int>(area.left));
    const int top = std::max(0, static_cast<int>(area.top));
    const int right = std::min(width, static_cast<int>(area.right));
    const int bottom = std::min(height, static_cast<int>(area.bottom));
    const auto alike = [tolerance](int a, int b) { return std::abs(a - b) <= tolerance; };
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            const std::uint32_t pixel = pixels[static_cast<size_t>(y) * width + x];
            const int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
            for (size_t c = 0; c < colours.size(); ++c) {
                if (alike(r, GetRValue(colours[c])) && alike(g, GetGValue(colours[c])) &&
                    alike(b, GetBValue(colours[c])))
                    ++counts[c];
            }
        }
    }
    return counts;
}

std::string Bmp24(int width, int height, const std::vector<std::uint32_t>& pixels)
{
    const int stride = (width * 3 + 3) & ~3;
    BITMAPFILEHEADER file = {};
    BITMAPINFOHEADER info = {};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof(file) + sizeof(info);
    file.bfSize = file.bfOffBits + static_cast<DWORD>(stride * height);
    info.biSize = sizeof(info);
    info.biWidth = width;
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biCompression = BI_RGB;
    info.biSizeImage = static_cast<DWORD>(stride * height);
    std::string bmp(reinterpret_cast<const char*>(&file), sizeof(file));
    bmp.append(reinterpret_cast<const char*>(&info), sizeof(info));
    std::string row(static_cast<size_t>(stride), '\0');
    // A BMP is stored bottom row first.
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t pixel = pixels[static_cast<size_t>(y) * width + x];
            row[x * 3] = static_cast<char>(pixel & 0xFF);
            row[x * 3 + 1] = static_cast<char>((pixel >> 8) & 0xFF);
            row[x * 3 + 2] = static_cast<char>((pixel >> 16) & 0xFF);
        }
        bmp += row;
    }
    return bmp;
}

bool SaveScreen(const std::wstring& bmpPath)
{
    int width = 0, height = 0;
    const std::vector<std::uint32_t> pixels = CaptureScreen(width, height);
    if (pixels.empty())
        return false;
    const std::string bmp = Bmp24(width, height, pixels);
    std::ofstream out(bmpPath.c_str(), std::ios::binary);
    out.write(bmp.data(), static_cast<std::streamsize>(bmp.size()));
    return static_cast<bool>(out);
}

} // namespace E2E
