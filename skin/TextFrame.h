#pragma once

// The non-client frame painter shared by edit boxes, combo boxes and statics: a one-colour border whose
// colour follows the control's state, or the style's nine-grid image while the control is hovered or
// focused; the background inside the frame; an optional two-state icon at the left.

#include "skin/SkinStyles.h"

#include <windows.h>

#include <gdiplus.h>

namespace SkinLib {

class CSkinCtrl;

enum FrameState { kFrameNormal = 0, kFrameHover = 1, kFrameFocus = 2, kFrameDisabled = 3 };

void DrawTextFrame(Gdiplus::Bitmap* icon, CSkinCtrl* control, const TextFrameStyle& style, BOOL useFrameMargins,
                   int state, BOOL drawBorderRect, int iconStateCount);

// Draws a frame of `width` pixels just inside `rect` (a pen-width border that never leaves the rectangle).
void DrawInnerFrame(HDC dc, const RECT& rect, int width, COLORREF color);

} // namespace SkinLib
