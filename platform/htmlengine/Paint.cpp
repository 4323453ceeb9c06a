// The painter: draws the part of a display list that shows in the view with GDI+, culling what lies
// outside it, with every text run at the character positions layout measured.
#include "platform/htmlengine/Paint.h"

#include "platform/htmlengine/Fonts.h"
#include "platform/htmlengine/Images.h"

#include <algorithm>
#include <vector>

namespace hl {

namespace {

// Empty boxes and colours with zero alpha are dropped here, so callers can pass an unset colour of
// 0 without a test.
void fillRect(Gdiplus::Graphics& graphics, Argb argb, const RectF& box)
{
    if (box.width <= 0 || box.height <= 0 || (argb >> 24) == 0)
        return;
    Gdiplus::SolidBrush brush{Gdiplus::Color(argb)};
    graphics.FillRectangle(&brush, box.x, box.y, box.width, box.height);
}

// A pen is centred on its line, so the caller must pass the middle of the edge and not its outer
// side. Every style except Dotted comes out dashed.
void strokeEdge(Gdiplus::Graphics& graphics, BorderStyle style, Argb argb, float width, float x1, float y1, float x2,
                float y2)
{
    Gdiplus::Pen pen(Gdiplus::Color(argb), width);
    pen.SetDashStyle(style == BorderStyle::Dotted ? Gdiplus::DashStyleDot : Gdiplus::DashStyleDash);
    graphics.DrawLine(&pen, x1, y1, x2, y2);
}

// The strip one edge of a frame takes inside its rectangle.
RectF edgeStrip(const RectF& frame, const float* widths, int side)
{
    // Strips run the full length of their side and so overlap at the corners, where the edge drawn
    // later covers the earlier one. In a frame 50 high a bottom width of 4 starts 46 down.
    switch (side) {
    case Top:
        return {frame.x, frame.y, frame.width, widths[Top]};
    case Bottom:
        return {frame.x, frame.y + frame.height - widths[Bottom], frame.width, widths[Bottom]};
    case Left:
        return {frame.x, frame.y, widths[Left], frame.height};
    default:
        return {frame.x + frame.width - widths[Right], frame.y, widths[Right], frame.height};
    }
}

// Edges in CSS order; each solid edge is a strip inside the rectangle.
void drawFrame(Gdiplus::Graphics& graphics, const RectF& frame, const float* widths, const Argb* colors,
               const BorderStyle* styles)
{
    for (int side = 0; side < 4; ++side) {
        if (styles[side] == BorderStyle::None || widths[side] <= 0)
            continue;
        const RectF strip = edgeStrip(frame, widths, side);
        const bool horizontal = side == Top || side == Bottom;
        if (styles[side] == BorderStyle::Solid) {
            fillRect(graphics, colors[side], strip);
        } else if (styles[side] == BorderStyle::Double) {
            // Two lines, each a third of the width, at the strip's two sides.
            const float third = std::max(1.0f, widths[side] / 3);
            // A width of 6 gives lines of 2 with a gap of 2 between them. At a width of 2 each
            // line is held to 1, so they touch and look solid.
            const float lineWidth = horizontal ? strip.width : third, lineHeight = horizontal ? third : strip.height;
            fillRect(graphics, colors[side], {strip.x, strip.y, lineWidth, lineHeight});
            // Measured back from the strip's far corner. Along the edge the line is as long as the
            // strip, so that offset is 0 and one formula serves both directions.
            fillRect(graphics, colors[side],
                     {strip.x + strip.width - lineWidth, strip.y + strip.height - lineHeight, lineWidth, lineHeight});
        } else if (horizontal) {
            // A pen as thick as the strip, run along its middle, covers it exactly: a top edge of
            // 4 at y 10 is drawn at 12 and fills 10 to 14.
            const float middle = strip.y + strip.height / 2;
            strokeEdge(graphics, styles[side], colors[side], strip.height, strip.x, middle, strip.x + strip.width,
                       middle);
        } else {
            const float middle = strip.x + strip.width / 2;
            strokeEdge(graphics, styles[side], colors[side], strip.width, middle, strip.y, middle,
                       strip.y + strip.height);
        }
    }
}

// The part of the document that shows in the view.
struct Viewport {
    // In document coordinates, with the scroll offset already in them, so items can be compared
    // without being moved.
    float top, bottom, left, right;
    bool shows(const RectF& box) const
    {
        // Boxes that just touch the edge count as showing; the clip set in paintDocument cuts
        // whatever lies outside.
        return box.y <= bottom && box.y + box.height >= top && box.x <= right && box.x + box.width >= left;
    }
};

void drawText(Gdiplus::Graphics& graphics, const PaintItem& item, const Viewport& view,
              const Gdiplus::StringFormat& format)
{
    const Font& font = *item.font;
    // A text item's rect.y is its baseline, so the box to cull by has to be built from the font's
    // ascent and descent.
    const RectF box{item.rect.x, item.rect.y - font.ascent, item.rect.width, font.ascent + font.descent};
    if (!view.shows(box))
        return;
    Gdiplus::SolidBrush brush{Gdiplus::Color(item.color)};
    // Positions are used only when there is one for each character. List numbers carry none and
    // take the other branch.
    if (item.positions.size() == item.text.size()) {
        // Each character where layout measured it, so runs never drift into their neighbours.
        std::vector<Gdiplus::PointF> at(item.text.size());
        for (size_t index = 0; index < at.size(); ++index)
            at[index] = Gdiplus::PointF(item.rect.x + item.positions[index], item.rect.y);
        // This call takes baseline points, hence rect.y as it stands. The lookup option makes GDI+
        // read the values as characters and not as glyph indices.
        graphics.DrawDriverString(reinterpret_cast<const UINT16*>(item.text.c_str()),
                                  static_cast<INT>(item.text.size()), font.drawing.get(), &brush, at.data(),
                                  Gdiplus::DriverStringOptionsCmapLookup, nullptr);
    } else {
        // DrawString places text by its top left corner, so it gets box.y where the branch above
        // used the baseline.
        graphics.DrawString(item.text.c_str(), static_cast<INT>(item.text.size()), font.drawing.get(),
                            Gdiplus::PointF(item.rect.x, box.y), &format, &brush);
    }
    // A sixteenth of the line height but at least 1, so small text keeps a visible line: 32 gives
    // 2, and anything up to 16 gives 1.
    const float thickness = std::max(1.0f, (font.ascent + font.descent) / 16);
    if (item.underline)
        fillRect(graphics, item.color,
                 {item.rect.x, item.rect.y + std::max(1.0f, font.descent / 2), item.rect.width, thickness});
    if (item.lineThrough)
        fillRect(graphics, item.color, {item.rect.x, item.rect.y - font.ascent / 3, item.rect.width, thickness});
}

// A picture that is not loaded shows as a thin grey frame in the space layout gave it.
void drawPicture(Gdiplus::Graphics& graphics, const PaintItem& item)
{
    const RectF& box = item.rect;
    if (item.image && item.image->loaded()) {
        graphics.DrawImage(item.image->bitmap.get(), Gdiplus::RectF(box.x, box.y, box.width, box.height));
        return;
    }
    Gdiplus::Pen pen(Gdiplus::Color(0xFFC0C0C0), 1);
    // The half pixel keeps a pen of width 1 inside the box: at x 10 and width 50 the lines run at
    // 10.5 and 59.5 and cover 10 to 60.
    graphics.DrawRectangle(&pen, box.x + 0.5f, box.y + 0.5f, std::max(0.0f, box.width - 1),
                           std::max(0.0f, box.height - 1));
}

void drawListMark(Gdiplus::Graphics& graphics, const PaintItem& item)
{
    // Smoothing is switched on for the round mark alone; the restore at the end keeps it from
    // reaching the items drawn next. Square marks do not come here, as layout emits them as Fill.
    const Gdiplus::GraphicsState state = graphics.Save();
    graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    const RectF& box = item.rect;
    if (item.kind == PaintItem::Disc) {
        Gdiplus::SolidBrush brush{Gdiplus::Color(item.color)};
        graphics.FillEllipse(&brush, box.x, box.y, box.width, box.height);
    } else {
        Gdiplus::Pen pen(Gdiplus::Color(item.color), 1);
        graphics.DrawEllipse(&pen, box.x, box.y, box.width, box.height);
    }
    graphics.Restore(state);
}

} // namespace

// Moves the items from `from` up to but not including `to`, stopping at the end of the list.
// Character positions are offsets from rect.x, so text follows without further work.
void DisplayList::translate(size_t from, size_t to, float dx, float dy)
{
    for (size_t index = from; index < to && index < items.size(); ++index) {
        items[index].rect.x += dx;
        items[index].rect.y += dy;
    }
}

void paintDocument(Gdiplus::Graphics& graphics, const DisplayList& list, float scrollX, float scrollY, float viewWidth,
                   float viewHeight, bool smoothText)
{
    // Within whatever area the caller asked to be drawn.
    const Gdiplus::GraphicsState callerState = graphics.Save();
    // Intersecting keeps the caller's clip, such as the rectangle given to HTMLiteRenderOnBitmap,
    // where replacing it would draw beyond that area.
    graphics.SetClip(Gdiplus::RectF(0, 0, viewWidth, viewHeight), Gdiplus::CombineModeIntersect);
    // Painted before the translation below, so it covers the view itself and does not scroll away
    // with the page.
    fillRect(graphics, list.canvas, {0, 0, viewWidth, viewHeight});
    graphics.TranslateTransform(-scrollX, -scrollY);
    graphics.SetTextRenderingHint(smoothText ? Gdiplus::TextRenderingHintAntiAliasGridFit
                                             : Gdiplus::TextRenderingHintSingleBitPerPixelGridFit);
    graphics.SetInterpolationMode(Gdiplus::InterpolationModeBilinear);
    // With the half offset whole coordinates fall on pixel borders, so a fill from 0 to 10 covers
    // ten full pixels.
    graphics.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
    // The typographic format leaves out the side padding DrawString adds by default, which would
    // shift text from its measured place. It is copied so that the flags are set on this object
    // alone.
    Gdiplus::StringFormat format(Gdiplus::StringFormat::GenericTypographic());
    format.SetFormatFlags(format.GetFormatFlags() | Gdiplus::StringFormatFlagsNoWrap |
                          Gdiplus::StringFormatFlagsMeasureTrailingSpaces);
    const Viewport view{scrollY, scrollY + viewHeight, scrollX, scrollX + viewWidth};

    // List order is the stacking order: later items cover earlier ones, which is why layout
    // reserves backgrounds ahead of content.
    for (const PaintItem& item : list.items) {
        switch (item.kind) {
        case PaintItem::Fill:
            if (view.shows(item.rect))
                fillRect(graphics, item.color, item.rect);
            break;
        case PaintItem::Border:
            if (view.shows(item.rect))
                drawFrame(graphics, item.rect, item.widths, item.colors, item.styles);
            break;
        case PaintItem::Outline: {
            // Layout gives an outline the same width on all four sides, so the first stands for
            // them all. The frame grows by it because drawFrame paints inwards: a box 100 wide
            // with an outline of 2 gets a frame of 104 starting 2 further left, just outside the
            // box.
            const float width = item.widths[0];
            const RectF frame{item.rect.x - width, item.rect.y - width, item.rect.width + 2 * width,
                              item.rect.height + 2 * width};
            if (view.shows(frame))
                drawFrame(graphics, frame, item.widths, item.colors, item.styles);
            break;
        }
        case PaintItem::Text:
            // Culled inside drawText, since the item's rect alone does not tell where the glyphs
            // are.
            drawText(graphics, item, view, format);
            break;
        case PaintItem::Picture:
            if (view.shows(item.rect))
                drawPicture(graphics, item);
            break;
        case PaintItem::Disc:
        case PaintItem::Circle:
            if (view.shows(item.rect))
                drawListMark(graphics, item);
            break;
        }
    }
    // Gives the caller back its clip, transform and drawing modes.
    graphics.Restore(callerState);
}

} // namespace hl
