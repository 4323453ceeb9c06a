#pragma once

// Picture files for the image viewer tests: uncompressed 24-bit BMP files whose pixels a function gives.

#include <cstdint>
#include <functional>
#include <string>

namespace WidgetTest {

// 0xRRGGBB of the pixel at (x, y).
using PixelFunction = std::function<uint32_t(int x, int y)>;

// Writes a w x h picture; false when the file cannot be written.
bool WriteBmp(const std::wstring& path, int w, int h, const PixelFunction& pixel);

// Left half red, right half blue: shows where a picture landed and which way it turned.
uint32_t RedLeftBlueRight(int width, int x);

} // namespace WidgetTest
