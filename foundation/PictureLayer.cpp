/*
 * Converts a GDI+ picture once into a memory DC of premultiplied pixels, which can then be blended
 * onto any DC with one GDI call. The layer holds its own pixels and does not need the picture
 * afterwards.
 */
#include "foundation/PictureLayer.h"

#include <gdiplus.h>

namespace Utils {

std::unique_ptr<MemDC> MakePictureLayer(Gdiplus::Bitmap& picture)
{
    const int w = static_cast<int>(picture.GetWidth());
    const int h = static_cast<int>(picture.GetHeight());
    if (w <= 0 || h <= 0)
        return nullptr;
    auto layer = std::make_unique<MemDC>();
    layer->Attach({0, 0, w, h}, nullptr, FALSE);
    DIBSECTION section = {};
    // Attach reports no failure, so a missing buffer shows up here: GetObjectW fills a whole
    // DIBSECTION only for a DIB section.
    if (::GetObjectW(layer->GetBitmap(), sizeof(section), &section) != sizeof(section) || !section.dsBm.bmBits)
        return nullptr;
    // The buffer's rows run top-down (a negative height), as GDI+ hands them over.
    Gdiplus::BitmapData pixels = {};
    pixels.Width = w;
    pixels.Height = h;
    pixels.Stride = w * 4;
    pixels.PixelFormat = PixelFormat32bppPARGB;
    pixels.Scan0 = section.dsBm.bmBits;
    Gdiplus::Rect whole(0, 0, w, h);
    // With UserInputBuf, LockBits writes the converted pixels straight into Scan0, the layer's own
    // bits.
    if (picture.LockBits(&whole, Gdiplus::ImageLockModeRead | Gdiplus::ImageLockModeUserInputBuf, PixelFormat32bppPARGB,
                         &pixels) != Gdiplus::Ok)
        return nullptr;
    picture.UnlockBits(&pixels);
    return layer;
}

void BlendLayer(HDC dc, int x, int y, const MemDC& layer)
{
    const RECT& area = layer.GetArea();
    // Constant alpha 255 leaves the per-pixel alpha alone to decide; AC_SRC_ALPHA requires
    // premultiplied colours.
    const BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    ::GdiAlphaBlend(dc, x, y, area.right - area.left, area.bottom - area.top, layer.GetHDC(), 0, 0,
                    area.right - area.left, area.bottom - area.top, blend);
}

} // namespace Utils
