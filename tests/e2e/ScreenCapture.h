#pragma once

// The screen as the end-to-end tests see it from outside the program: pixel counts of colours that show
// whether a picture came up, and screenshots kept for a reader.

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace E2E {

// The screen's pixels, top row first, as 32-bit 0x00RRGGBB; empty when it could not be captured.
std::vector<std::uint32_t> CaptureScreen(int& width, int& height);

// How many pixels of the screen have each colour, each channel within `tolerance`.
std::vector<int> CountScreenColours(const std::vector<COLORREF>& colours, int tolerance);
// The same for the part of the screen inside `area` (screen coordinates), such as one window's rectangle.
std::vector<int> CountColoursIn(const RECT& area, const std::vector<COLORREF>& colours, int tolerance);

// A 24-bit BMP file of `width` x `height` pixels given top row first as 0x00RRGGBB.
std::string Bmp24(int width, int height, const std::vector<std::uint32_t>& pixels);

// Writes the whole screen as a 24-bit BMP file; false when it could not be captured or written.
bool SaveScreen(const std::wstring& bmpPath);

} // namespace E2E
