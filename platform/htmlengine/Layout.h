// Lays a styled tree out for a view width: places every box (Node::x, y, width, height, lineBoxes) and
// produces the display list.
#pragma once

#include "platform/htmlengine/DisplayList.h"

namespace hl {

struct Node;
class FontCache;

void layoutDocument(Node* root, float viewWidth, FontCache& fonts, DisplayList& out);

} // namespace hl
