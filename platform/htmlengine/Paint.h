// Draws a display list with GDI+.
#pragma once

#include "platform/htmlengine/DisplayList.h"

#include <windows.h>
#include <gdiplus.h>

namespace hl {

// Draws the part of the document that shows in view (width x height at the given scroll offset)
// with the view's top-left at the graphics' origin. smoothText selects anti-aliased text.
void paintDocument(Gdiplus::Graphics& graphics, const DisplayList& list, float scrollX, float scrollY, float viewWidth,
                   float viewHeight, bool smoothText);

} // namespace hl
