#include "platform/htmlengine/Layout.h"

#include "platform/htmlengine/Images.h"
#include "platform/htmlengine/LayoutEngine.h"

#include <algorithm>

namespace hl {

BoxEdges edgesOf(const ComputedStyle& s, float cw)
{
    BoxEdges e;
    for (int i = 0; i < 4; ++i) {
        e.margin[i] = s.margin[i].resolve(cw, 0);
        e.padding[i] = s.padding[i].resolve(cw, 0);
        e.border[i] = s.borderStyle[i] == BorderStyle::None ? 0 : s.borderWidth[i];
    }
    return e;
}

bool isBlockLevel(const Node* n)
{
    if (!n->isElement())
        return false;
    switch (n->style.display) {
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

PictureSize pictureSize(const Node* picture, float containingWidth)
{
    const ComputedStyle& s = picture->style;
    const bool loaded = picture->image && picture->image->loaded();
    const float ownWidth = loaded ? static_cast<float>(picture->image->width) : 0;
    const float ownHeight = loaded ? static_cast<float>(picture->image->height) : 0;
    const bool widthKnown = !s.width.isAuto() && (containingWidth >= 0 || s.width.unit != Length::Percent);
    float w = widthKnown ? s.width.resolve(std::max(0.0f, containingWidth)) : -1;
    float h = (s.height.isAuto() || s.height.unit == Length::Percent) ? -1 : s.height.value;
    if (w < 0 && h < 0) {
        w = ownWidth;
        h = ownHeight;
    } else if (w < 0) {
        w = ownHeight > 0 ? h * ownWidth / ownHeight : h;
    } else if (h < 0) {
        h = ownWidth > 0 ? w * ownHeight / ownWidth : w;
    }
    if (!s.maxWidth.isAuto() && (containingWidth >= 0 || s.maxWidth.unit != Length::Percent)) {
        float maxW = s.maxWidth.resolve(std::max(0.0f, containingWidth));
        if (w > maxW && w > 0) {
            h *= maxW / w;
            w = maxW;
        }
    }
    return {w, h};
}

size_t LayoutEngine::reserveSlot()
{
    size_t slot = out_.items.size();
    out_.items.emplace_back();
    out_.items.emplace_back();
    out_.items[slot + 1].kind = PaintItem::Border;
    return slot;
}

void LayoutEngine::emitBoxDecoration(Node* n, size_t slot)
{
    const ComputedStyle& s = n->style;
    if (s.hidden)
        return;
    RectF box{n->x, n->y, n->w, n->h};
    PaintItem& fill = out_.items[slot];
    fill.rect = box;
    fill.color = n == canvasSource ? 0 : s.background;
    PaintItem& border = out_.items[slot + 1];
    border.rect = box;
    for (int e = 0; e < 4; ++e) {
        border.widths[e] = s.borderWidth[e];
        border.styles[e] = s.borderStyle[e];
        border.colors[e] = s.borderColorSet[e] ? s.borderColor[e] : s.color;
    }
    if (s.outlineStyle != BorderStyle::None && s.outlineWidth > 0) {
        PaintItem outline;
        outline.kind = PaintItem::Outline;
        outline.rect = box;
        for (int e = 0; e < 4; ++e) {
            outline.widths[e] = s.outlineWidth;
            outline.styles[e] = s.outlineStyle;
            outline.colors[e] = s.outlineColor ? s.outlineColor : s.color;
        }
        out_.items.push_back(outline);
    }
}

void LayoutEngine::translateSubtree(Node* n, float dx, float dy)
{
    walk(n, [&](Node* c) {
        c->x += dx;
        c->y += dy;
        for (RectF& r : c->lineBoxes) {
            r.x += dx;
            r.y += dy;
        }
        return true;
    });
}

void LayoutEngine::placeListMarker(Node* item, float contentX)
{
    const ComputedStyle& s = item->style;
    if (s.listStyle == ListStyle::None || s.hidden)
        return;
    const Font& font = fonts_.get(s);
    float baseline = firstBaseline >= 0 ? firstBaseline : item->y + font.ascent;
    PaintItem marker;
    marker.color = s.color;
    if (s.listStyle == ListStyle::Decimal) {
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
        marker.rect.w = fonts_.width(font, marker.text);
        marker.rect.x = contentX - marker.rect.w - font.spaceWidth;
        marker.rect.y = baseline;
    } else {
        float size = std::max(3.0f, s.fontSize * 0.35f);
        marker.kind = s.listStyle == ListStyle::Circle ? PaintItem::Circle
            : s.listStyle == ListStyle::Square         ? PaintItem::Fill
                                                       : PaintItem::Disc;
        marker.rect = {contentX - size - s.fontSize * 0.6f, baseline - font.ascent * 0.35f - size / 2, size, size};
    }
    out_.items.push_back(marker);
}

float LayoutEngine::layoutBlock(Node* n, float x, float y, float cw, float forcedBorderWidth)
{
    const ComputedStyle& s = n->style;
    if (s.display == Display::Table)
        return layoutTable(n, x, y, cw, forcedBorderWidth);
    BoxEdges e = edgesOf(s, cw);
    bool replaced = n->tag == "img";
    float contentW = 0, imageH = 0;
    if (replaced) {
        PictureSize size = pictureSize(n, cw);
        contentW = size.width;
        imageH = size.height;
    } else if (forcedBorderWidth >= 0) {
        contentW = std::max(0.0f, forcedBorderWidth - e.innerHorizontal());
    } else if (!s.width.isAuto()) {
        contentW = s.width.resolve(cw);
        if (!s.maxWidth.isAuto())
            contentW = std::min(contentW, s.maxWidth.resolve(cw));
        float freeSpace = cw - contentW - e.innerHorizontal();
        bool autoLeft = s.margin[Left].isAuto(), autoRight = s.margin[Right].isAuto();
        if (autoLeft && autoRight)
            e.margin[Left] = std::max(0.0f, freeSpace / 2);
        else if (autoLeft)
            e.margin[Left] = std::max(0.0f, freeSpace - e.margin[Right]);
    } else {
        contentW = std::max(0.0f, cw - e.horizontal());
        if (!s.maxWidth.isAuto())
            contentW = std::min(contentW, s.maxWidth.resolve(cw));
    }

    n->x = x + e.margin[Left];
    n->y = y;
    size_t slot = reserveSlot();
    float cx = n->x + e.border[Left] + e.padding[Left];
    float cy = n->y + e.border[Top] + e.padding[Top];
    float contentH;
    if (replaced) {
        contentH = imageH;
        firstBaseline = -1;
        if (contentW > 0 && imageH > 0 && !s.hidden) {
            PaintItem picture;
            picture.kind = PaintItem::Picture;
            picture.rect = {cx, cy, contentW, imageH};
            picture.image = n->image;
            out_.items.push_back(picture);
        }
    } else {
        contentH = layoutContent(n, cx, cy, contentW);
        if (!s.height.isAuto() && s.height.unit == Length::Px)
            contentH = s.height.value;
        if (s.minHeight.unit == Length::Px)
            contentH = std::max(contentH, s.minHeight.value);
    }
    n->w = contentW + e.innerHorizontal();
    n->h = contentH + e.innerVertical();
    emitBoxDecoration(n, slot);
    if (s.display == Display::ListItem)
        placeListMarker(n, cx);
    return n->h;
}

float LayoutEngine::layoutContent(Node* n, float x, float y, float width)
{
    float cursor = y, pendingMargin = 0;
    float baseline = -1;
    size_t i = 0, count = n->children.size();
    while (i < count) {
        Node* c = n->children[i];
        if (c->isElement() && c->style.display == Display::None) {
            ++i;
            continue;
        }
        if (isBlockLevel(c)) {
            BoxEdges e = edgesOf(c->style, width);
            float top = e.margin[Top];
            float gap = (pendingMargin >= 0 && top >= 0) ? std::max(pendingMargin, top)
                : (pendingMargin < 0 && top < 0)         ? std::min(pendingMargin, top)
                                                         : pendingMargin + top;
            cursor += gap;
            firstBaseline = -1;
            cursor += layoutBlock(c, x, cursor, width);
            if (baseline < 0)
                baseline = firstBaseline;
            pendingMargin = e.margin[Bottom];
            ++i;
            continue;
        }
        size_t j = i;
        while (j < count && !isBlockLevel(n->children[j]))
            ++j;
        float h = layoutInline(n, i, j, x, cursor + pendingMargin, width);
        if (h > 0) {
            cursor += pendingMargin + h;
            pendingMargin = 0;
            if (baseline < 0)
                baseline = firstBaseline;
        }
        i = j;
    }
    firstBaseline = baseline;
    return cursor + pendingMargin - y;
}

Intrinsic LayoutEngine::intrinsic(Node* n)
{
    const ComputedStyle& s = n->style;
    Intrinsic r;
    if (n->isElement() && s.display == Display::None)
        return r;
    BoxEdges e = edgesOf(s, 0);
    if (n->tag == "img") {
        // A percentage is of the box being sized here, so it cannot size the picture yet. A picture with a
        // percentage maximum asks for its own width but may shrink to nothing when room is short, as in
        // browsers; one with a percentage width asks for nothing.
        const float own = s.width.unit == Length::Percent ? 0 : pictureSize(n, kUnknownWidth).width;
        r.max = own + e.horizontal();
        r.min = s.maxWidth.unit == Length::Percent ? e.horizontal() : r.max;
        return r;
    }
    if (s.width.unit == Length::Px) {
        r.min = r.max = s.width.value + e.horizontal();
        return r;
    }
    if (s.display == Display::Table || s.display == Display::TableRowGroup || s.display == Display::TableRow) {
        // Rows side by side would be too wide a guess; a row's cells add up, rows take the widest.
        for (Node* c : n->children) {
            Intrinsic ci = intrinsic(c);
            if (s.display == Display::TableRow) {
                r.min += ci.min;
                r.max += ci.max;
            } else {
                r.min = std::max(r.min, ci.min);
                r.max = std::max(r.max, ci.max);
            }
        }
    } else {
        size_t i = 0, count = n->children.size();
        while (i < count) {
            if (isBlockLevel(n->children[i])) {
                Intrinsic ci = intrinsic(n->children[i++]);
                r.min = std::max(r.min, ci.min);
                r.max = std::max(r.max, ci.max);
                continue;
            }
            size_t j = i;
            while (j < count && !isBlockLevel(n->children[j]))
                ++j;
            Intrinsic ii = intrinsicInline(n, i, j);
            r.min = std::max(r.min, ii.min);
            r.max = std::max(r.max, ii.max);
            i = j;
        }
    }
    r.min += e.horizontal();
    r.max += e.horizontal();
    return r;
}

void layoutDocument(Node* root, float viewWidth, FontCache& fonts, DisplayList& out)
{
    out = DisplayList();
    walk(root, [](Node* n) {
        n->x = n->y = n->w = n->h = 0;
        n->lineBoxes.clear();
        return true;
    });
    if (!root->isElement() || root->style.display == Display::None)
        return;
    LayoutEngine engine(fonts, out);
    // The root's background, or else the body's, paints the whole view.
    if (root->style.background >> 24) {
        out.canvas = root->style.background;
        engine.canvasSource = root;
    } else {
        for (Node* c : root->children)
            if (c->isElement() && c->tag == "body" && (c->style.background >> 24)) {
                out.canvas = c->style.background;
                engine.canvasSource = c;
            }
    }
    BoxEdges e = edgesOf(root->style, viewWidth);
    float h = engine.layoutBlock(root, 0, e.margin[Top], viewWidth);
    out.height = e.margin[Top] + h + e.margin[Bottom];
    for (const PaintItem& item : out.items)
        if (item.kind != PaintItem::Text)
            out.height = std::max(out.height, item.rect.y + item.rect.h);
}

} // namespace hl
