/*
 * Draws horizontal progress bars from a track image while the system control keeps position and
 * range. The constructor derives the cap width from the image, WM_CREATE settles the direction and
 * fits the window's height, and OnPaint hands its DC to DrawProgress, which asks the control for
 * the position by message.
 */
#include "skin/SkinProgress.h"

#include "foundation/MemDC.h"
#include "skin/SkinConfig.h"
#include "skin/SkinDrawing.h"

#include <commctrl.h>

using Gdiplus::REAL;

namespace SkinLib {

CSkinProgress::CSkinProgress()
    : m_startColor(RGB(118, 183, 6)), m_endColor(RGB(160, 228, 13)),
      m_image(CSkinConfig::GetInstance()->GetImageWrapped(kImageProgress)), m_imageHeight(0), m_capWidth(0),
      m_horizontal(1)
{
    if (m_image) {
        m_imageHeight = static_cast<int>(m_image->GetHeight());
        // Rounded down: an image 13 high gives caps 6 wide.
        m_capWidth = m_imageHeight / 2;
    }
}

LRESULT CSkinProgress::WndProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CREATE) {
        m_horizontal = (::GetWindowLongW(m_wnd, GWL_STYLE) & PBS_VERTICAL) ? 0 : 1;
        // The base class finishes the creation first; then the window takes the image's height, so
        // the track needs no vertical scaling.
        if (m_horizontal && m_image) {
            const LRESULT result = CSkinCtrl::WndProc(message, wParam, lParam);
            RECT window = {};
            ::GetWindowRect(m_wnd, &window);
            ::MapWindowPoints(nullptr, ::GetParent(m_wnd), reinterpret_cast<POINT*>(&window), 2);
            ::MoveWindow(m_wnd, window.left, window.top, window.right - window.left, m_imageHeight, FALSE);
            return result;
        }
    }
    return CSkinCtrl::WndProc(message, wParam, lParam);
}

int CSkinProgress::OnPaint()
{
    // Decided before the paint DC exists: BeginPaint validates the update region and would leave
    // the system nothing to paint.
    if (!m_image || !m_horizontal)
        return 0;
    Win32xx::CPaintDC paintDc(m_wnd);
    DrawProgress(paintDc.GetHDC());
    return 1;
}

BOOL CSkinProgress::DrawProgress(HDC dc)
{
    if (!m_image || !m_horizontal)
        return FALSE;
    RECT client = {};
    if (!GetClientRectNormalized(&client))
        return TRUE;
    Win32xx::CDC target(dc);
    {
        Utils::MemDC memory(client, &target, FALSE);
        DrawParentBackground(&memory);
        Gdiplus::Graphics graphics(memory.GetHDC());
        Gdiplus::Bitmap* image = m_image.get();
        const int L = client.left, T = client.top, R = client.right, h = client.bottom - client.top;
        const int iw = static_cast<int>(image->GetWidth()), cw = m_capWidth;
        graphics.DrawImage(image, Gdiplus::Rect(L, T, cw, h), 0, 0, cw, m_imageHeight, Gdiplus::UnitPixel);
        graphics.DrawImage(image, Gdiplus::Rect(R - cw, T, cw, h), iw - cw, 0, cw, m_imageHeight, Gdiplus::UnitPixel);
        const int middle = R - L - 2 * cw;
        // An image 40 wide and 12 high has caps of 6 and a tile of 28. A client 200 wide then has
        // a middle of 188: 6 tiles and a strip of 20.
        const int tile = iw - 2 * cw;
        if (middle >= 1 && tile > 0) {
            int x = L + cw;
            for (int i = 0; i < middle / tile; ++i, x += tile)
                graphics.DrawImage(image, Gdiplus::Rect(x, T, tile, h), cw, 0, tile, m_imageHeight, Gdiplus::UnitPixel);
            if (middle % tile != 0) {
                graphics.DrawImage(image, Gdiplus::Rect(x, T, middle % tile, h), cw, 0, middle % tile, m_imageHeight,
                                   Gdiplus::UnitPixel);
            }
        }

        const int pos = static_cast<int>(::SendMessageW(m_wnd, PBM_GETPOS, 0, 0));
        PBRANGE range = {};
        ::SendMessageW(m_wnd, PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range));
        // Equal limits would divide by zero, so no bar is drawn for them.
        if (range.iHigh != range.iLow) {
            const REAL right = static_cast<REAL>(R - 1), height = static_cast<REAL>(h - 1);
            // Left side of the right-hand arc's box; the bar ends cw further on. With L 0, right
            // 200, cw 10 and position 50 of 0 to 100, x2 is 90 and the bar ends at 100.
            const REAL x2 = (right - L) * pos / (range.iHigh - range.iLow) - cw;
            Gdiplus::GraphicsPath bar;
            bar.AddArc(static_cast<REAL>(L), static_cast<REAL>(T), static_cast<REAL>(cw), height, 90, 180);
            bar.AddArc(x2, static_cast<REAL>(T), static_cast<REAL>(cw), height, 270, 180);
            bar.CloseFigure();
            const REAL middleY = m_imageHeight / 2.0f;
            // Spans the whole track, so the colours already shown stay in place as the bar grows.
            Gdiplus::LinearGradientBrush brush(Gdiplus::PointF(static_cast<REAL>(L), middleY),
                                               Gdiplus::PointF(right, middleY), ToGdiplusColor(m_startColor, 254),
                                               ToGdiplusColor(m_endColor, 254));
            graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
            graphics.FillPath(&brush, &bar);
        }
    }
    // The caller owns dc, so the wrapper lets go of it before it is destroyed.
    target.Detach();
    return TRUE;
}

} // namespace SkinLib
