#pragma once

// The pixels of a computed drop shadow: a soft border around the owner's shape, eroded and blurred by
// a round kernel, with the part the owner covers cut out. Pixels are premultiplied BGRA (alpha in the
// top byte) in a bottom-up 32-bit DIB of (owner width + 2 x size) x (owner height + 2 x size).

#include <windows.h>

#include <cstdint>
#include <vector>

namespace Utils {

struct ShadowShape {
    // Per owner row: the first column inside the owner and one past the last; start >= end when the row
    // has no point inside.
    struct Row {
        int start;
        int end;
    };
    int width = 0;
    int height = 0;
    std::vector<Row> rows;
};

struct ShadowLook {
    int size = 5;
    int sharpness = 10;
    int darkness = 150;
    int xOffset = 0;
    int yOffset = 0;
    COLORREF color = 0x969696;
};

// The shadow colour at alpha `alpha`, premultiplied.
uint32_t ShadowPixel(COLORREF color, int alpha);

// Computes the shadow of `shape` into `bits`, which must hold the whole zeroed DIB. Nothing for a DIB
// without pixels.
void ComputeShadowBitmap(const ShadowShape& shape, const ShadowLook& look, uint32_t* bits);

} // namespace Utils
