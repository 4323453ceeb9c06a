/*
 * Paints the border area of a control through its window DC, leaving the client area alone.
 * DrawTextFrame moves all rectangles to window coordinates, clips the client out, then layers
 * parent background, optional frame image, fill, icon and border in a memory DC. DrawInnerFrame
 * draws that last border as nested one-pixel rings.
 */
#include "skin/TextFrame.h"

#include "foundation/MemDC.h"
#include "foundation/NineGrid.h"
#include "skin/SkinConfig.h"
#include "skin/SkinEdit.h"

namespace SkinLib {

void DrawInnerFrame(HDC dc, const RECT& rect, int width, COLORREF color)
{
    HBRUSH brush = ::CreateSolidBrush(color);
    RECT frame = rect;
    // Each pass draws one ring and shrinks the rectangle by a pixel per side. A width of 3 in a 4
    // by 4 rectangle stops after two rings, when nothing is left.
    for (int i = 0; i < width && frame.right > frame.left && frame.bottom > frame.top; ++i) {
        ::FrameRect(dc, &frame, brush);
        ::InflateRect(&frame, -1, -1);
    }
    ::DeleteObject(brush);
}

void DrawTextFrame(Gdiplus::Bitmap* icon, CSkinCtrl* control, const TextFrameStyle& style, BOOL useFrameMargins,
                   int state, BOOL drawBorderRect, int iconStateCount)
{
    HWND wnd = control->GetHwnd();
    Win32xx::CWindowDC windowDc(wnd);
    RECT window = {};
    ::GetWindowRect(wnd, &window);
    POINT clientOrigin = {0, 0};
    ::ClientToScreen(wnd, &clientOrigin);
    // A window DC has its origin at the window's corner. For a window at (100, 100) whose client
    // starts at (102, 102), the client rectangle moves by (2, 2). This must precede zeroing the
    // window rectangle, which supplies the offset.
    RECT client = {};
    ::GetClientRect(wnd, &client);
    ::OffsetRect(&client, clientOrigin.x - window.left, clientOrigin.y - window.top);
    ::OffsetRect(&window, -window.left, -window.top);

    auto* edit = dynamic_cast<CSkinEdit*>(control);
    const bool multiLineEdit = edit != nullptr && edit->m_multiLine;
    if (multiLineEdit) {
        // The skinned scroll bars live in the client area's margin; the frame goes around them.
        const SIZE cell = CSkinConfig::GetInstance()->GetScrollBarCellSize();
        if (edit->m_hasVScroll)
            client.right += cell.cx;
        if (edit->m_hasHScroll)
            client.bottom += cell.cy;
    }
    windowDc.ExcludeClipRect(client.left, client.top, client.right, client.bottom);

    RECT area = window;
    if (multiLineEdit) {
        // With client (2, 2)-(198, 22), scroll cell included, and a frame width of 1, the area is
        // (1, 1)-(199, 23).
        area = client;
        ::InflateRect(&area, style.m_frameWidth, style.m_frameWidth);
    }
    if (area.right <= area.left || area.bottom <= area.top)
        return;

    Utils::MemDC memory(area, &windowDc, FALSE);
    control->DrawParentBackground(&memory);

    const COLORREF back = state == kFrameDisabled ? style.m_disabledBackColor : style.m_backColor;
    // The order must match FrameState, because the state is the index; the mask keeps it within
    // the four entries.
    const COLORREF frameColors[] = {style.m_frameColor, style.m_hoverFrameColor, style.m_focusFrameColor,
                                    style.m_disabledFrameColor};
    const COLORREF frame = frameColors[state & 3];

    const bool nineGrid = useFrameMargins && style.m_frameImage;
    if (nineGrid && (state == kFrameHover || state == kFrameFocus))
        Utils::DrawNineGridFrame(memory.GetHDC(), area, style.m_frameImage.get());
    // The margins shrink the fill in every state, not just while the image shows, so the filled
    // part keeps its size when hover begins or ends.
    RECT filled = area;
    if (nineGrid) {
        filled.left += style.m_frameMargins.left;
        filled.top += style.m_frameMargins.top;
        filled.right -= style.m_frameMargins.right;
        filled.bottom -= style.m_frameMargins.bottom;
    }
    memory.FillSolidRect(filled, back);

    int penWidth = style.m_frameWidth;
    if (icon != nullptr && !multiLineEdit && iconStateCount > 0 && icon->GetHeight() > 0) {
        penWidth = 1;
        // The states lie side by side. A 40 by 20 icon with two states has 20-pixel frames; in a
        // fill 18 high it is drawn 18 wide, from x 20 when hovered or focused and from x 0
        // otherwise.
        const int frameWidth = static_cast<int>(icon->GetWidth()) / iconStateCount;
        const int height = filled.bottom - filled.top;
        const int width = frameWidth * height / static_cast<int>(icon->GetHeight());
        const int sourceX =
            (state == kFrameHover || state == kFrameFocus) ? static_cast<int>(icon->GetWidth()) - frameWidth : 0;
        Gdiplus::Graphics graphics(memory.GetHDC());
        graphics.DrawImage(icon, Gdiplus::Rect(filled.left, filled.top, width, height), sourceX, 0, frameWidth,
                           static_cast<int>(icon->GetHeight()), Gdiplus::UnitPixel);
    }
    if (drawBorderRect)
        DrawInnerFrame(memory.GetHDC(), filled, penWidth, frame);
}

} // namespace SkinLib
