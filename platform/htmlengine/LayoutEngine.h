// Internals of layout shared by the block, inline and table parts.
#pragma once

#include "platform/htmlengine/DisplayList.h"
#include "platform/htmlengine/Dom.h"
#include "platform/htmlengine/Fonts.h"

#include <memory>
#include <vector>

namespace hl {

// Horizontal margin, border and padding of a box, percentages of the containing width.
struct BoxEdges {
    float margin[4], border[4], padding[4];
    float horizontal() const
    {
        return margin[Left] + margin[Right] + border[Left] + border[Right] + padding[Left] + padding[Right];
    }
    float innerHorizontal() const { return border[Left] + border[Right] + padding[Left] + padding[Right]; }
    float innerVertical() const { return border[Top] + border[Bottom] + padding[Top] + padding[Bottom]; }
};

BoxEdges edgesOf(const ComputedStyle& s, float containingWidth);

// A containing width that is not known yet: percentages of it are left out.
constexpr float kUnknownWidth = -1;

struct PictureSize {
    float width, height;
};
// The content size of a picture from its own size, width, height and maximum width, keeping its ratio
// where only one side is given.
PictureSize pictureSize(const Node* picture, float containingWidth);
bool isBlockLevel(const Node* n);

// One unit of inline content: a word (or a CJK character), an atomic box, a forced break, or the
// start or end of an inline element.
struct Chunk {
    enum Kind : uint8_t { Word, Atomic, Break, Open, Close } kind = Word;
    Node* node = nullptr; // Word: the text node; others: the element
    const ComputedStyle* style = nullptr;
    const Font* font = nullptr;
    size_t begin = 0, end = 0; // Word: range of node->text
    const std::vector<int>* advances = nullptr; // Word: the text node's measured advances
    float width = 0; // Open/Close: the element's margin, border and padding on that side
    float minWidth = 0; // Atomic while measuring: its narrowest width
    float spaceAfter = 0; // width of a collapsible space that follows
    bool breakAfter = false; // a line may end after this chunk
    float shift = 0; // baseline shift of sub/sup ancestors (down is positive)
    float height = 0; // Atomic: margin box height
    size_t itemsBegin = 0, itemsEnd = 0; // Atomic: its paint items in the side list
};

struct Intrinsic {
    float min = 0; // narrowest width without overflow (widest word or box)
    float max = 0; // width with no line broken but at forced breaks
};

class LayoutEngine {
public:
    LayoutEngine(FontCache& fonts, DisplayList& out) : fonts_(fonts), out_(out) { }

    // Lays out a block-level box whose margin box starts at (x, y) in a containing block of width
    // cw. Returns the border box height; n->x, y, w, h hold the border box.
    float layoutBlock(Node* n, float x, float y, float cw, float forcedBorderWidth = -1);
    // Lays out the children of n inside its content box; returns the content height.
    float layoutContent(Node* n, float x, float y, float width);
    float layoutTable(Node* table, float x, float y, float cw, float forcedBorderWidth);
    Intrinsic intrinsic(Node* n);

    // Inline formatting of the inline-level children [first, last) of block.
    float layoutInline(Node* block, size_t first, size_t last, float x, float y, float width);
    // Chunks of the inline-level node c. available is the width atomic boxes may take; while
    // measuring, atomic boxes are measured instead of laid out.
    void collectChunks(Node* c, std::vector<Chunk>& chunks, float shift, float available, DisplayList& side,
                       bool measuring);
    Intrinsic intrinsicInline(Node* block, size_t first, size_t last);

    void emitBoxDecoration(Node* n, size_t slot);
    size_t reserveSlot();
    void translateSubtree(Node* n, float dx, float dy);

    FontCache& fonts() { return fonts_; }
    DisplayList& out() { return out_; }
    float firstBaseline = -1; // of the block content laid out last, -1 when it has no line
    Node* canvasSource = nullptr; // its background paints the whole view instead of its box

private:
    void placeListMarker(Node* item, float contentX);
    void collectText(Node* text, std::vector<Chunk>& chunks, float shift);
    void addAtomic(Node* n, std::vector<Chunk>& chunks, float shift, float available, DisplayList& side,
                   bool measuring);

    FontCache& fonts_;
    DisplayList& out_;
    std::vector<std::unique_ptr<std::vector<int>>> advances_; // of the text nodes measured
};

} // namespace hl
