#pragma once

// A GDI+ picture's pixels copied into a premultiplied 32-bit buffer, for GDI to blend (GdiAlphaBlend with
// AC_SRC_ALPHA) wherever it is drawn. Under Wine, GDI+ drawing a picture with alpha into a device context
// makes and blends a buffer of its own at every call; GDI blends the copy in a fraction of that time.

#include "foundation/MemDC.h"

#include <memory>

namespace Gdiplus {
class Bitmap;
}

namespace Utils {

// The layer, as large as the picture, at (0, 0); null when the picture's pixels cannot be read.
std::unique_ptr<MemDC> MakePictureLayer(Gdiplus::Bitmap& picture);

// Blends all of `layer` onto `dc` at (x, y).
void BlendLayer(HDC dc, int x, int y, const MemDC& layer);

} // namespace Utils
