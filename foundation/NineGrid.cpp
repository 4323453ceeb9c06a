#include "foundation/NineGrid.h"

#include <cstdint>
#include <memory>

namespace Utils {

namespace {

// `visible`: the drawing's clip box, or null when unknown. A frame's edges are many slices, and under Wine
// each one costs its call whether or not any of it shows: a repaint of a small area skips the others.
void DrawSlice(Gdiplus::Graphics& graphics, Gdiplus::Image* image, int x, int y, int sourceX, int sourceY, int width,
               int height, const RECT* visible)
{
    if (width <= 0 || height <= 0)
        return;
    if (visible &&
        (x >= visible->right || y >= visible->bottom || x + width <= visible->left || y + height <= visible->top))
        return;
    graphics.DrawImage(image, Gdiplus::Rect(x, y, width, height), sourceX, sourceY, width, height, Gdiplus::UnitPixel);
}

// The sizes of the two outer columns (or rows) and where the far one starts in the image, for an extent
// that may be shorter than two slices.
struct Band {
    int nearSize;
    int farSize;
    int farSource;
};

Band SplitBand(int extent, int slice)
{
    const int shortfall = extent - 2 * slice;
    int half = 0;
    int remainder = 0;
    if (shortfall / 2 < 0) {
        half = shortfall / 2;
        remainder = shortfall % 2;
    }
    return Band{slice + half, slice + half + remainder, 2 * slice - remainder - half};
}

void TileEdge(Gdiplus::Graphics& graphics, Gdiplus::Image* image, int x, int y, int length, bool horizontal,
              int sourceX, int sourceY, int sliceWidth, int sliceHeight, const RECT* visible)
{
    const int slice = horizontal ? sliceWidth : sliceHeight;
    if (slice <= 0 || length <= 0)
        return;
    int done = 0;
    for (; done + slice <= length; done += slice) {
        if (horizontal)
            DrawSlice(graphics, image, x + done, y, sourceX, sourceY, sliceWidth, sliceHeight, visible);
        else
            DrawSlice(graphics, image, x, y + done, sourceX, sourceY, sliceWidth, sliceHeight, visible);
    }
    const int rest = length - done;
    if (rest <= 0)
        return;
    if (horizontal)
        DrawSlice(graphics, image, x + done, y, sourceX, sourceY, rest, sliceHeight, visible);
    else
        DrawSlice(graphics, image, x, y + done, sourceX, sourceY, sliceWidth, rest, visible);
}

// An edge as one picture: the slice (sourceX, sourceY, sliceWidth, sliceHeight) of `image` repeated along
// `length` pixels, as TileEdge draws it, copied pixel for pixel in the image's own 32-bit format. A
// popup's edges are hundreds of slices, and under Wine every drawing call makes and blends a buffer of its
// own: one picture per edge is one call. Null when the pixels cannot be read.
std::unique_ptr<Gdiplus::Bitmap> EdgeStrip(Gdiplus::Bitmap& image, int length, bool horizontal, int sourceX,
                                           int sourceY, int sliceWidth, int sliceHeight)
{
    const Gdiplus::PixelFormat format =
        image.GetPixelFormat() == PixelFormat32bppPARGB ? PixelFormat32bppPARGB : PixelFormat32bppARGB;
    Gdiplus::Rect sliceRect(sourceX, sourceY, sliceWidth, sliceHeight);
    Gdiplus::BitmapData slice = {};
    if (image.LockBits(&sliceRect, Gdiplus::ImageLockModeRead, format, &slice) != Gdiplus::Ok)
        return nullptr;
    const int width = horizontal ? length : sliceWidth;
    const int height = horizontal ? sliceHeight : length;
    std::unique_ptr<Gdiplus::Bitmap> strip(new Gdiplus::Bitmap(width, height, format));
    Gdiplus::Rect stripRect(0, 0, width, height);
    Gdiplus::BitmapData bits = {};
    if (strip->GetLastStatus() != Gdiplus::Ok ||
        strip->LockBits(&stripRect, Gdiplus::ImageLockModeWrite, format, &bits) != Gdiplus::Ok) {
        image.UnlockBits(&slice);
        return nullptr;
    }
    for (int y = 0; y < height; ++y) {
        const auto* from =
            reinterpret_cast<const uint32_t*>(static_cast<const BYTE*>(slice.Scan0) + (y % sliceHeight) * slice.Stride);
        auto* to = reinterpret_cast<uint32_t*>(static_cast<BYTE*>(bits.Scan0) + y * bits.Stride);
        for (int x = 0; x < width; ++x)
            to[x] = from[x % sliceWidth];
    }
    strip->UnlockBits(&bits);
    image.UnlockBits(&slice);
    return strip;
}

// The edge TileEdge would draw, in one call (only the part within `visible`), or slice by slice when the
// image's pixels cannot be read.
void DrawEdge(Gdiplus::Graphics& graphics, Gdiplus::Bitmap* image, int x, int y, int length, bool horizontal,
              int sourceX, int sourceY, int sliceWidth, int sliceHeight, const RECT* visible)
{
    if (sliceWidth <= 0 || sliceHeight <= 0 || length <= 0)
        return;
    RECT edge = {x, y, x + (horizontal ? length : sliceWidth), y + (horizontal ? sliceHeight : length)};
    if (visible && !::IntersectRect(&edge, &edge, visible))
        return;
    const std::unique_ptr<Gdiplus::Bitmap> strip =
        EdgeStrip(*image, length, horizontal, sourceX, sourceY, sliceWidth, sliceHeight);
    if (!strip) {
        TileEdge(graphics, image, x, y, length, horizontal, sourceX, sourceY, sliceWidth, sliceHeight, visible);
        return;
    }
    const int width = edge.right - edge.left;
    const int height = edge.bottom - edge.top;
    graphics.DrawImage(strip.get(), Gdiplus::Rect(edge.left, edge.top, width, height), edge.left - x, edge.top - y,
                       width, height, Gdiplus::UnitPixel);
}

} // namespace

void TileImageEdge(Gdiplus::Graphics& graphics, Gdiplus::Image* image, int x, int y, int length, bool horizontal,
                   int sourceX, int sourceY, int sliceWidth, int sliceHeight)
{
    TileEdge(graphics, image, x, y, length, horizontal, sourceX, sourceY, sliceWidth, sliceHeight, nullptr);
}

void DrawNineGridFrame(HDC dc, const RECT& rect, Gdiplus::Bitmap* image)
{
    if (dc == nullptr || image == nullptr)
        return;
    const int sliceWidth = static_cast<int>(image->GetWidth()) / 3;
    const int sliceHeight = static_cast<int>(image->GetHeight()) / 3;
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    const Band columns = SplitBand(width, sliceWidth);
    const Band rows = SplitBand(height, sliceHeight);

    RECT clipBox;
    const int clip = ::GetClipBox(dc, &clipBox);
    if (clip == NULLREGION)
        return;
    const RECT* visible = clip == ERROR ? nullptr : &clipBox;

    Gdiplus::Graphics graphics(dc);
    graphics.SetPageUnit(Gdiplus::UnitPixel);
    // Slices are copied pixel for pixel.
    graphics.SetInterpolationMode(Gdiplus::InterpolationModeNearestNeighbor);
    graphics.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);

    const int left = rect.left;
    const int top = rect.top;
    const int farX = rect.right - columns.farSize;
    const int farY = rect.bottom - rows.farSize;

    DrawSlice(graphics, image, left, top, 0, 0, columns.nearSize, rows.nearSize, visible);
    DrawSlice(graphics, image, farX, top, columns.farSource, 0, columns.farSize, rows.nearSize, visible);
    DrawSlice(graphics, image, left, farY, 0, rows.farSource, columns.nearSize, rows.farSize, visible);
    DrawSlice(graphics, image, farX, farY, columns.farSource, rows.farSource, columns.farSize, rows.farSize, visible);

    if (width > 2 * sliceWidth) {
        DrawEdge(graphics, image, left + sliceWidth, top, width - 2 * sliceWidth, true, sliceWidth, 0, sliceWidth,
                 rows.nearSize, visible);
        DrawEdge(graphics, image, left + sliceWidth, farY, width - 2 * sliceWidth, true, sliceWidth, rows.farSource,
                 sliceWidth, rows.farSize, visible);
    }
    if (height > 2 * sliceHeight) {
        DrawEdge(graphics, image, left, top + sliceHeight, height - 2 * sliceHeight, false, 0, sliceHeight,
                 columns.nearSize, sliceHeight, visible);
        DrawEdge(graphics, image, farX, top + sliceHeight, height - 2 * sliceHeight, false, columns.farSource,
                 sliceHeight, columns.farSize, sliceHeight, visible);
    }
}

} // namespace Utils
