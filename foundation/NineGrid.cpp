#include "foundation/NineGrid.h"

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

} // namespace

void TileImageEdge(Gdiplus::Graphics& graphics, Gdiplus::Image* image, int x, int y, int length, bool horizontal,
                   int sourceX, int sourceY, int sliceWidth, int sliceHeight)
{
    TileEdge(graphics, image, x, y, length, horizontal, sourceX, sourceY, sliceWidth, sliceHeight, nullptr);
}

void DrawNineGridFrame(HDC dc, const RECT& rect, Gdiplus::Image* image)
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
        TileEdge(graphics, image, left + sliceWidth, top, width - 2 * sliceWidth, true, sliceWidth, 0, sliceWidth,
                 rows.nearSize, visible);
        TileEdge(graphics, image, left + sliceWidth, farY, width - 2 * sliceWidth, true, sliceWidth, rows.farSource,
                 sliceWidth, rows.farSize, visible);
    }
    if (height > 2 * sliceHeight) {
        TileEdge(graphics, image, left, top + sliceHeight, height - 2 * sliceHeight, false, 0, sliceHeight,
                 columns.nearSize, sliceHeight, visible);
        TileEdge(graphics, image, farX, top + sliceHeight, height - 2 * sliceHeight, false, columns.farSource,
                 sliceHeight, columns.farSize, sliceHeight, visible);
    }
}

} // namespace Utils
