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

} // namespace TestSupport
