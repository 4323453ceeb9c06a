#include "tests/e2e/ScreenColours.h"

#include "tests/e2e/ScreenCapture.h"

#include <cstdint>
#include <cstdlib>

namespace E2E {

COLORREF StandInFaceColour(const std::string& uid)
{
    const long long seed = std::stoll(uid);
    const auto channel = [seed](int factor) { return static_cast<BYTE>(seed * factor % 200 + 40); };
    return RGB(channel(53), channel(97), channel(31));
}

std::string FlatBmp(int width, int height, COLORREF colour)
{
    const int stride = (width * 3 + 3) & ~3;
    const std::uint32_t pixels = static_cast<std::uint32_t>(stride * height);
    BITMAPFILEHEADER file = {};
    BITMAPINFOHEADER info = {};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof(file) + sizeof(info);
    file.bfSize = file.bfOffBits + pixels;
    info.biSize = sizeof(info);
    info.biWidth = width;
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biCompression = BI_RGB;
    info.biSizeImage = pixels;
    std::string row(static_cast<size_t>(stride), '\0');
    for (int x = 0; x < width; ++x) {
        row[x * 3] = static_cast<char>(GetBValue(colour));
        row[x * 3 + 1] = static_cast<char>(GetGValue(colour));
        row[x * 3 + 2] = static_cast<char>(GetRValue(colour));
    }
    std::string bmp(reinterpret_cast<const char*>(&file), sizeof(file));
    bmp.append(reinterpret_cast<const char*>(&info), sizeof(info));
    for (int y = 0; y < height; ++y)
        bmp += row;
    return bmp;
}

std::vector<ColourSpot> FindScreenColours(const std::vector<COLORREF>& colours)
{
    std::vector<ColourSpot> spots(colours.size());
    int width = 0;
    int height = 0;
    const std::vector<std::uint32_t> pixels = CaptureScreen(width, height);
    if (!pixels.empty()) {
        const std::uint32_t* pixel = pixels.data();
        const auto alike = [](int a, int b) { return std::abs(a - b) <= kColourTolerance; };
        std::vector<long long> sumX(colours.size(), 0), sumY(colours.size(), 0);
        for (int i = 0; i < width * height; ++i) {
            const int r = (pixel[i] >> 16) & 0xFF, g = (pixel[i] >> 8) & 0xFF, b = pixel[i] & 0xFF;
            for (size_t c = 0; c < colours.size(); ++c) {
                if (alike(r, GetRValue(colours[c])) && alike(g, GetGValue(colours[c])) &&
                    alike(b, GetBValue(colours[c]))) {
                    ++spots[c].count;
                    sumX[c] += i % width;
                    sumY[c] += i / width;
                }
            }
        }
        for (size_t c = 0; c < colours.size(); ++c) {
            if (spots[c].count > 0)
                spots[c].centre = {static_cast<LONG>(sumX[c] / spots[c].count),
                                   static_cast<LONG>(sumY[c] / spots[c].count)};
        }
    }
    return spots;
}

} // namespace E2E
