/*
 * Paints a skinned button into a memory DC, over the parent's background. The style picks one of
 * three routes: a strip frame stretched over the client, a check or radio frame with text beside
 * it, or a push frame with icon and text. On the push route text is measured first, a placement
 * helper then fills an IconAndText, and the rectangle that comes back from drawing the icon is
 * where the text goes. The routes share the style and the pressed, hover, checked and disabled
 * states; painting reads these and changes none of them.
 */
#include "skin/SkinButton.h"

#include "foundation/MemDC.h"
#include "skin/SkinDrawing.h"

#include <algorithm>
#include <cmath>

using Gdiplus::REAL;

namespace SkinLib {

namespace {

// Measured text sizes are fractional; rounding up keeps the last partial pixel, so 41.2 becomes
// 42.
int CeilToInt(REAL value)
{
    return static_cast<int>(std::ceil(value));
}

// A push button's content area: the client less the inset on each side, and the gap kept between an icon
// and its text.
struct ContentBox {
    int width;
    int height;
    int inset;
    int innerWidth;
    int innerHeight;
    int gap;
};

// A client of 100 by 30 with an inset of 4 gives an inner area of 92 by 22. The box holds sizes
// only, so the placement helpers count from 0,0 and rely on a client rectangle that starts there.
ContentBox ContentBoxOf(const RECT& client, int inset, int gap)
{
    const int width = client.right - client.left, height = client.bottom - client.top;
    return {width, height, inset, width - 2 * inset, height - 2 * inset, gap};
}

// Where the icon and the text go, in client coordinates.
struct IconAndText {
    int iconX;
    int iconY;
    int iconWidth;
    int iconHeight;
    int textX;
    int textY;
    int textWidth;
    int textHeight;
};

// The text over the whole content area; the icon at the origin until placed.
IconAndText InnerPlace(const ContentBox& box)
{
    // The helpers overwrite only the fields they change. Text beside an icon, for example, keeps
    // the textY and textHeight set here.
    return {0, 0, 0, 0, box.inset, box.inset, box.innerWidth, box.innerHeight};
}

// The icon at its frame's size, shrunk with its proportions kept when it is wider (above or below the
// text) or taller (beside it) than the content area.
void FitIcon(int sourceWidth, int sourceHeight, bool vertical, const ContentBox& box, IconAndText& place)
{
    int iw = sourceWidth, ih = sourceHeight;
    if (vertical && iw > box.innerWidth && iw > 0) {
        // The height is worked out before iw is replaced, as it needs the old width: a 64 by 32
        // icon in a width of 48 becomes 48 by 24. The test for iw > 0 keeps an empty icon from
        // dividing by zero when the inner width is negative.
        ih = ih * box.innerWidth / iw;
        iw = box.innerWidth;
    } else if (!vertical && ih > box.innerHeight && ih > 0) {
        // Same order the other way round: 50 by 30 in a height of 20 becomes 33 by 20, the
        // fraction being dropped.
        iw = iw * box.innerHeight / ih;
        ih = box.innerHeight;
    }
    place.iconWidth = iw;
    place.iconHeight = ih;
}

// A link's icon sits at the content area's edge and its text takes the rest, whatever the text's size.
void PlaceLinkIcon(int position, const ContentBox& box, IconAndText& place)
{
    const int p = box.inset, aw = box.innerWidth, ah = box.innerHeight, g = box.gap;
    const int iw = place.iconWidth, ih = place.iconHeight;
    switch (position) {
    case kIconLeft:
        // With a client of 100 by 30, inset and gap of 4 and an icon of 16 by 16, the icon lands
        // at 4,7 and the text runs from 24 for 72 pixels, which ends it at the right inset, 96.
        place.iconX = p, place.iconY = p + (ah - ih) / 2, place.textX = p + iw + g, place.textWidth = aw - iw - g;
        break;
    case kIconRight:
        place.iconX = aw - p - iw, place.iconY = p + (ah - ih) / 2, place.textWidth = aw - iw - g;
        break;
    case kIconTop:
        place.iconX = (box.width - iw) / 2, place.iconY = p, place.textY = p + ih + g;
        // The height is taken from the bottom of the content area, so the text ends there whatever
        // the icon's height.
        place.textHeight = p + ah - place.textY;
        break;
    default:
        place.iconX = (box.width - iw) / 2, place.iconY = ah - ih, place.textHeight = ah - ih - g - p;
        break;
    }
}

// Icon and text centred together as one block across the area; a block wider than the area starts at
// its edge.
void PlaceIconBesideText(int position, const ContentBox& box, int textWidth, IconAndText& place)
{
    const int W = box.width, p = box.inset, aw = box.innerWidth, g = box.gap;
    const int iw = place.iconWidth, ih = place.iconHeight;
    // The sum decides between centring and pinning to the edges. The examples below use a width of
    // 100, an inset and gap of 4, an icon 16 wide and text 40 wide, so the block is 60 against an
    // inner width of 92.
    const int block = textWidth + g + iw;
    place.iconY = (box.height - ih) / 2;
    if (position == kIconLeft) {
        if (block < aw) {
            // Here iconX is 4 + (92 - 60) / 2 = 20 and the text runs from 40 to 80, leaving 20
            // free on both sides.
            place.iconX = p + (aw - block) / 2;
            place.iconY = p + (box.innerHeight - ih) / 2;
        } else {
            place.iconX = p, place.iconY = p;
        }
        place.textX = place.iconX + iw + g;
        // The cap stops long text at the right inset: at most 100 - 8 - 4 - 16 = 72 pixels remain
        // beside the icon.
        place.textWidth = std::min(textWidth, W - 2 * p - g - iw);
    } else {
        if (block < aw) {
            // The text starts at 20 and the icon at 80 - 16 = 64, so the block again spans 20 to
            // 80.
            place.textX = (W - block) / 2;
            place.iconX = (W + block) / 2 - iw;
        } else {
            place.textX = p;
            place.iconX = W - p - iw;
        }
        // Taking the width from the two positions serves both branches: 64 - 20 - 4 gives back the
        // measured 40, while a pinned icon at 80 leaves the text 80 - 4 - 4 = 72.
        place.textWidth = place.iconX - place.textX - g;
    }
}

// Icon and text centred together as one block down the area; a block taller than the area starts at its
// edge.
void PlaceIconAboveOrBelowText(int position, const ContentBox& box, int textHeight, IconAndText& place)
{
    const int H = box.height, p = box.inset, ah = box.innerHeight, g = box.gap;
    const int ih = place.iconHeight;
    const int block = textHeight + g + ih;
    place.iconX = (box.width - place.iconWidth) / 2;
    if (position == kIconTop) {
        if (block < ah) {
            // With a height of 60, an icon 24 high, a gap of 4 and text 16 high, the block is 44:
            // the icon starts at 8, the text at 36, and 8 pixels stay free below.
            place.iconY = (H - block) / 2, place.textY = place.iconY + ih + g, place.textHeight = textHeight;
        } else {
            place.iconY = p, place.textY = p + ih, place.textHeight = ah - g - ih;
        }
    } else {
        if (block < ah) {
            place.textY = (H - block) / 2, place.textHeight = textHeight, place.iconY = place.textY + textHeight + g;
        } else {
            // The icon is pinned to the lower inset and the text gives way. In a height of 60 with
            // an inset of 4, the text gets 52 - 4 - 24 = 24 pixels and ends at 28, one gap above
            // the icon at 32.
            place.textY = p, place.textHeight = ah - g - ih, place.iconY = H - p - ih;
        }
    }
}

// Text beside an icon keeps to the icon's side; above or below it, it is centred.
Gdiplus::StringAlignment TextAlignmentBesideIcon(int position)
{
    if (position == kIconLeft)
        return Gdiplus::StringAlignmentNear;
    if (position == kIconRight)
        return Gdiplus::StringAlignmentFar;
    return Gdiplus::StringAlignmentCenter;
}

} // namespace

// FALSE means that there is no style to paint with. A hidden window or a client rectangle that
// can't be had still returns TRUE, with nothing drawn.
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
    // The parent's background has to come first, because rounded corners, links and transparent
    // image pixels let it show through.
    DrawParentBackground(&memory);
    {
        // The inner scope ends the Graphics, and with it any drawing GDI+ still holds back, before
        // the memory DC goes.
        Gdiplus::Graphics graphics(memory.GetHDC());
        if (m_style->m_drawMode == kDrawImageStrip) {
            if (m_style->m_image) {
                DrawStateFrame(graphics,
                               Gdiplus::RectF(0, 0, static_cast<REAL>(client.right), static_cast<REAL>(client.bottom)));
            }
            // Icon and text are optional in this mode and don't depend on the image being there.
            if (m_textOverImage)
                DrawContent(memory.GetHDC(), graphics, client);
        } else if (m_style->m_kind != kPushButton && !m_pushLike) {
            DrawCheckOrRadio(memory.GetHDC(), graphics, client);
        } else {
            // Check and radio buttons marked push-like come here too, which is why the frame and
            // text colours below look at the checked state.
            DrawPushFrame(graphics, client);
            DrawContent(memory.GetHDC(), graphics, client);
        }
    }
    return TRUE;
}

int CSkinButton::StateFrame() const
{
    const int count = m_style->m_stateCount;
    // A strip has groups of four frames: normal, hover, pressed, disabled. The second group, from
    // frame 4, is for checked check and radio buttons and needs at least eight frames. A checked
    // button under the mouse shows 4 + 1 = 5.
    int frame = (m_style->m_kind != kPushButton && IsChecked() && count > 7) ? 4 : 0;
    frame = std::min(frame, count - 1);
    if (count >= 4) {
        // Disabled outranks pressed, and pressed outranks hover. The largest result is 4 + 3 = 7,
        // which the count test above allows for. A strip of fewer than four frames shows no state
        // at all.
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
    // Not every caller checks the frame count, so this test is what keeps the division below from
    // a zero count.
    if (image == nullptr || m_style->m_stateCount <= 0)
        return;
    // The division is done in whole numbers before the conversion, so frames start on whole
    // pixels: 100 pixels in 3 frames gives 33 each, and the last column is left out.
    const REAL frameWidth = static_cast<REAL>(image->GetWidth() / m_style->m_stateCount);
    graphics.DrawImage(image, target, StateFrame() * frameWidth, 0, frameWidth, static_cast<REAL>(image->GetHeight()),
                       Gdiplus::UnitPixel);
}

void CSkinButton::DrawCheckOrRadio(HDC dc, Gdiplus::Graphics& graphics, const RECT& client)
{
    const int height = client.bottom - client.top;
    // Stays 0 without an image, and the text then starts 2 pixels from the left edge.
    int frameWidth = 0;
    if (m_style->m_image && m_style->m_stateCount > 0) {
        frameWidth = static_cast<int>(m_style->m_image->GetWidth()) / m_style->m_stateCount;
        const REAL y = static_cast<REAL>((height - frameWidth + 1) / 2);
        DrawStateFrame(
            graphics,
            Gdiplus::RectF(0, y, static_cast<REAL>(frameWidth), static_cast<REAL>(m_style->m_image->GetHeight())));
    }
    const Win32xx::CString text = GetWindowText();
    // The text starts 2 pixels after the frame and runs to the client's right edge: with a frame
    // of 13 in a client of 120, from 15 for 105 pixels.
    const Gdiplus::RectF textRect(static_cast<REAL>(frameWidth + 2), 0,
                                  static_cast<REAL>(client.right - frameWidth - 2), static_cast<REAL>(height));
    Gdiplus::Font font(dc, &m_style->m_font);
    Gdiplus::SolidBrush brush(ToGdiplusColor(IsDisabled() ? m_style->m_disabledTextColor : m_style->m_textColor));
    graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintClearTypeGridFit);
    graphics.DrawString(text.c_str(), -1, &font, textRect, GetDefaultStringFormat(), &brush);
    if (!text.IsEmpty() && ::GetFocus() == m_wnd && m_style->m_focusRect) {
        // Long text may measure wider than its rectangle; the cap keeps the focus rectangle inside
        // the client.
        const int width = std::min(CeilToInt(MeasureStringWidth(&graphics, &font, text.c_str(), textRect.Height)),
                                   static_cast<int>(textRect.Width));
        // Measured at the width the text is drawn in, so wrapped lines count towards the height.
        const int textHeight = CeilToInt(MeasureStringHeight(&graphics, &font, text.c_str(), textRect.Width));
        // The bottom is the top plus the text's height, so an odd remainder doesn't change the
        // size: text 16 high in a height of 21 gives 2 to 18.
        RECT focus = {frameWidth + 2, (height - textHeight) / 2, frameWidth + 2 + width,
                      (height - textHeight) / 2 + textHeight};
        ::DrawFocusRect(dc, &focus);
    }
}

void CSkinButton::DrawPushFrame(Gdiplus::Graphics& graphics, const RECT& client)
{
    // A link has no face or border; only its content is drawn on the parent's background.
    if (m_link)
        return;
    const DefButtonSyle& colors = *m_style->m_colors;
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    const int radius = colors.m_cornerRadius;
    // Only curves need smoothing; the straight edges of a square button stay sharp without it. The
    // mode is put back at the end, as the same Graphics goes on to draw the content.
    if (radius != 0)
        graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    // A pen draws half its width on each side of the path, so the rounded shape moves in by half
    // the border to keep the outer half inside the client. The halving is in whole pixels: a
    // border of 3 gives 1.
    const REAL h = static_cast<REAL>(colors.m_borderWidth / 2);
    Gdiplus::GraphicsPath shape;
    Gdiplus::Status status = Gdiplus::Ok;
    Gdiplus::RectF shapeRect;
    if (radius != 0) {
        // The further 1 is there because a line at x + width covers the pixel after the shape. At
        // a width of 100 and a border of 2 the path runs from 1 to 98.
        shapeRect = Gdiplus::RectF(h, h, width - 2 * h - 1, height - 2 * h - 1);
        AddRoundRectPath(&shape, &status, shapeRect.X, shapeRect.Y, shapeRect.Width, shapeRect.Height,
                         static_cast<REAL>(radius), static_cast<REAL>(radius));
    } else {
        shapeRect = Gdiplus::RectF(0, 0, static_cast<REAL>(width), static_cast<REAL>(height));
        shape.AddRectangle(shapeRect);
    }

    int start, end, border;
    // The order settles which colours win when several states hold: pressed or checked before
    // hover, and both before disabled.
    if (m_pressed || IsChecked()) {
        start = colors.m_pressedStart, end = colors.m_pressedEnd, border = colors.m_borderPressed;
    } else if (m_hover) {
        start = colors.m_hoverStart, end = colors.m_hoverEnd, border = colors.m_borderHover;
    } else if (!IsDisabled()) {
        start = colors.m_faceStart, end = colors.m_faceEnd, border = colors.m_border;
    } else {
        // Equal start and end colours make the gradient below a flat fill.
        start = end = colors.m_disabledFace, border = colors.m_borderDisabled;
    }

    Gdiplus::Bitmap* image = m_style->m_image.get();
    // Either image mode falls through to the gradient when the style has no image.
    if (m_style->m_drawMode == kDrawTexture && image != nullptr) {
        Gdiplus::TextureBrush texture(image);
        graphics.FillPath(&texture, &shape);
    } else if (m_style->m_drawMode == kDrawClippedStrip && image != nullptr) {
        Gdiplus::Region previous;
        // The old clip is saved and put back so that the border drawn later isn't cut at the
        // shape's edge, which would lose the outer half of the pen.
        graphics.GetClip(&previous);
        graphics.SetClip(&shape, Gdiplus::CombineModeIntersect);
        DrawStateFrame(graphics, Gdiplus::RectF(0, 0, static_cast<REAL>(width), static_cast<REAL>(height)));
        graphics.SetClip(&previous);
    } else {
        const REAL centre = width / 2.0f;
        Gdiplus::LinearGradientBrush gradient(
            Gdiplus::PointF(centre, 0), Gdiplus::PointF(centre, static_cast<REAL>(height)),
            ToGdiplusColor(static_cast<COLORREF>(start)), ToGdiplusColor(static_cast<COLORREF>(end)));
        // Mirrored tiling makes a pixel just past the gradient's end take the nearby colour. Plain
        // tiling would start over and could leave a line of the opposite colour at the edge.
        gradient.SetWrapMode(Gdiplus::WrapModeTileFlipXY);
        graphics.FillPath(&gradient, &shape);
    }

    if (colors.m_borderWidth != 0 && m_style->m_borderSides != 0) {
        Gdiplus::Pen pen(ToGdiplusColor(static_cast<COLORREF>(border)), static_cast<REAL>(colors.m_borderWidth));
        Gdiplus::GraphicsPath outline;
        // The square shape covers the whole client, so its outline gives up one pixel here to keep
        // the right and bottom lines visible: 100 becomes 99. The rounded shape has already lost
        // that pixel.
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
        // A hover colour equal to the text colour counts as not set, and the system's hot-light
        // colour takes its place. The pressed colour falls back on this result in the same way, so
        // a style with one colour for all three uses hot-light for both.
        const COLORREF hover =
            style.m_hoverTextColor != style.m_textColor ? style.m_hoverTextColor : ::GetSysColor(COLOR_HOTLIGHT);
        const COLORREF pressed = style.m_pressedTextColor != style.m_textColor ? style.m_pressedTextColor : hover;
        if (IsDisabled())
            return style.m_disabledTextColor;
        // A visited link keeps the pressed colour even under the mouse, as this test comes before
        // hover.
        if (m_visited || m_pressed)
            return pressed;
        return m_hover ? hover : style.m_textColor;
    }
    if (IsDisabled())
        return style.m_disabledTextColor;
    // Checked counts as pressed, to match the face drawn by DrawPushFrame; disabled has already
    // been dealt with.
    if (m_pressed || IsChecked())
        return style.m_pressedTextColor;
    return m_hover ? style.m_hoverTextColor : style.m_textColor;
}

Gdiplus::RectF CSkinButton::DrawIcon(Gdiplus::Graphics& graphics, Gdiplus::Font& font, const wchar_t* text,
                                     const RECT& client)
{
    const ButtonStyle& style = *m_style;
    const ContentBox box = ContentBoxOf(client, m_inset, style.m_iconGap);
    Gdiplus::Bitmap* icon = style.m_icon.get();
    // DrawContent calls this only with an icon and a positive frame count, which this division
    // needs.
    const int sourceWidth = static_cast<int>(icon->GetWidth()) / style.m_iconStateCount;
    const int sourceHeight = static_cast<int>(icon->GetHeight());
    // A strip of two or more frames keeps its last for the disabled button.
    const int frame = (style.m_iconStateCount >= 2 && IsDisabled()) ? style.m_iconStateCount - 1 : 0;
    const bool vertical = style.m_iconPosition == kIconTop || style.m_iconPosition == kIconBottom;
    IconAndText place = InnerPlace(box);
    // The icon's final size must be known before placement, because the helpers below read it to
    // work out the block and the text's share.
    FitIcon(sourceWidth, sourceHeight, vertical, box, place);
    if (m_link) {
        PlaceLinkIcon(style.m_iconPosition, box, place);
    } else if (!vertical) {
        // One line's height bounds the text's measure unless the text may wrap.
        const REAL lineHeight = style.m_multiLine ? static_cast<REAL>(box.innerHeight)
                                                  : MeasureStringHeight(&graphics, &font, L"I", 1.0e6f);
        const int textWidth = CeilToInt(MeasureStringWidth(&graphics, &font, text, lineHeight));
        PlaceIconBesideText(style.m_iconPosition, box, textWidth, place);
    } else {
        // Without wrapping the height of one line is enough, and a single letter gives it whatever
        // the text is. Text that may wrap is measured whole at the width it will get.
        const int textHeight = CeilToInt(
            MeasureStringHeight(&graphics, &font, style.m_multiLine ? text : L"I", static_cast<REAL>(box.innerWidth)));
        PlaceIconAboveOrBelowText(style.m_iconPosition, box, textHeight, place);
    }
    // The source is one frame of the strip, scaled to the fitted size. A disabled button with a
    // strip of three frames, 48 wide in all, reads from 2 * 16 = 32.
    graphics.DrawImage(icon,
                       Gdiplus::RectF(static_cast<REAL>(place.iconX), static_cast<REAL>(place.iconY),
                                      static_cast<REAL>(place.iconWidth), static_cast<REAL>(place.iconHeight)),
                       static_cast<REAL>(frame * sourceWidth), 0, static_cast<REAL>(sourceWidth),
                       static_cast<REAL>(sourceHeight), Gdiplus::UnitPixel);
    return Gdiplus::RectF(static_cast<REAL>(place.textX), static_cast<REAL>(place.textY),
                          static_cast<REAL>(place.textWidth), static_cast<REAL>(place.textHeight));
}

void CSkinButton::DrawContent(HDC dc, Gdiplus::Graphics& graphics, const RECT& client)
{
    const ButtonStyle& style = *m_style;
    const Win32xx::CString text = GetWindowText();

    // Works on a copy, so that underlining a link doesn't alter the font kept in the style.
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

    const ContentBox box = ContentBoxOf(client, m_inset, style.m_iconGap);
    Gdiplus::RectF textRect(static_cast<REAL>(box.inset), static_cast<REAL>(box.inset),
                            static_cast<REAL>(box.innerWidth), static_cast<REAL>(box.innerHeight));
    // These two tests are DrawIcon's preconditions. Its result replaces the full content area as
    // the place for the text.
    if (style.m_icon != nullptr && style.m_iconStateCount > 0) {
        textRect = DrawIcon(graphics, font, text.c_str(), client);
        format.SetAlignment(TextAlignmentBesideIcon(style.m_iconPosition));
    } else if (!m_link) {
        // A link without an icon skips this and keeps the near alignment a new StringFormat starts
        // with.
        format.SetAlignment(style.m_textAlign == kAlignLeft        ? Gdiplus::StringAlignmentNear
                                : style.m_textAlign == kAlignRight ? Gdiplus::StringAlignmentFar
                                                                   : Gdiplus::StringAlignmentCenter);
    }

    // The shift comes after the icon is drawn, so only the text moves by a pixel when pressed.
    if (m_pressed && m_pressOffset)
        textRect.Offset(1, 1);
    Gdiplus::SolidBrush brush(ToGdiplusColor(ContentTextColor()));
    graphics.DrawString(text.c_str(), -1, &font, textRect, &format, &brush);

    if (!text.IsEmpty() && ::GetFocus() == m_wnd && !m_link && style.m_focusRect) {
        // Border plus radius brings the focus rectangle inside the border and clear of the rounded
        // corners: 1 and 3 give an inset of 4.
        const int inset = style.m_colors->m_borderWidth + style.m_colors->m_cornerRadius;
        RECT focus = client;
        ::InflateRect(&focus, -inset, -inset);
        ::DrawFocusRect(dc, &focus);
    }
}

} // namespace SkinLib
