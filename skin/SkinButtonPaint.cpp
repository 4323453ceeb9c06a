#include "skin/SkinButton.h"

#include "foundation/MemDC.h"
#include "skin/SkinDrawing.h"

#include <algorithm>
#include <cmath>

using Gdiplus::REAL;

namespace SkinLib {

namespace {

int CeilToInt(REAL value)
{
    return static_cast<int>(std::ceil(value));
}

} // namespace

BOOL CSkinButton::DrawButton(Win32xx::CDC* dc)
{
    if (m_style == nullptr)
        return FALSE;
    if (!::IsWindowVisible(m_wnd))
        return TRUE;
    RECT client = {};
    if (!GetClientRectNormalized(&client))
        return TRUE;
    Utils::MemDC memory(client, dc, FALSE);
    DrawParentBackground(&memory);
    {
        Gdiplus::Graphics graphics(memory.GetHDC());
        if (m_style->m_drawMode == kDrawImageStrip) {
            if (m_style->m_image) {
                DrawStateFrame(graphics,
                               Gdiplus::RectF(0, 0, static_cast<REAL>(client.right), static_cast<REAL>(client.bottom)));
            }
            if (m_textOverImage)
                DrawContent(memory.GetHDC(), graphics, client);
        } else if (m_style->m_kind != kPushButton && !m_pushLike) {
            DrawCheckOrRadio(memory.GetHDC(), graphics, client);
        } else {
            DrawPushFrame(graphics, client);
            DrawContent(memory.GetHDC(), graphics, client);
        }
    }
    return TRUE;
}

int CSkinButton::StateFrame() const
{
    const int count = m_style->m_stateCount;
    int frame = (m_style->m_kind != kPushButton && IsChecked() && count > 7) ? 4 : 0;
    frame = std::min(frame, count - 1);
    if (count >= 4) {
        if (IsDisabled())
            frame += 3;
        else if (m_pressed)
            frame += 2;
        else if (m_hover)
            frame += 1;
    }
    return frame;
}

void CSkinButton::DrawStateFrame(Gdiplus::Graphics& graphics, const Gdiplus::RectF& target)
{
    Gdiplus::Bitmap* image = m_style->m_image.get();
    if (image == nullptr || m_style->m_stateCount <= 0)
        return;
    const REAL frameWidth = static_cast<REAL>(image->GetWidth() / m_style->m_stateCount);
    graphics.DrawImage(image, target, StateFrame() * frameWidth, 0, frameWidth, static_cast<REAL>(image->GetHeight()),
                       Gdiplus::UnitPixel);
}

void CSkinButton::DrawCheckOrRadio(HDC dc, Gdiplus::Graphics& graphics, const RECT& client)
{
    const int height = client.bottom - client.top;
    int frameWidth = 0;
    if (m_style->m_image && m_style->m_stateCount > 0) {
        frameWidth = static_cast<int>(m_style->m_image->GetWidth()) / m_style->m_stateCount;
        const REAL y = static_cast<REAL>((height - frameWidth + 1) / 2);
        DrawStateFrame(
            graphics,
            Gdiplus::RectF(0, y, static_cast<REAL>(frameWidth), static_cast<REAL>(m_style->m_image->GetHeight())));
    }
    const Win32xx::CString text = GetWindowText();
    const Gdiplus::RectF textRect(static_cast<REAL>(frameWidth + 2), 0,
                                  static_cast<REAL>(client.right - frameWidth - 2), static_cast<REAL>(height));
    Gdiplus::Font font(dc, &m_style->m_font);
    Gdiplus::SolidBrush brush(ToGdiplusColor(IsDisabled() ? m_style->m_disabledTextColor : m_style->m_textColor));
    graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintClearTypeGridFit);
    graphics.DrawString(text.c_str(), -1, &font, textRect, GetDefaultStringFormat(), &brush);
    if (!text.IsEmpty() && ::GetFocus() == m_wnd && m_style->m_focusRect) {
        const int width = std::min(CeilToInt(MeasureStringWidth(&graphics, &font, text.c_str(), textRect.Height)),
                                   static_cast<int>(textRect.Width));
        const int textHeight = CeilToInt(MeasureStringHeight(&graphics, &font, text.c_str(), textRect.Width));
        RECT focus = {frameWidth + 2, (height - textHeight) / 2, frameWidth + 2 + width,
                      (height - textHeight) / 2 + textHeight};
        ::DrawFocusRect(dc, &focus);
    }
}

void CSkinButton::DrawPushFrame(Gdiplus::Graphics& graphics, const RECT& client)
{
    if (m_link)
        return;
    const DefButtonSyle& colors = *m_style->m_colors;
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    const int radius = colors.m_cornerRadius;
    if (radius != 0)
        graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    const REAL h = static_cast<REAL>(colors.m_borderWidth / 2);
    Gdiplus::GraphicsPath shape;
    Gdiplus::Status status = Gdiplus::Ok;
    Gdiplus::RectF shapeRect;
    if (radius != 0) {
        shapeRect = Gdiplus::RectF(h, h, width - 2 * h - 1, height - 2 * h - 1);
        AddRoundRectPath(&shape, &status, shapeRect.X, shapeRect.Y, shapeRect.Width, shapeRect.Height,
                         static_cast<REAL>(radius), static_cast<REAL>(radius));
    } else {
        shapeRect = Gdiplus::RectF(0, 0, static_cast<REAL>(width), static_cast<REAL>(height));
        shape.AddRectangle(shapeRect);
    }

    int start, end, border;
    if (m_pressed || IsChecked()) {
        start = colors.m_pressedStart, end = colors.m_pressedEnd, border = colors.m_borderPressed;
    } else if (m_hover) {
        start = colors.m_hoverStart, end = colors.m_hoverEnd, border = colors.m_borderHover;
    } else if (!IsDisabled()) {
        start = colors.m_faceStart, end = colors.m_faceEnd, border = colors.m_border;
    } else {
        start = end = colors.m_disabledFace, border = colors.m_borderDisabled;
    }

    Gdiplus::Bitmap* image = m_style->m_image.get();
    if (m_style->m_drawMode == kDrawTexture && image != nullptr) {
        Gdiplus::TextureBrush texture(image);
        graphics.FillPath(&texture, &shape);
    } else if (m_style->m_drawMode == kDrawClippedStrip && image != nullptr) {
        Gdiplus::Region previous;
        graphics.GetClip(&previous);
        graphics.SetClip(&shape, Gdiplus::CombineModeIntersect);
        DrawStateFrame(graphics, Gdiplus::RectF(0, 0, static_cast<REAL>(width), static_cast<REAL>(height)));
        graphics.SetClip(&previous);
    } else {
        const REAL centre = width / 2.0f;
        Gdiplus::LinearGradientBrush gradient(
            Gdiplus::PointF(centre, 0), Gdiplus::PointF(centre, static_cast<REAL>(height)),
            ToGdiplusColor(static_cast<COLORREF>(start)), ToGdiplusColor(static_cast<COLORREF>(end)));
        gradient.SetWrapMode(Gdiplus::WrapModeTileFlipXY);
        graphics.FillPath(&gradient, &shape);
    }

    if (colors.m_borderWidth != 0 && m_style->m_borderSides != 0) {
        Gdiplus::Pen pen(ToGdiplusColor(static_cast<COLORREF>(border)), static_cast<REAL>(colors.m_borderWidth));
        Gdiplus::GraphicsPath outline;
        AddRoundRectSidesPath(&outline, m_style->m_borderSides, &status, shapeRect.X, shapeRect.Y,
                              radius != 0 ? shapeRect.Width : shapeRect.Width - 1,
                              radius != 0 ? shapeRect.Height : shapeRect.Height - 1, static_cast<REAL>(radius),
                              static_cast<REAL>(radius));
        graphics.DrawPath(&pen, &outline);
    }
    graphics.SetSmoothingMode(Gdiplus::SmoothingModeDefault);
}

COLORREF CSkinButton::ContentTextColor() const
{
    const ButtonStyle& style = *m_style;
    if (m_link) {
        const COLORREF hover =
            style.m_hoverTextColor != style.m_textColor ? style.m_hoverTextColor : ::GetSysColor(COLOR_HOTLIGHT);
        const COLORREF pressed = style.m_pressedTextColor != style.m_textColor ? style.m_pressedTextColor : hover;
        if (IsDisabled())
            return style.m_disabledTextColor;
        if (m_visited || m_pressed)
            return pressed;
        return m_hover ? hover : style.m_textColor;
    }
    if (IsDisabled())
        return style.m_disabledTextColor;
    if (m_pressed || IsChecked())
        return style.m_pressedTextColor;
    return m_hover ? style.m_hoverTextColor : style.m_textColor;
}

void CSkinButton::DrawContent(HDC dc, Gdiplus::Graphics& graphics, const RECT& client)
{
    const ButtonStyle& style = *m_style;
    const Win32xx::CString text = GetWindowText();
    const int W = client.right - client.left, H = client.bottom - client.top;
    const int p = m_inset, aw = W - 2 * p, ah = H - 2 * p, g = style.m_iconGap;

    LOGFONTW logFont = style.m_font;
    if (m_link && m_underline)
        logFont.lfUnderline = TRUE;
    Gdiplus::Font font(dc, &logFont);
    graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintClearTypeGridFit);

    Gdiplus::StringFormat format;
    format.SetLineAlignment(Gdiplus::StringAlignmentCenter);
    if (!style.m_multiLine)
        format.SetFormatFlags(Gdiplus::StringFormatFlagsNoWrap);
    if (style.m_ellipsis)
        format.SetTrimming(Gdiplus::StringTrimmingEllipsisCharacter);

    Gdiplus::RectF textRect(static_cast<REAL>(p), static_cast<REAL>(p), static_cast<REAL>(aw), static_cast<REAL>(ah));
    Gdiplus::Bitmap* icon = style.m_icon.get();
    if (icon != nullptr && style.m_iconStateCount > 0) {
        const int sourceWidth = static_cast<int>(icon->GetWidth()) / style.m_iconStateCount;
        const int sourceHeight = static_cast<int>(icon->GetHeight());
        const int frame = (style.m_iconStateCount >= 2 && IsDisabled()) ? style.m_iconStateCount - 1 : 0;
        int iw = sourceWidth, ih = sourceHeight;
        const bool vertical = style.m_iconPosition == kIconTop || style.m_iconPosition == kIconBottom;
        if (vertical && iw > aw && iw > 0) {
            ih = ih * aw / iw;
            iw = aw;
        } else if (!vertical && ih > ah && ih > 0) {
            iw = iw * ah / ih;
            ih = ah;
        }
        int ix = 0, iy = 0;
        int tx = p, ty = p, tw = aw, th = ah;
        if (m_link) {
            switch (style.m_iconPosition) {
            case kIconLeft:
                ix = p, iy = p + (ah - ih) / 2, tx = p + iw + g, tw = aw - iw - g;
                break;
            case kIconRight:
                ix = aw - p - iw, iy = p + (ah - ih) / 2, tw = aw - iw - g;
                break;
            case kIconTop:
                ix = (W - iw) / 2, iy = p, ty = p + ih + g, th = p + ah - ty;
                break;
            default:
                ix = (W - iw) / 2, iy = ah - ih, th = ah - ih - g - p;
                break;
            }
        } else if (!vertical) {
            const REAL lineHeight =
                style.m_multiLine ? static_cast<REAL>(ah) : MeasureStringHeight(&graphics, &font, L"I", 1.0e6f);
            const int textWidth = CeilToInt(MeasureStringWidth(&graphics, &font, text.c_str(), lineHeight));
            const int block = textWidth + g + iw;
            iy = (H - ih) / 2;
            if (style.m_iconPosition == kIconLeft) {
                if (block < aw) {
                    ix = p + (aw - block) / 2;
                    iy = p + (ah - ih) / 2;
                } else {
                    ix = p, iy = p;
                }
                tx = ix + iw + g;
                tw = std::min(textWidth, W - 2 * p - g - iw);
            } else {
                if (block < aw) {
                    tx = (W - block) / 2;
                    ix = (W + block) / 2 - iw;
                } else {
                    tx = p;
                    ix = W - p - iw;
                }
                tw = ix - tx - g;
            }
        } else {
            const int textHeight = CeilToInt(
                MeasureStringHeight(&graphics, &font, style.m_multiLine ? text.c_str() : L"I", static_cast<REAL>(aw)));
            const int block = textHeight + g + ih;
            ix = (W - iw) / 2;
            if (style.m_iconPosition == kIconTop) {
                if (block < ah) {
                    iy = (H - block) / 2, ty = iy + ih + g, th = textHeight;
                } else {
                    iy = p, ty = p + ih, th = ah - g - ih;
                }
            } else {
                if (block < ah) {
                    ty = (H - block) / 2, th = textHeight, iy = ty + textHeight + g;
                } else {
                    ty = p, th = ah - g - ih, iy = H - p - ih;
                }
            }
        }
        graphics.DrawImage(
            icon,
            Gdiplus::RectF(static_cast<REAL>(ix), static_cast<REAL>(iy), static_cast<REAL>(iw), static_cast<REAL>(ih)),
            static_cast<REAL>(frame * sourceWidth), 0, static_cast<REAL>(sourceWidth), static_cast<REAL>(sourceHeight),
            Gdiplus::UnitPixel);
        textRect =
            Gdiplus::RectF(static_cast<REAL>(tx), static_cast<REAL>(ty), static_cast<REAL>(tw), static_cast<REAL>(th));
        if (style.m_iconPosition == kIconLeft)
            format.SetAlignment(Gdiplus::StringAlignmentNear);
        else if (style.m_iconPosition == kIconRight)
            format.SetAlignment(Gdiplus::StringAlignmentFar);
        else
            format.SetAlignment(Gdiplus::StringAlignmentCenter);
    } else if (!m_link) {
        format.SetAlignment(style.m_textAlign == kAlignLeft        ? Gdiplus::StringAlignmentNear
                                : style.m_textAlign == kAlignRight ? Gdiplus::StringAlignmentFar
                                                                   : Gdiplus::StringAlignmentCenter);
    }

    if (m_pressed && m_pressOffset)
        textRect.Offset(1, 1);
    Gdiplus::SolidBrush brush(ToGdiplusColor(ContentTextColor()));
    graphics.DrawString(text.c_str(), -1, &font, textRect, &format, &brush);

    if (!text.IsEmpty() && ::GetFocus() == m_wnd && !m_link && style.m_focusRect) {
        const int inset = style.m_colors->m_borderWidth + style.m_colors->m_cornerRadius;
        RECT focus = client;
        ::InflateRect(&focus, -inset, -inset);
        ::DrawFocusRect(dc, &focus);
    }
}

} // namespace SkinLib
