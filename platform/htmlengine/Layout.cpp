// Block layout: box edges, block boxes stacked with their sibling margins collapsed, pictures sized from
// their own size and their style, list markers, content widths for tables and shrinking boxes, and the
// document laid out for a view width.
#include "platform/htmlengine/Layout.h"

#include "platform/htmlengine/Images.h"
#include "platform/htmlengine/LayoutEngine.h"

#include <algorithm>

namespace hl {

// Vertical margins and padding resolve against the containing width too, as CSS asks. Auto left
// and right margins get no share of the free space here; layoutBlock works that out once it knows
// the content width.
BoxEdges edgesOf(const ComputedStyle& style, float containingWidth)
{
    BoxEdges edges;
    for (int side = 0; side < 4; ++side) {
        edges.margin[side] = style.margin[side].resolve(containingWidth, 0);
        edges.padding[side] = style.padding[side].resolve(containingWidth, 0);
        // A border without a style takes no room whatever its width says: 3px with style None
        // counts as 0. emitBoxDecoration copies the raw width, and drawFrame leaves such a side
        // out by its style.
        edges.border[side] = style.borderStyle[side] == BorderStyle::None ? 0 : style.borderWidth[side];
    }
    return edges;
}

// Text nodes, inline elements and elements with display None all answer false. A caller that
// gathers inline runs with this test therefore takes in undisplayed elements that sit inside a
// run.
bool isBlockLevel(const Node* node)
{
    if (!node->isElement())
        return false;
    switch (node->style.display) {
    case Display::Block:
    case Display::ListItem:
    case Display::Table:
    case Display::TableRowGroup:
    case Display::TableRow:
    case Display::TableCell:
        return true;
    default:
        return false;
    }
}

// Works with -1 as the mark of a side not known yet, then fills it from the other side or from the
// picture's own size. A picture that has not loaded has an own size of 0 by 0.
PictureSize pictureSize(const Node* picture, float containingWidth)
{
    const ComputedStyle& style = picture->style;
    const bool loaded = picture->image && picture->image->loaded();
    const float ownWidth = loaded ? static_cast<float>(picture->image->width) : 0;
    const float ownHeight = loaded ? static_cast<float>(picture->image->height) : 0;
    // With kUnknownWidth a percentage width counts as not given, since there is nothing to take it
    // of.
    const bool widthKnown = !style.width.isAuto() && (containingWidth >= 0 || style.width.unit != Length::Percent);
    float width = widthKnown ? style.width.resolve(std::max(0.0f, containingWidth)) : -1;
    // A percentage height is treated as auto because no containing height is passed in.
    float height = (style.height.isAuto() || style.height.unit == Length::Percent) ? -1 : style.height.value;
    if (width < 0 && height < 0) {
        width = ownWidth;
        height = ownHeight;
    } else if (width < 0) {
        // A 200 by 100 picture with height 50 becomes 50 * 200 / 100 = 100 wide. Without an own
        // height there is no ratio to keep and no divisor, so the box becomes a square of the
        // given side.
        width = ownHeight > 0 ? height * ownWidth / ownHeight : height;
    } else if (height < 0) {
        height = ownWidth > 0 ? width * ownHeight / ownWidth : width;
    }
    if (!style.maxWidth.isAuto() && (containingWidth >= 0 || style.maxWidth.unit != Length::Percent)) {
        const float maxWidth = style.maxWidth.resolve(std::max(0.0f, containingWidth));
        if (width > maxWidth && width > 0) {
            // The height shrinks by the same factor, even one set by the style: 400 by 200 under a
            // maximum of 300 gives 300 by 150. It must be scaled before width is overwritten,
            // because the factor needs the old width.
            height *= maxWidth / width;
            width = maxWidth;
        }
    }
    return {width, height};
}

// Items are painted in list order, so background and border need places ahead of the content
// although their size is known only after it. Two items are held for them, and an index is
// returned because references would not survive the list growing.
size_t LayoutEngine::reserveSlot()
{
    size_t slot = m_out.items.size();
    m_out.items.emplace_back();
    m_out.items.emplace_back();
    m_out.items[slot + 1].kind = PaintItem::Border;
    return slot;
}

// Fills the two items at slot, which must come from reserveSlot, and needs the final border box in
// node. A hidden box leaves both as they were reserved, so the indices of later items still hold.
void LayoutEngine::emitBoxDecoration(Node* node, size_t slot)
{
    const ComputedStyle& style = node->style;
    if (style.hidden)
        return;
    RectF box{node->x, node->y, node->width, node->height};
    PaintItem& fill = m_out.items[slot];
    fill.rect = box;
    // The canvas already shows this node's background across the whole view. Colour 0 has no
    // alpha, so fillRect skips it.
    fill.color = node == canvasSource ? 0 : style.background;
    PaintItem& border = m_out.items[slot + 1];
    border.rect = box;
    for (int side = 0; side < 4; ++side) {
        border.widths[side] = style.borderWidth[side];
        border.styles[side] = style.borderStyle[side];
        border.colors[side] = style.borderColorSet[side] ? style.borderColor[side] : style.color;
    }
    if (style.outlineStyle != BorderStyle::None && style.outlineWidth > 0) {
        PaintItem outline;
        outline.kind = PaintItem::Outline;
        outline.rect = box;
        for (int side = 0; side < 4; ++side) {
            outline.widths[side] = style.outlineWidth;
            outline.styles[side] = style.outlineStyle;
            // An outline colour of 0 counts as not set and takes the text colour.
            outline.colors[side] = style.outlineColor ? style.outlineColor : style.color;
        }
        // Appended after the content, so the outline paints over it. The push may move the list's
        // storage, so fill and border must not be used past this point.
        m_out.items.push_back(outline);
    }
}

// Moves the boxes kept in the tree and nothing in the display list. Paint items already emitted
// for the subtree have to be moved as well, with DisplayList::translate over their range.
void LayoutEngine::translateSubtree(Node* node, float dx, float dy)
{
    walk(node, [&](Node* descendant) {
        descendant->x += dx;
        descendant->y += dy;
        for (RectF& box : descendant->lineBoxes) {
            box.x += dx;
            box.y += dy;
        }
        return true;
    });
}

void LayoutEngine::placeListMarker(Node* item, float contentX, float firstBaseline)
{
    const ComputedStyle& style = item->style;
    if (style.listStyle == ListStyle::None || style.hidden)
        return;
    const Font& font = m_fonts.get(style);
    // An item without any line has a baseline of -1; its marker then sits where a first line at
    // the top of the item would have its baseline. This reads item->y, so the item must already be
    // placed.
    float baseline = firstBaseline >= 0 ? firstBaseline : item->y + font.ascent;
    PaintItem marker;
    marker.color = style.color;
    if (style.listStyle == ListStyle::Decimal) {
        // The number is one more than the list items before this one under the same parent, so the
        // third gets "3.". Hidden items still count, while those with display None do not.
        int number = 1;
        if (item->parent)
            for (Node* sibling : item->parent->children) {
                if (sibling == item)
                    break;
                if (sibling->isElement() && sibling->style.display == Display::ListItem)
                    ++number;
            }
        marker.kind = PaintItem::Text;
        marker.font = &font;
        marker.text = std::to_wstring(number) + L".";
        marker.rect.width = m_fonts.width(font, marker.text);
        // Aligned by its right end, one space before the content, so "9." and "10." end at the
        // same place. For text, rect.y is the baseline and not the top.
        marker.rect.x = contentX - marker.rect.width - font.spaceWidth;
        marker.rect.y = baseline;
    } else {
        // At a font size of 16 the mark is 5.6 wide; below about 8.6 the floor of 3 takes over.
        float size = std::max(3.0f, style.fontSize * 0.35f);
        marker.kind = style.listStyle == ListStyle::Circle ? PaintItem::Circle
            : style.listStyle == ListStyle::Square         ? PaintItem::Fill
                                                           : PaintItem::Disc;
        // With a font size of 16 the mark starts 5.6 + 9.6 = 15.2 left of the content. Vertically
        // it is centred 0.35 of the ascent above the baseline.
        marker.rect = {contentX - size - style.fontSize * 0.6f, baseline - font.ascent * 0.35f - size / 2, size, size};
    }
    m_out.items.push_back(marker);
}

// Widths are settled on the way down and heights on the way back up. The caller has already added
// the collapsed top margin to y, so the border box starts there, whereas the left margin is added
// to x here.
Extent LayoutEngine::layoutBlock(Node* node, float x, float y, float containingWidth, float forcedBorderWidth)
{
    const ComputedStyle& style = node->style;
    if (style.display == Display::Table)
        return layoutTable(node, x, y, containingWidth, forcedBorderWidth);
    BoxEdges edges = edgesOf(style, containingWidth);
    const bool replaced = node->tag == "img";
    float contentWidth = 0, pictureHeight = 0;
    if (replaced) {
        PictureSize size = pictureSize(node, containingWidth);
        contentWidth = size.width;
        pictureHeight = size.height;
    } else if (forcedBorderWidth >= 0) {
        // A forced width is that of the border box: 200 with padding of 10 and a border of 1 on
        // both sides leaves 178 for the content.
        contentWidth = std::max(0.0f, forcedBorderWidth - edges.innerHorizontal());
    } else if (!style.width.isAuto()) {
        contentWidth = style.width.resolve(containingWidth);
        if (!style.maxWidth.isAuto())
            contentWidth = std::min(contentWidth, style.maxWidth.resolve(containingWidth));
        // Auto margins stand as 0 in edges, so this is the room they can share: a 400 box without
        // border or padding in 600 leaves 200, and two auto margins put it 100 in. When the box is
        // wider than its container the left margin stays at 0, so it overflows to the right.
        float freeSpace = containingWidth - contentWidth - edges.innerHorizontal();
        bool autoLeft = style.margin[Left].isAuto(), autoRight = style.margin[Right].isAuto();
        if (autoLeft && autoRight)
            edges.margin[Left] = std::max(0.0f, freeSpace / 2);
        else if (autoLeft)
            edges.margin[Left] = std::max(0.0f, freeSpace - edges.margin[Right]);
    } else {
        contentWidth = std::max(0.0f, containingWidth - edges.horizontal());
        if (!style.maxWidth.isAuto())
            contentWidth = std::min(contentWidth, style.maxWidth.resolve(containingWidth));
    }

    node->x = x + edges.margin[Left];
    node->y = y;
    size_t slot = reserveSlot();
    const float contentX = node->x + edges.border[Left] + edges.padding[Left];
    const float contentY = node->y + edges.border[Top] + edges.padding[Top];
    Extent content;
    if (replaced) {
        content.height = pictureHeight;
        // A hidden or empty picture emits no item, but its size still counts in the box below.
        if (contentWidth > 0 && pictureHeight > 0 && !style.hidden) {
            PaintItem picture;
            picture.kind = PaintItem::Picture;
            picture.rect = {contentX, contentY, contentWidth, pictureHeight};
            picture.image = node->image;
            m_out.items.push_back(picture);
        }
    } else {
        content = layoutContent(node, contentX, contentY, contentWidth);
        // A pixel height replaces what the content took, so taller content runs past the box and
        // the next sibling starts after the set height. The minimum is applied afterwards and
        // therefore wins over a smaller height.
        if (!style.height.isAuto() && style.height.unit == Length::Px)
            content.height = style.height.value;
        if (style.minHeight.unit == Length::Px)
            content.height = std::max(content.height, style.minHeight.value);
    }
    // The border box must be complete before the next two calls, which read it from the node.
    node->width = contentWidth + edges.innerHorizontal();
    node->height = content.height + edges.innerVertical();
    emitBoxDecoration(node, slot);
    if (style.display == Display::ListItem)
        placeListMarker(node, contentX, content.firstBaseline);
    return {node->height, content.firstBaseline};
}

// Goes through the children in order, gathering neighbouring inline-level ones into runs for
// layoutInline. A block's bottom margin waits in pendingMargin until the next sibling is known.
// Margins do not collapse through the parent: the first child's top margin and the last one's
// bottom margin both count in the returned height.
Extent LayoutEngine::layoutContent(Node* parent, float x, float y, float width)
{
    float cursor = y, pendingMargin = 0;
    float baseline = -1;
    size_t index = 0, count = parent->children.size();
    while (index < count) {
        Node* child = parent->children[index];
        // Skipped without touching pendingMargin, so the blocks on either side still collapse
        // their margins with each other.
        if (child->isElement() && child->style.display == Display::None) {
            ++index;
            continue;
        }
        if (isBlockLevel(child)) {
            BoxEdges edges = edgesOf(child->style, width);
            float top = edges.margin[Top];
            // Two positive margins give the larger, 20 and 12 making 20; two negative ones the
            // lower, -5 and -8 making -8; mixed signs add up, 20 and -5 making 15.
            float gap = (pendingMargin >= 0 && top >= 0) ? std::max(pendingMargin, top)
                : (pendingMargin < 0 && top < 0)         ? std::min(pendingMargin, top)
                                                         : pendingMargin + top;
            cursor += gap;
            Extent block = layoutBlock(child, x, cursor, width);
            cursor += block.height;
            // The first baseline found, however deeply nested, becomes the parent's; a list item
            // places its marker by it.
            if (baseline < 0)
                baseline = block.firstBaseline;
            pendingMargin = edges.margin[Bottom];
            ++index;
            continue;
        }
        size_t runEnd = index;
        while (runEnd < count && !isBlockLevel(parent->children[runEnd]))
            ++runEnd;
        Extent lines = layoutInline(parent, index, runEnd, x, cursor + pendingMargin, width);
        // A run that took no height leaves cursor and pendingMargin alone, so it does not keep the
        // blocks around it from collapsing their margins.
        if (lines.height > 0) {
            cursor += pendingMargin + lines.height;
            pendingMargin = 0;
            if (baseline < 0)
                baseline = lines.firstBaseline;
        }
        index = runEnd;
    }
    return {cursor + pendingMargin - y, baseline};
}

// Both widths are those of the margin box, so a parent can add or compare them directly.
// Percentage margins and padding count as 0, being resolved against a width of 0.
Intrinsic LayoutEngine::intrinsic(Node* node)
{
    const ComputedStyle& style = node->style;
    Intrinsic widths;
    if (node->isElement() && style.display == Display::None)
        return widths;
    BoxEdges edges = edgesOf(style, 0);
    if (node->tag == "img") {
        // A percentage is of the box being sized here, so it cannot size the picture yet. A picture with a
        // percentage maximum asks for its own width but may shrink to nothing when room is short, as in
        // browsers; one with a percentage width asks for nothing.
        const float own = style.width.unit == Length::Percent ? 0 : pictureSize(node, kUnknownWidth).width;
        widths.max = own + edges.horizontal();
        widths.min = style.maxWidth.unit == Length::Percent ? edges.horizontal() : widths.max;
        return widths;
    }
    // A pixel width settles both values without looking at the children. A percentage width goes
    // on to be measured by content.
    if (style.width.unit == Length::Px) {
        widths.min = widths.max = style.width.value + edges.horizontal();
        return widths;
    }
    if (style.display == Display::Table || style.display == Display::TableRowGroup ||
        style.display == Display::TableRow) {
        // Rows side by side would be too wide a guess; a row's cells add up, rows take the widest.
        for (Node* child : node->children) {
            Intrinsic part = intrinsic(child);
            if (style.display == Display::TableRow) {
                // Cells of 30 to 80 and 20 to 50 make a row of 50 to 130, which the table then
                // compares with its other rows.
                widths.min += part.min;
                widths.max += part.max;
            } else {
                widths.min = std::max(widths.min, part.min);
                widths.max = std::max(widths.max, part.max);
            }
        }
    } else {
        size_t index = 0, count = node->children.size();
        while (index < count) {
            Intrinsic part;
            if (isBlockLevel(node->children[index])) {
                part = intrinsic(node->children[index++]);
            } else {
                size_t runEnd = index;
                while (runEnd < count && !isBlockLevel(node->children[runEnd]))
                    ++runEnd;
                part = intrinsicInline(node, index, runEnd);
                index = runEnd;
            }
            // Blocks and inline runs are stacked, so the widest one decides and nothing adds up.
            widths.min = std::max(widths.min, part.min);
            widths.max = std::max(widths.max, part.max);
        }
    }
    widths.min += edges.horizontal();
    widths.max += edges.horizontal();
    return widths;
}

// Needs computed styles in the tree. The display list is replaced and every box cleared first, so
// nodes that get no layout this time do not keep positions from an earlier one.
void layoutDocument(Node* root, float viewWidth, FontCache& fonts, DisplayList& out)
{
    out = DisplayList();
    walk(root, [](Node* node) {
        node->x = node->y = node->width = node->height = 0;
        node->lineBoxes.clear();
        return true;
    });
    if (!root->isElement() || root->style.display == Display::None)
        return;
    LayoutEngine engine(fonts, out);
    // The root's background, or else the body's, paints the whole view.
    if (root->style.background >> 24) {
        // The source must be known before layoutBlock runs, because emitBoxDecoration compares
        // each node with it while layout is under way.
        out.canvas = root->style.background;
        engine.canvasSource = root;
    } else {
        for (Node* child : root->children)
            if (child->isElement() && child->tag == "body" && (child->style.background >> 24)) {
                out.canvas = child->style.background;
                engine.canvasSource = child;
            }
    }
    // layoutBlock does not apply vertical margins, so the root's are added here, around the call
    // and in the height.
    BoxEdges edges = edgesOf(root->style, viewWidth);
    Extent page = engine.layoutBlock(root, 0, edges.margin[Top], viewWidth);
    out.height = edges.margin[Top] + page.height + edges.margin[Bottom];
    // Boxes can reach below the root, for instance out of a parent with a set height, and the page
    // has to be tall enough to scroll to them. Text is left out because its rect.y is a baseline,
    // so adding the height would not give its bottom edge.
    for (const PaintItem& item : out.items)
        if (item.kind != PaintItem::Text)
            out.height = std::max(out.height, item.rect.y + item.rect.height);
}

} // namespace hl
