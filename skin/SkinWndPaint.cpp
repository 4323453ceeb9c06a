// Painting of the skinned dialog frame: the non-client area, the client background and the caption
// buttons' band on hover.

#include "skin/SkinWnd.h"

#include "skin/SkinAccessors.h"

namespace SkinLib {

namespace {

Gdiplus::Color ToColor(DWORD argb)
{
    return Gdiplus::Color(static_cast<Gdiplus::ARGB>(argb));
}

// Equal colours take the plain brush, and an empty rectangle is dropped before a brush is made.
void FillVerticalGradient(Gdiplus::Graphics& graphics, const RECT& rect, DWORD top, DWORD bottom)
{
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0)
        return;
    if (top == bottom) {
        Gdiplus::SolidBrush brush(ToColor(top));
        graphics.FillRectangle(&brush, rect.left, rect.top, width, height);
        return;
    }
    // The brush spans one pixel more than the band, so that its wrap-around never shows in the last row.
    Gdiplus::LinearGradientBrush brush(Gdiplus::Point(0, rect.top - 1), Gdiplus::Point(0, rect.bottom + 1),
                                       ToColor(top), ToColor(bottom));
    graphics.FillRectangle(&brush, rect.left, rect.top, width, height);
}

} // namespace

// Works in window coordinates and scales to the whole window even when only the button band is
// wanted. RepaintButtons depends on this: its piece then matches the surroundings painted earlier.
void CSkinWnd::PaintCaptionBackground(HDC dc, const RECT& window)
{
    Gdiplus::Graphics graphics(dc);
    graphics.SetSmoothingMode(Gdiplus::SmoothingModeNone);
    const int width = window.right - window.left;
    const int height = window.bottom - window.top;
    if (m_pictureBack && m_backImage) {
        graphics.DrawImage(m_backImage.get(), 0, 0, width, height);
        return;
    }
    FillVerticalGradient(graphics, RECT{0, 0, width, m_captionHeight + m_captionExtra}, m_captionColorStart,
                         m_captionColorEnd);
}

// Paints the full window area from back to front: background, borders, logo, buttons, title. It
// does no clipping itself; OnNcPaint protects the client area and scroll bars through the clip
// region of the window's device context.
void CSkinWnd::PaintFrame(Win32xx::CDC* target)
{
    LayoutCaption();
    RECT window = {};
    ::GetWindowRect(m_wnd, &window);
    const int width = window.right - window.left;
    const int height = window.bottom - window.top;
    const int band = m_captionHeight + m_captionExtra;
    Win32xx::CDC& out = *target;
    if (m_pictureBack && m_backImage) {
        // The picture is scaled to the window once per size: the frame is painted again on every
        // activation, title and icon change, and the controls copy their backgrounds from it.
        const RECT area = {0, 0, width, height};
        // Only the size is compared, so a different picture at the same window size shows up only
        // after m_pictureCache has been reset.
        if (!m_pictureCache || !::EqualRect(&m_pictureCache->GetArea(), &area)) {
            m_pictureCache = std::make_shared<Utils::MemDC>();
            m_pictureCache->Attach(area, nullptr, FALSE);
            Gdiplus::Graphics cache(m_pictureCache->GetHDC());
            cache.DrawImage(m_backImage.get(), 0, 0, width, height);
        }
        out.BitBlt(0, 0, width, height, m_pictureCache->GetHDC(), 0, 0, SRCCOPY);
    } else {
        PaintCaptionBackground(out, window);
        out.FillSolidRect(RECT{0, band, width, height}, ArgbToColorRef(m_clientColorStart));
    }

    // Rectangle and RoundRect fill their inside with the current brush. The null brush leaves just
    // the outline, so the background painted above survives.
    out.SelectObject(::GetStockObject(NULL_BRUSH));
    if (m_drawCaptionBorder) {
        if (m_cornerRadius == 0) {
            Win32xx::CPen pen(PS_SOLID, m_captionBorderWidth, ArgbToColorRef(m_captionBorderColor));
            out.SelectObject(pen);
            out.Rectangle(0, 0, width, band);
            // The pen must be deselected before it is destroyed at the end of the block. Restoring
            // also brings back the original brush, so the null brush has to be selected again for
            // the next outline.
            out.RestoreObjects();
            out.SelectObject(::GetStockObject(NULL_BRUSH));
        }
        if (m_drawBorder) {
            Win32xx::CPen pen(PS_SOLID, m_borderWidth, ArgbToColorRef(m_borderColor));
            out.SelectObject(pen);
            out.Rectangle(0, band, width, height);
            out.RestoreObjects();
        }
    } else if (m_drawBorder && m_borderWidth != 0) {
        // A pen of width 0 still draws a line one pixel wide, which is why this branch requires a
        // non-zero width.
        Win32xx::CPen pen(PS_SOLID, m_borderWidth, ArgbToColorRef(m_borderColor));
        out.SelectObject(pen);
        // The last two arguments are the full width and height of the corner ellipse, so a value
        // of 8 gives arcs with a radius of 4.
        out.RoundRect(0, 0, width, height, m_cornerRadius, m_cornerRadius);
        out.RestoreObjects();
    }

    {
        Gdiplus::Graphics graphics(out.GetHDC());
        if (m_showLogo) {
            // The image is used only when no icon is held, matching the sizes LayoutCaption
            // computed. For an icon those are square, so one size serves for both directions.
            if (m_images[kLogo] && m_icon.IsEmpty()) {
                graphics.DrawImage(m_images[kLogo].get(), m_logoX, m_logoY, m_logoWidth, m_logoHeight);
            } else if (!m_icon.IsEmpty()) {
                ::DrawIconEx(out, m_logoX, m_logoY, m_icon.Get(), m_logoWidth, m_logoWidth, 0, nullptr, DI_NORMAL);
            }
        }
        for (auto& button : m_sysButtons)
            button->Draw(graphics);
        if (m_drawTitle)
            PaintTitle(graphics);
    }
}

// Builds a clip region of the window minus the client area and visible scroll bars, then paints
// the entire frame through a buffer. FALSE means the window has no full caption and nothing was
// painted.
BOOL CSkinWnd::OnNcPaint()
{
    if ((::GetWindowLongW(m_wnd, GWL_STYLE) & WS_CAPTION) != WS_CAPTION)
        return FALSE;
    LayoutCaption();
    RECT window = {};
    ::GetWindowRect(m_wnd, &window);
    const int width = window.right - window.left;
    const int height = window.bottom - window.top;
    if (width <= 0 || height <= 0)
        return TRUE;
    const int band = m_captionHeight + m_captionExtra;
    const int border = SideBorder();
    Win32xx::CWindowDC dc(m_wnd);

    const int ellipse = m_cornerRadius != 0 ? m_cornerRadius - 1 : 0;
    // The region leaves out its right and bottom edges, hence the extra pixel. An ellipse of 0
    // gives square corners.
    HRGN clip = ::CreateRoundRectRgn(0, 0, width + 1, height + 1, ellipse, ellipse);
    RECT client = {};
    // The offset repeats the left and top insets of OnNcCalcSize, turning client coordinates into
    // window coordinates.
    GetClientRectNormalized(&client);
    ::OffsetRect(&client, border, band);
    HRGN clientRegion = ::CreateRectRgnIndirect(&client);
    ::CombineRgn(clip, clip, clientRegion, RGN_DIFF);
    ::DeleteObject(clientRegion);
    const LONG barIds[2] = {OBJID_VSCROLL, OBJID_HSCROLL};
    for (LONG id : barIds) {
        SCROLLBARINFO info = {};
        info.cbSize = sizeof(info);
        // Windows draws the scroll bars itself, so visible ones are cut out. A hidden bar must
        // stay in the region, or its place would be left unpainted. The reported rectangle is in
        // screen coordinates and needs shifting.
        if (::GetScrollBarInfo(m_wnd, id, &info) && !(info.rgstate[0] & STATE_SYSTEM_INVISIBLE)) {
            RECT bar = info.rcScrollBar;
            ::OffsetRect(&bar, -window.left, -window.top);
            HRGN barRegion = ::CreateRectRgnIndirect(&bar);
            ::CombineRgn(clip, clip, barRegion, RGN_DIFF);
            ::DeleteObject(barRegion);
        }
    }
    // Selecting a clip region copies it, so the handle still belongs to this method and is deleted
    // at the end.
    dc.SelectClipRgn(clip);
    {
        // The buffer reaches the window when it is destroyed, so its block has to end while the
        // clip is still selected.
        Utils::MemDC memory(RECT{0, 0, width, height}, &dc, FALSE);
        PaintFrame(&memory);
    }
    dc.SelectClipRgn(nullptr);
    ::DeleteObject(clip);
    return TRUE;
}

void CSkinWnd::PaintTitle(Gdiplus::Graphics& graphics)
{
    const Win32xx::CString title = GetWindowText();
    graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintClearTypeGridFit);
    // The graphics object cannot be used while its device context is handed out, so the context is
    // released as soon as the font exists.
    HDC dc = graphics.GetHDC();
    Gdiplus::Font font(dc, &m_captionFont);
    graphics.ReleaseHDC(dc);
    Gdiplus::SolidBrush brush(Gdiplus::Color(m_active ? 0xFFFFFFFF : 0xFF808080));
    Gdiplus::StringFormat format;
    format.SetFormatFlags(Gdiplus::StringFormatFlagsNoWrap);
    format.SetTrimming(Gdiplus::StringTrimmingEllipsisCharacter);
    format.SetLineAlignment(Gdiplus::StringAlignmentCenter);
    // A copy is shifted for the icon; m_titleRect itself must keep the layout's values.
    Gdiplus::RectF textRect = m_titleRect;
    const auto& icon = m_images[kTitleIcon];
    if (icon) {
        const float avail = static_cast<float>(m_captionHeight - 2 * m_borderPadding);
        float iconWidth = static_cast<float>(icon->GetWidth());
        float iconHeight = static_cast<float>(icon->GetHeight());
        float iconY = (m_titleRect.Height - iconHeight) / 2.0f;
        // A tall icon is reduced in proportion: 40 x 32 with 22 pixels available becomes 27.5 x
        // 22.
        if (iconHeight >= avail && iconHeight > 0.0f) {
            iconWidth = iconWidth * avail / iconHeight;
            iconHeight = avail;
            iconY = static_cast<float>(m_borderPadding);
        }
        graphics.DrawImage(icon.get(), Gdiplus::RectF(m_titleRect.X, iconY, iconWidth, iconHeight));
        // The text moves right by the icon and a padding on both sides: 16 pixels with padding 4
        // give 24. The same amount comes off the width, so the right limit stays put.
        const float shift = iconWidth + 2.0f * m_borderPadding;
        textRect.X += shift;
        textRect.Width -= shift;
        format.SetAlignment(Gdiplus::StringAlignmentNear);
    } else {
        format.SetAlignment(m_titleCentered ? Gdiplus::StringAlignmentCenter : Gdiplus::StringAlignmentNear);
    }
    if (textRect.Width > 0.0f)
        graphics.DrawString(title.c_str(), title.GetLength(), &font, textRect, &format, &brush);
}

// Tries the sources in turn: the callback, the cached window picture, the client picture of a
// window without a caption, and finally the gradient. It returns TRUE on every path, even when
// nothing was drawn.
int CSkinWnd::OnEraseBkgnd(Win32xx::CDC* dc)
{
    RECT client = {};
    GetClientRectNormalized(&client);
    if (m_backgroundCallback != nullptr && m_backgroundCallback(m_wnd, dc, &client))
        return TRUE;
    if (client.bottom <= client.top || client.right <= client.left)
        return TRUE;
    const DWORD style = static_cast<DWORD>(::GetWindowLongW(m_wnd, GWL_STYLE));
    const bool caption = (style & WS_CAPTION) == WS_CAPTION;
    // The cache is filled by PaintFrame; until that has run, the gradient below is used instead.
    if (caption && m_pictureBack && m_pictureCache) {
        // One copy: no buffer needed between the picture and the target.
        dc->BitBlt(0, 0, client.right, client.bottom, m_pictureCache->GetHDC(), m_borderWidth,
                   m_captionHeight + m_captionExtra, SRCCOPY);
        return TRUE;
    }
    // Only the part the target can take is drawn: a control asks for the piece under it, a paint for
    // what needs painting.
    RECT area = client;
    RECT clip = {};
    // If the clip box cannot be read, the area stays the whole client rectangle. If it doesn't
    // touch the client area, there is nothing to draw.
    if (::GetClipBox(dc->GetHDC(), &clip) != ERROR && !::IntersectRect(&area, &client, &clip))
        return TRUE;
    Utils::MemDC memory(area, dc, FALSE);
    if (!caption && m_clientPicture) {
        if (m_clientImage) {
            Gdiplus::Graphics graphics(memory.GetHDC());
            graphics.DrawImage(m_clientImage.get(), 0, 0, client.right, client.bottom);
        }
    } else {
        Gdiplus::Graphics graphics(memory.GetHDC());
        // The gradient spans the whole client area although the buffer may hold only part of it,
        // so a control's piece has the same colours as the window around it.
        FillVerticalGradient(graphics, client, m_clientColorStart, m_clientColorEnd);
    }
    return TRUE;
}

// Refreshes only the band, using the rectangles of the last layout. The background comes first
// because otherwise the new button frames would be drawn over whatever the buffer holds.
void CSkinWnd::RepaintButtons()
{
    const RECT band = ButtonBand();
    if (band.right <= band.left || band.bottom <= band.top)
        return;
    RECT window = {};
    ::GetWindowRect(m_wnd, &window);
    Win32xx::CWindowDC dc(m_wnd);
    Utils::MemDC memory(band, &dc, FALSE);
    PaintCaptionBackground(memory, window);
    // Declared after the buffer and therefore destroyed before it, so the drawing is complete when
    // the buffer is copied to the window.
    Gdiplus::Graphics graphics(memory.GetHDC());
    for (auto& button : m_sysButtons)
        button->Draw(graphics);
}

} // namespace SkinLib
