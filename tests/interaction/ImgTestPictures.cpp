/*
 * Builds an uncompressed BMP in memory from a pixel function and writes it as file header, info
 * header and pixels; a second function gives a two-colour pattern for such pictures.
 */
#include "ImgTestPictures.h"

#include <windows.h>

#include <vector>

namespace WidgetTest {

bool WriteBmp(const std::wstring& path, int w, int h, const PixelFunction& pixel)
{
    // Rows of a BMP are padded to a multiple of 4 bytes: a width of 5 needs 15 and gets 16.
    const int stride = (w * 3 + 3) & ~3;
    std::vector<unsigned char> bits(static_cast<size_t>(stride) * h, 0);
    for (int y = 0; y < h; ++y) {
        // Bottom-up rows, blue-green-red.
        unsigned char* row = &bits[static_cast<size_t>(h - 1 - y) * stride];
        for (int x = 0; x < w; ++x) {
            const uint32_t rgb = pixel(x, y);
            row[x * 3] = static_cast<unsigned char>(rgb);
            row[x * 3 + 1] = static_cast<unsigned char>(rgb >> 8);
            row[x * 3 + 2] = static_cast<unsigned char>(rgb >> 16);
        }
    }
    BITMAPINFOHEADER info = {};
    info.biSize = sizeof(info);
    info.biWidth = w;
    // A positive height tells readers that the bottom row comes first, which matches how the rows
    // were filled.
    info.biHeight = h;
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biCompression = BI_RGB;
    info.biSizeImage = static_cast<DWORD>(bits.size());
    BITMAPFILEHEADER file = {};
    file.bfType = 0x4D42; // "BM"
    file.bfOffBits = sizeof(file) + sizeof(info);
    file.bfSize = file.bfOffBits + static_cast<DWORD>(bits.size());
    HANDLE out = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    // After a failed or short write the later ones are skipped, but the handle is still closed.
    bool ok = ::WriteFile(out, &file, sizeof(file), &written, nullptr) && written == sizeof(file);
    ok = ok && ::WriteFile(out, &info, sizeof(info), &written, nullptr) && written == sizeof(info);
    ok = ok && ::WriteFile(out, bits.data(), static_cast<DWORD>(bits.size()), &written, nullptr) &&
        written == bits.size();
    ::CloseHandle(out);
    return ok;
}

uint32_t RedLeftBlueRight(int width, int x)
{
    return x < width / 2 ? 0xFF0000 : 0x0000FF;
}

} // namespace WidgetTest
