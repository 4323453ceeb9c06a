// What layout produces and painting consumes: drawing commands in document coordinates, in the
// order they are painted.
#pragma once

#include "platform/htmlengine/Style.h"

#include <memory>
#include <string>
#include <vector>

namespace hl {

struct Font;
struct Image;

struct PaintItem {
    enum Kind : uint8_t { Fill, Border, Text, Picture, Disc, Circle, Outline } kind = Fill;
    RectF rect; // Text: rect.x is the pen position and rect.y the baseline
    Argb color = 0;
    // Border and Outline
    float widths[4] = {0, 0, 0, 0};
    Argb colors[4] = {0, 0, 0, 0};
    BorderStyle styles[4] = {BorderStyle::None, BorderStyle::None, BorderStyle::None, BorderStyle::None};
    // Text
    const Font* font = nullptr;
    std::wstring text;
    std::vector<float> positions; // x of each character from rect.x, as layout measured them
    bool underline = false;
    bool lineThrough = false;
    // Picture (null image: an empty frame stands where a picture did not load)
    std::shared_ptr<Image> image;
};

struct DisplayList {
    std::vector<PaintItem> items;
    Argb canvas = 0; // background of the whole view (from html or body), 0 for none
    float height = 0; // of the laid-out document

    void translate(size_t from, size_t to, float dx, float dy);
};

} // namespace hl
