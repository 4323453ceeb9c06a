#pragma once

// Nine-grid frames: an image cut into 3 x 3 slices whose corners are drawn at the corners of a
// rectangle and whose edge slices are repeated along its sides, unscaled. The centre is left untouched.

#include <windows.h>

#include <gdiplus.h>

namespace Utils {

// Draws the frame of `image` around `rect` with GDI+ (pixel units); nothing without an image. A
// rectangle narrower or lower than two slices gets its corners clipped so that they meet, and no edges
// along that side. Only what reaches the DC's clip box is drawn; each edge is drawn in one call.
void DrawNineGridFrame(HDC dc, const RECT& rect, Gdiplus::Bitmap* image);

// Repeats the slice (sourceX, sourceY, sliceWidth, sliceHeight) from (x, y) along `length` pixels,
// horizontally or vertically: whole slices one after the other, then one slice cut to what is left,
// taken from the start of the slice.
void TileImageEdge(Gdiplus::Graphics& graphics, Gdiplus::Image* image, int x, int y, int length, bool horizontal,
                   int sourceX, int sourceY, int sliceWidth, int sliceHeight);

} // namespace Utils
