/*
 * Paints the tab row in one pass into a memory DC as high as a tab: each tab's face, icon, text
 * and close box in turn, then the new-tab button and the line along the bottom. Rectangles,
 * outlines and the hover and press states are read from the members as they stand, so the layout
 * has to be up to date before a paint. The selected tab and the image list are asked of the
 * standard control at every paint. GDI and GDI+ draw on the same memory DC, so later steps cover
 * earlier ones.
 */
#include "skin/SkinTab.h"

#include "foundation/MemDC.h"
#include "skin/SkinDrawing.h"

#include <commctrl.h>

#include <algorithm>

using Gdiplus::REAL;

namespace SkinLib {

void CSkinTab::PaintFace(Gdiplus::Graphics& graphics, const RECT& rect, const COLORREF face[2], Gdiplus::Pen& pen,
                         Gdiplus::GraphicsPath* path)
{
    // The brush runs from top to bottom, so face[1], the top colour, is given first. The flipped
    // wrap mirrors the gradient beyond its ends; with plain tiling an outline pixel just past the
    // bottom would take the top colour.
    Gdiplus::LinearGradientBrush brush(Gdiplus::PointF(0, static_cast<REAL>(rect.top)),
                                       Gdiplus::PointF(0, static_cast<REAL>(rect.bottom)), ToGdiplusColor(face[1]),
                                       ToGdiplusColor(face[0]));
    brush.SetWrapMode(Gdiplus::WrapModeTileFlipXY);
    graphics.FillPath(&brush, path);
    graphics.DrawPath(&pen, path);
}

// The empty BeginPaint/EndPaint pair validates the update region; without it Windows would keep
// sending WM_PAINT. The drawing then goes through a client DC, which is not clipped to that
// region, so the whole row is redrawn at each paint.
int CSkinTab::OnPaint()
{
    {
        // The standard control paints nothing; the strip is drawn below in one go.
        PAINTSTRUCT paint = {};
        ::BeginPaint(m_wnd, &paint);
        ::EndPaint(m_wnd, &paint);
    }
    RECT client = {};
    GetClientRectNormalized(&client);
    const RECT strip = {0, 0, client.right, m_tabHeight};
    if (strip.right <= 0)
        return 1;
    Win32xx::CClientDC windowDc(m_wnd);
    Utils::MemDC memory(strip, &windowDc, FALSE);
    memory.FillSolidRect(strip, m_backColor);
    Gdiplus::Graphics graphics(memory.GetHDC());
    graphics.SetSmoothingMode(Gdiplus::SmoothingModeHighSpeed);
    graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAliasGridFit);
    Gdiplus::Pen pen(ToGdiplusColor(m_borderColor), 1);
    Gdiplus::Font font(memory.GetHDC(), &m_font);
    Gdiplus::SolidBrush textBrush(ToGdiplusColor(m_textColor));
    HIMAGELIST images = reinterpret_cast<HIMAGELIST>(::SendMessageW(m_wnd, TCM_GETIMAGELIST, 0, 0));
    // This is -1 when no tab is selected. No index then matches, and the bottom line runs unbroken
    // from 0.
    const int selected = static_cast<int>(::SendMessageW(m_wnd, TCM_GETCURSEL, 0, 0));
    const REAL lineY = static_cast<REAL>(m_tabHeight - 1);
    int lineFrom = 0;

    for (size_t i = 0; i < m_items.size(); ++i) {
        SkinTabItem& item = m_items[i];
        const int index = static_cast<int>(i);
        // Selection outranks hover: the selected tab keeps its face while the mouse is over it.
        const COLORREF* face = index == selected ? m_selectedFace : index == m_hotItem ? m_hoverFace : m_normalFace;
        PaintFace(graphics, item.rect, face, pen, item.path.get());
        const int iconPart = PaintIcon(memory.GetHDC(), images, item);
        const int textLeft = item.rect.left + m_gap + iconPart;
        // The text gets what is left between the icon and the close box. With the tab at 100, a
        // gap of 6, 16 pixels of icon and the close box at 180, it starts at 122 and is 52 wide.
        const int textWidth = item.closeRect.left - m_gap - textLeft;
        // GDI+ takes a layout width of 0 as unlimited, so a tab without room must skip its text or
        // it would run over the close box.
        if (textWidth > 0) {
            graphics.DrawString(item.text.c_str(), -1, &font,
                                Gdiplus::RectF(static_cast<REAL>(textLeft), static_cast<REAL>(item.rect.top),
                                               static_cast<REAL>(textWidth), static_cast<REAL>(m_tabHeight)),
                                m_textFormat.get(), &textBrush);
        }
        PaintCloseBox(memory, graphics, item, index);

        // The bottom line, left open under the selected tab so that it opens onto the page.
        if (index == selected) {
            // With the selected tab from 100 to 200 in a client 500 wide, this draws 0 to 100 and
            // the line after the loop draws 201 to 500. A selected tab at the left edge needs no
            // first piece.
            if (item.rect.left > lineFrom)
                graphics.DrawLine(&pen, static_cast<REAL>(lineFrom), lineY, static_cast<REAL>(item.rect.left), lineY);
            lineFrom = item.rect.right + 1;
        }
    }
    if (m_showStripButton)
        PaintStripButton(graphics, pen);
    // Drawn after the loop, because the faces of the tabs to the right would otherwise be painted
    // over it.
    graphics.DrawLine(&pen, static_cast<REAL>(lineFrom), lineY, static_cast<REAL>(client.right), lineY);
    return 1;
}

int CSkinTab::PaintIcon(HDC dc, HIMAGELIST images, const SkinTabItem& item) const
{
    if (item.image < 0 || images == nullptr)
        return 0;
    int iconWidth = 0, iconHeight = 0;
    ImageList_GetIconSize(images, &iconWidth, &iconHeight);
    // A narrow tab shows the icon's left part: the text and the close box keep their places.
    const int free = std::max(0, static_cast<int>(item.closeRect.left - (item.rect.left + m_iconMargin)));
    // With the tab at 100, a margin of 8 and the close box at 120, 12 pixels are free, so a
    // 16-pixel icon loses its right 4. The clamp to 0 above keeps a negative width out of the
    // caller's text position.
    const int drawn = std::min(iconWidth, free);
    // The clip must be undone after the icon, or the text and the close box drawn next on this DC
    // would be cut to the icon's area.
    const int saved = ::SaveDC(dc);
    ::IntersectClipRect(dc, item.rect.left + m_iconMargin, item.rect.top, item.rect.left + m_iconMargin + drawn,
                        item.rect.bottom);
    ImageList_Draw(images, item.image, dc, item.rect.left + m_iconMargin,
                   item.rect.top + (m_tabHeight - iconHeight) / 2, ILD_TRANSPARENT);
    ::RestoreDC(dc, saved);
    return drawn;
}

void CSkinTab::PaintCloseBox(Win32xx::CDC& dc, Gdiplus::Graphics& graphics, const SkinTabItem& item, int index)
{
    // The flag and the index are tested together, since an index alone cannot tell that a press is
    // under way. A pressed box keeps its pressed fill even when the mouse is no longer over it.
    const bool pressed = m_closePressed && m_pressedClose == index;
    if ((m_closeHot && m_hotClose == index) || pressed)
        dc.FillSolidRect(GrownCloseRect(item), pressed ? m_closePressedFill : m_closeHoverFill);
    Gdiplus::Pen cross(ToGdiplusColor(m_crossColor), 1);
    const RECT& close = item.closeRect;
    // The lines include their end pixels while the fill leaves out its right and bottom edge,
    // hence the uneven growth of the filled box. A close box from 10 to 18 has its cross on 10 to
    // 18 and its fill on 9 to 19, one pixel wider on each side.
    graphics.DrawLine(&cross, static_cast<REAL>(close.left), static_cast<REAL>(close.top),
                      static_cast<REAL>(close.right), static_cast<REAL>(close.bottom));
    graphics.DrawLine(&cross, static_cast<REAL>(close.left), static_cast<REAL>(close.bottom),
                      static_cast<REAL>(close.right), static_cast<REAL>(close.top));
}

void CSkinTab::PaintStripButton(Gdiplus::Graphics& graphics, Gdiplus::Pen& pen)
{
    const RECT& button = m_stripButtonRect;
    // The button is hot when m_hotItem equals the number of tabs, one past the last index: 3 with
    // three tabs. A press outranks hover.
    const COLORREF* face = m_stripPressed               ? m_selectedFace
        : m_hotItem == static_cast<int>(m_items.size()) ? m_hoverFace
                                                        : m_normalFace;
    const RECT shape = {button.left, button.top, button.right, button.bottom - 1};
    Gdiplus::GraphicsPath path;
    AddRectOutlinePath(&path, shape);
    PaintFace(graphics, shape, face, pen, &path);
    const REAL cx = (button.left + button.right) / 2.0f, cy = (button.top + button.bottom) / 2.0f;
    const REAL half = m_plusSize / 2.0f;
    Gdiplus::Pen plus(ToGdiplusColor(m_textColor), 1);
    graphics.DrawLine(&plus, cx - half, cy, cx + half, cy);
    graphics.DrawLine(&plus, cx, cy - half, cx, cy + half);
}

} // namespace SkinLib
