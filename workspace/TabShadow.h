#pragma once

// CTabShadow: the skin's shadow picture laid out along a course tab's top and right edges (its top-middle
// slice repeated along the top, its top-right corner, its right-middle slice repeated down the right) once,
// for tabs up to a width and of one height, premultiplied for GDI to blend. A tab of any width up to it
// takes the top edge's left part and the corner with the right edge: two blends, where laying the slices
// out for each size cost a GDI+ call per slice and GDI+ blending the result cost more than a tab's texts.

#include "foundation/MemDC.h"

#include <windows.h>

#include <memory>

namespace Gdiplus {
class Bitmap;
}

class CTabShadow {
public:
    // Null when the picture is smaller than its three by three slices or its pixels cannot be read.
    static std::unique_ptr<CTabShadow> Make(const std::shared_ptr<Gdiplus::Bitmap>& picture, int width, int height);

    // Whether it was laid out from `picture` for tabs at least `width` wide and `height` high.
    bool Fits(const Gdiplus::Bitmap* picture, int width, int height) const;
    // Blends the shadow of a tab `width` wide at the top left of `dc`.
    void Draw(HDC dc, int width) const;

private:
    CTabShadow() = default;

    std::shared_ptr<Gdiplus::Bitmap> m_picture;
    int m_width = 0;
    int m_height = 0;
    int m_sliceWidth = 0;
    int m_sliceHeight = 0;
    std::unique_ptr<Utils::MemDC> m_layer;
};
