#pragma once

// GDI+ shapes and text helpers shared by the drawn controls: rounded and partial rectangle outlines,
// string measuring, and the string format most control texts use.

#include <windows.h>

#include <gdiplus.h>

namespace SkinLib {

// Sides of a partial outline.
enum RectSide { kSideLeft = 1, kSideTop = 2, kSideRight = 4, kSideBottom = 8, kAllSides = 0xF };

// Adds a rectangle with elliptic corners (rx, ry); a plain rectangle when either radius is 0. A
// failing GDI+ call is recorded in `status`.
void AddRoundRectPath(Gdiplus::GraphicsPath* path, Gdiplus::Status* status, Gdiplus::REAL x, Gdiplus::REAL y,
                      Gdiplus::REAL width, Gdiplus::REAL height, Gdiplus::REAL rx, Gdiplus::REAL ry);
// The same outline with only the sides in `sides` (and the corners next to them).
void AddRoundRectSidesPath(Gdiplus::GraphicsPath* path, int sides, Gdiplus::Status* status, Gdiplus::REAL x,
                           Gdiplus::REAL y, Gdiplus::REAL width, Gdiplus::REAL height, Gdiplus::REAL rx,
                           Gdiplus::REAL ry);
void AddRectSidesPath(Gdiplus::GraphicsPath* path, int sides, Gdiplus::Status* status, Gdiplus::REAL x, Gdiplus::REAL y,
                      Gdiplus::REAL width, Gdiplus::REAL height);
// Resets `path` to the outline of `rect`: left edge upwards, top, right edge downwards, bottom.
void AddRectOutlinePath(Gdiplus::GraphicsPath* path, const RECT& rect);

// Bounding width of `text` in a layout box of the given height at the origin (and the reverse).
Gdiplus::REAL MeasureStringWidth(Gdiplus::Graphics* graphics, Gdiplus::Font* font, const wchar_t* text,
                                 Gdiplus::REAL layoutHeight);
Gdiplus::REAL MeasureStringHeight(Gdiplus::Graphics* graphics, Gdiplus::Font* font, const wchar_t* text,
                                  Gdiplus::REAL layoutWidth);

// Process-wide: left-aligned, vertically centred, no wrapping, trimmed with an ellipsis character.
// Made on first use on the UI thread.
const Gdiplus::StringFormat* GetDefaultStringFormat();

inline Gdiplus::Color ToGdiplusColor(COLORREF color, BYTE alpha = 255)
{
    return Gdiplus::Color(alpha, GetRValue(color), GetGValue(color), GetBValue(color));
}

} // namespace SkinLib
