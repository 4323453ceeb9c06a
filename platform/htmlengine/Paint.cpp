#include "platform/htmlengine/Paint.h"

#include "platform/htmlengine/Fonts.h"
#include "platform/htmlengine/Images.h"

#include <algorithm>
#include <vector>

namespace hl {

namespace {

Gdiplus::Color color(Argb argb)
{
    return Gdiplus::Color(argb);
}

void fillRect(Gdiplus::Graphics& g, Argb argb, float x, float y, float w, float h)
{
    if (w <= 0 || h <= 0 || (argb >> 24) == 0)
        return;
    Gdiplus::SolidBrush brush(color(argb));
    g.FillRectangle(&brush, x, y, w, h);
}

void strokeEdge(Gdiplus::Graphics& g, BorderStyle style, Argb argb, float width, float x1, float y1, float x2, float y2)
{
    Gdiplus::Pen pen(color(argb), width);
    pen.SetDashStyle(style == BorderStyle::Dotted ? Gdiplus::DashStyleDot : Gdiplus::DashStyleDash);
    g.DrawLine(&pen, x1, y1, x2, y2);
}

// Edges in CSS order; each solid edge is a strip inside the rectangle.
void drawFrame(Gdiplus::Graphics& g, const RectF& r, const float* widths, const Argb* colors, const BorderStyle* styles)
{
    const float t = widths[Top], rt = widths[Right], b = widths[Bottom], l = widths[Left];
    for (int e = 0; e < 4; ++e) {
        if (styles[e] == BorderStyle::None || widths[e] <= 0)
            continue;
        float x = r.x, y = r.y, w = r.w, h = r.h;
        switch (e) {
        case Top:
            h = t;
            break;
        case Bottom:
            y = r.y + r.h - b;
            h = b;
            break;
        case Left:
            w = l;
            break;
        case Right:
            x = r.x + r.w - rt;
            w = rt;
            break;
        }
        if (styles[e] == BorderStyle::Solid) {
            fillRect(g, colors[e], x, y, w, h);
        } else if (styles[e] == BorderStyle::Double) {
            float third = std::max(1.0f, widths[e] / 3);
            bool horizontal = e == Top || e == Bottom;
            fillRect(g, colors[e], x, y, horizontal ? w : third, horizontal ? third : h);
            fillRect(g, colors[e], horizontal ? x : x + w - third, horizontal ? y + h - third : y,
                     horizontal ? w : third, horizontal ? third : h);
        } else if (e == Top || e == Bottom) {
            strokeEdge(g, styles[e], colors[e], h, x, y + h / 2, x + w, y + h / 2);
        } else {
            strokeEdge(g, styles[e], colors[e], w, x + w / 2, y, x + w / 2, y + h);
        }
    }
}

bool visible(const RectF& r, float top, float bottom, float left, float right)
{
    return r.y <= bottom && r.y + r.h >= top && r.x <= right && r.x + r.w >= left;
}

} // namespace

void DisplayList::translate(size_t from, size_t to, float dx, float dy)
{
    for (size_t i = from; i < to && i < items.size(); ++i) {
        items[i].rect.x += dx;
        items[i].rect.y += dy;
    }
}

void paintDocument(Gdiplus::Graphics& g, const DisplayList& list, float scrollX, float scrollY, float viewWidth,
                   float viewHeight, bool smoothText)
{
    // Within whatever area the caller asked to be drawn.
    const Gdiplus::GraphicsState callerState = g.Save();
    g.SetClip(Gdiplus::RectF(0, 0, viewWidth, viewHeight), Gdiplus::CombineModeIntersect);
    fillRect(g, list.canvas, 0, 0, viewWidth, viewHeight);
    g.TranslateTransform(-scrollX, -scrollY);
    g.SetTextRenderingHint(smoothText ? Gdiplus::TextRenderingHintAntiAliasGridFit
                                      : Gdiplus::TextRenderingHintSingleBitPerPixelGridFit);
    g.SetInterpolationMode(Gdiplus::InterpolationModeBilinear);
    g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
    Gdiplus::StringFormat format(Gdiplus::StringFormat::GenericTypographic());
    format.SetFormatFlags(format.GetFormatFlags() | Gdiplus::StringFormatFlagsNoWrap |
                          Gdiplus::StringFormatFlagsMeasureTrailingSpaces);
    const float top = scrollY, bottom = scrollY + viewHeight, left = scrollX, right = scrollX + viewWidth;

    for (const PaintItem& it : list.items) {
        switch (it.kind) {
        case PaintItem::Fill:
            if (visible(it.rect, top, bottom, left, right))
                fillRect(g, it.color, it.rect.x, it.rect.y, it.rect.w, it.rect.h);
            break;
        case PaintItem::Border:
            if (visible(it.rect, top, bottom, left, right))
                drawFrame(g, it.rect, it.widths, it.colors, it.styles);
            break;
        case PaintItem::Outline: {
            RectF r = it.rect;
            float w = it.widths[0];
            r.x -= w;
            r.y -= w;
            r.w += 2 * w;
            r.h += 2 * w;
            if (visible(r, top, bottom, left, right))
                drawFrame(g, r, it.widths, it.colors, it.styles);
            break;
        }
        case PaintItem::Text: {
            const Font& f = *it.font;
            RectF box{it.rect.x, it.rect.y - f.ascent, it.rect.w, f.ascent + f.descent};
            if (!visible(box, top, bottom, left, right))
                break;
            Gdiplus::SolidBrush brush(color(it.color));
            if (it.positions.size() == it.text.size()) {
                // Each character where layout measured it, so runs never drift into their neighbours.
                std::vector<Gdiplus::PointF> at(it.text.size());
                for (size_t i = 0; i < at.size(); ++i)
                    at[i] = Gdiplus::PointF(it.rect.x + it.positions[i], it.rect.y);
                g.DrawDriverString(reinterpret_cast<const UINT16*>(it.text.c_str()), static_cast<INT>(it.text.size()),
                                   f.drawing.get(), &brush, at.data(), Gdiplus::DriverStringOptionsCmapLookup, nullptr);
            } else {
                g.DrawString(it.text.c_str(), static_cast<INT>(it.text.size()), f.drawing.get(),
                             Gdiplus::PointF(it.rect.x, box.y), &format, &brush);
            }
            float thickness = std::max(1.0f, (f.ascent + f.descent) / 16);
            if (it.underline)
                fillRect(g, it.color, it.rect.x, it.rect.y + std::max(1.0f, f.descent / 2), it.rect.w, thickness);
            if (it.lineThrough)
                fillRect(g, it.color, it.rect.x, it.rect.y - f.ascent / 3, it.rect.w, thickness);
            break;
        }
        case PaintItem::Picture:
            if (!visible(it.rect, top, bottom, left, right))
                break;
            if (it.image && it.image->loaded()) {
                g.DrawImage(it.image->bitmap.get(), Gdiplus::RectF(it.rect.x, it.rect.y, it.rect.w, it.rect.h));
            } else {
                Gdiplus::Pen pen(Gdiplus::Color(0xFFC0C0C0), 1);
                g.DrawRectangle(&pen, it.rect.x + 0.5f, it.rect.y + 0.5f, std::max(0.0f, it.rect.w - 1),
                                std::max(0.0f, it.rect.h - 1));
            }
            break;
        case PaintItem::Disc:
        case PaintItem::Circle:
            if (visible(it.rect, top, bottom, left, right)) {
                Gdiplus::GraphicsState state = g.Save();
                g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
                if (it.kind == PaintItem::Disc) {
                    Gdiplus::SolidBrush brush(color(it.color));
                    g.FillEllipse(&brush, it.rect.x, it.rect.y, it.rect.w, it.rect.h);
                } else {
                    Gdiplus::Pen pen(color(it.color), 1);
                    g.DrawEllipse(&pen, it.rect.x, it.rect.y, it.rect.w, it.rect.h);
                }
                g.Restore(state);
            }
            break;
        }
    }
    g.Restore(callerState);
}

} // namespace hl
