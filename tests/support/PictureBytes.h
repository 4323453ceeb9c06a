#pragma once

// A picture the test draws, as the bytes of its file in a format GDI+ encodes. GDI+ must have been
// started.

#include <windows.h>
#include <gdiplus.h>

#include <string>

namespace TestSupport {

// The file's bytes of `image` encoded as `mimeType` ("image/jpeg", "image/png", ...); empty when GDI+
// has no such encoder or the encoding failed.
std::string EncodedBytes(Gdiplus::Image& image, const wchar_t* mimeType);

// A 64 x 64 JPEG, red above its middle and blue below, cut short a third of the way back into its scan
// data, as an upload that broke off leaves it: a viewer shows its red top.
std::string JpegCutInItsScanData();
// Whether a pixel is the red of that picture's top.
bool IsCutJpegTopRed(const Gdiplus::Color& pixel);

} // namespace TestSupport
