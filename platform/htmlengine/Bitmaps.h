// 32-bit DIB sections, which the engine draws into: the header that describes one, and the row order
// of a section handed in by a host.
#pragma once

#include <windows.h>

namespace hl {

// A 32-bit, uncompressed DIB of that size; a negative height makes it top-down.
BITMAPINFO dibInfo(int width, int height);

// Whether the section keeps its top row first in memory.
bool firstRowIsTop(HBITMAP bitmap, const DIBSECTION& section);

} // namespace hl
