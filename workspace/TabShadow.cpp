/*
 * Lays out a shadow picture once for tabs up to a given width, then blends it into each tab's
 * device context. Make cuts the picture into thirds, composes the top and right edges on a
 * transparent bitmap and keeps that as a GDI layer; Fits tells whether the layer still serves a
 * picture and size; Draw assembles a tab's shadow from two pieces of it.
 */
#include "workspace/TabShadow.h"

#include "foundation/NineGrid.h"
#include "foundation/PictureLayer.h"

#include <gdiplus.h>

std::unique_ptr<CTabShadow> CTabShadow::Make(const std::shared_ptr<Gdiplus::Bitmap>& picture, int width, int height)
{
    if (!picture || width <= 0 || height <= 0)
        return nullptr;
    // Integer thirds: a picture 32 pixels wide gives slices of 10 and its last two columns are
    // never used.
    const int sliceWidth = static_cast<int>(picture->GetWidth()) / 3;
    const int sliceHeight = static_cast<int>(picture->GetHeight()) / 3;
    if (sliceWidth <= 0 || sliceHeight <= 0)
        return nullptr;
    // The slices are copied as they are, onto transparent pixels.
    Gdiplus::Bitmap laidOut(width, height, PixelFormat32bppARGB);
    {
        // The inner scope ends the Graphics before the bitmap's pixels are read, so all drawing
        // into it is finished by then.
        Gdiplus::Graphics graphics(&laidOut);
        graphics.SetCompositingMode(Gdiplus::CompositingModeSourceCopy);
        const int cornerX = width - sliceWidth;
        graphics.DrawImage(picture.get(), Gdiplus::Rect(cornerX, 0, sliceWidth, sliceHeight), 2 * sliceWidth, 0,
                           sliceWidth, sliceHeight, Gdiplus::UnitPixel);
        Utils::TileImageEdge(graphics, picture.get(), 0, 0, cornerX, true, sliceWidth, 0, sliceWidth, sliceHeight);
        Utils::TileImageEdge(graphics, picture.get(), cornerX, sliceHeight, height - sliceHeight, false, 2 * sliceWidth,
                             sliceHeight, sliceWidth, sliceHeight);
    }
    std::unique_ptr<Utils::MemDC> layer = Utils::MakePictureLayer(laidOut);
    if (!layer)
        return nullptr;
    std::unique_ptr<CTabShadow> shadow(new CTabShadow);
    shadow->m_picture = picture;
    shadow->m_width = width;
    shadow->m_height = height;
    shadow->m_sliceWidth = sliceWidth;
    shadow->m_sliceHeight = sliceHeight;
    shadow->m_layer = std::move(layer);
    return shadow;
}

bool CTabShadow::Fits(const Gdiplus::Bitmap* picture, int width, int height) const
{
    // The height must match exactly because Draw blends the right edge in full. Holding m_picture
    // keeps its address from being reused, so comparing pointers is enough.
    return picture == m_picture.get() && width <= m_width && height == m_height;
}

void CTabShadow::Draw(HDC dc, int width) const
{
    const BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    // The top edge repeats its slice from the left: its left part is the edge of a narrower tab.
    const int cornerX = width - m_sliceWidth;
    // With a layer 200 wide, slices of 10 and a tab of 120, columns 0 to 109 come from the layer's
    // left and 110 to 119 from its columns 190 to 199.
    if (cornerX > 0)
        ::GdiAlphaBlend(dc, 0, 0, cornerX, m_sliceHeight, m_layer->GetHDC(), 0, 0, cornerX, m_sliceHeight, blend);
    ::GdiAlphaBlend(dc, cornerX, 0, m_sliceWidth, m_height, m_layer->GetHDC(), m_width - m_sliceWidth, 0, m_sliceWidth,
                    m_height, blend);
}
