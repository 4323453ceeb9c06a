// Internals of layout shared by the block, inline and table parts: box edges, inline chunks, content
// widths, the extent a layout returns and the engine that places boxes and fills the display list.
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

BoxEdges edgesOf(const ComputedStyle& style, float containingWidth);

// A containing width that is not known yet: percentages of it are left out.
constexpr float kUnknownWidth = -1;

struct PictureSize {
    float width, height;
};
// The content size of a picture from its own size, width, height and maximum width, keeping its ratio
// where only one side is given.
PictureSize pictureSize(const Node* picture, float containingWidth);
bool isBlockLevel(const Node* node);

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

// What laying out a box or a run of lines gave: the height it took and the baseline of its first line.
struct Extent {
    float height = 0;
    float firstBaseline = -1; // -1 when it has no line
};

class LayoutEngine {
public:
    LayoutEngine(FontCache& fonts, DisplayList& out) : m_fonts(fonts), m_out(out) { }

    // Lays out a block-level box whose margin box starts at (x, y) in a containing block of the given
    // width. The extent's height is the border box's; node->x, y, width, height hold the border box.
    Extent layoutBlock(Node* node, float x, float y, float containingWidth, float forcedBorderWidth = -1);
    // Lays out the children of parent inside its content box; the extent's height is the content's.
    Extent layoutContent(Node* parent, float x, float y, float width);
    Extent layoutTable(Node* table, float x, float y, float containingWidth, float forcedBorderWidth);
    Intrinsic intrinsic(Node* node);

    // Inline formatting of the inline-level children [first, last) of block (InlineLayout.cpp).
    Extent layoutInline(Node* block, size_t first, size_t last, float x, float y, float width);
    // Chunks of the inline-level node (InlineChunks.cpp). available is the width atomic boxes may take;
    // while measuring, atomic boxes are measured instead of laid out.
    void collectChunks(Node* node, std::vector<Chunk>& chunks, float shift, float available, DisplayList& side,
                       bool measuring);
    Intrinsic intrinsicInline(Node* block, size_t first, size_t last);

    void emitBoxDecoration(Node* node, size_t slot);
    size_t reserveSlot();
    void translateSubtree(Node* node, float dx, float dy);

    FontCache& fonts() { return m_fonts; }
    DisplayList& out() { return m_out; }
    Node* canvasSource = nullptr; // its background paints the whole view instead of its box

private:
    void placeListMarker(Node* item, float contentX, float firstBaseline);
    void collectText(Node* text, std::vector<Chunk>& chunks, float shift);
    void addAtomic(Node* node, std::vector<Chunk>& chunks, float shift, float available, DisplayList& side,
                   bool measuring);

    FontCache& m_fonts;
    DisplayList& m_out;
    std::vector<std::unique_ptr<std::vector<int>>> m_advances; // of the text nodes measured
};

} // namespace hl
