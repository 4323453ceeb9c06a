/*
 * Paints text labels over their parent's background and gives them an optional frame in the
 * non-client area. The frame margins work in two places that must agree: FitWindowToFrame enlarges
 * the window by them and OnNcCalcSize takes them off the client area again. Both read the object's
 * own style copy, as do text painting and measuring. Statics of other types fall through to the
 * base class for painting.
 */
#include "skin/SkinStatic.h"

#include "foundation/DrawingHelpers.h"
#include "foundation/MemDC.h"
#include "skin/SkinConfig.h"
#include "skin/SkinDrawing.h"
#include "skin/TextFrame.h"
#include "skin/ThemeManager.h"

#include <cmath>

namespace SkinLib {

CSkinStatic::CSkinStatic() : m_fitPending(1), m_useFrameMargins(0)
{
    // Each control copies the default style, so changing one label's font or colours leaves the
    // others alone. Without a default it starts from the system's look.
    std::shared_ptr<TextFrameStyle> defaults = CThemeManager::GetInstance()->GetDefaultTextFrameStyle();
    m_frameStyle = defaults ? std::make_shared<TextFrameStyle>(*defaults) : std::make_shared<TextFrameStyle>();
}

bool CSkinStatic::IsTextStatic() const
{
    // The type is a number in the low bits, not a set of flags: SS_LEFT is 0, so it has to be
    // masked and compared as a whole. It is read from the window on each call.
    switch (::GetWindowLongW(m_wnd, GWL_STYLE) & SS_TYPEMASK) {
    case SS_LEFT:
    case SS_CENTER:
    case SS_RIGHT:
    case SS_SIMPLE:
    case SS_LEFTNOWORDWRAP:
        return true;
    default:
        return false;
    }
}

void CSkinStatic::OnSubclassed(HWND wnd)
{
    m_wnd = wnd;
    m_dialogObject = GetDialogSkinObject();
}

int CSkinStatic::OnPaint()
{
    // Tested before the paint DC is made, since BeginPaint would validate the region the system
    // still has to paint.
    if (!IsTextStatic())
        return 0;
    Win32xx::CPaintDC paintDc(m_wnd);
    RECT client = {};
    if (!GetClientRectNormalized(&client))
        return 1;
    Utils::MemDC memory(client, &paintDc, FALSE);
    DrawParentBackground(&memory);

    const DWORD type = static_cast<DWORD>(::GetWindowLongW(m_wnd, GWL_STYLE)) & SS_TYPEMASK;
    Gdiplus::StringFormat format;
    format.SetAlignment(type == SS_LEFT        ? Gdiplus::StringAlignmentNear
                            : type == SS_RIGHT ? Gdiplus::StringAlignmentFar
                                               : Gdiplus::StringAlignmentCenter);
    format.SetLineAlignment(Gdiplus::StringAlignmentNear);
    format.SetTrimming(Gdiplus::StringTrimmingCharacter);

    const LOGFONTW logFont = PaintFont(*m_frameStyle);
    Gdiplus::Graphics graphics(memory.GetHDC());
    Gdiplus::Font font(memory.GetHDC(), &logFont);
    // A label of one line keeps it whole, cut at its end; a static of several lines (a message box's
    // text) wraps its lines at its width, as the styles that wrap do.
    const bool wraps = type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT;
    // Wrapping needs room for two full lines. With a line height of 15.3, rounded up to 16, a
    // client 31 high keeps one line and one 32 high wraps.
    if (!wraps || client.bottom < 2 * static_cast<int>(std::ceil(font.GetHeight(&graphics))))
        format.SetFormatFlags(Gdiplus::StringFormatFlagsNoWrap);
    Gdiplus::SolidBrush brush(ToGdiplusColor(m_frameStyle->m_textColor, 254));
    graphics.SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
    graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintClearTypeGridFit);
    const Win32xx::CString text = GetWindowText();
    graphics.DrawString(
        text.c_str(), -1, &font,
        Gdiplus::RectF(0, 0, static_cast<Gdiplus::REAL>(client.right), static_cast<Gdiplus::REAL>(client.bottom)),
        &format, &brush);
    return 1;
}

LOGFONTW CSkinStatic::PaintFont(const TextFrameStyle& style)
{
    // One step smaller than the style's height, whichever sign the height has.
    LOGFONTW logFont = style.m_font;
    // Both signs move toward zero: -12 becomes -11 and 16 becomes 15. Zero, which asks for the
    // default height, stays.
    if (logFont.lfHeight < 0)
        logFont.lfHeight += 1;
    else if (logFont.lfHeight > 0)
        logFont.lfHeight -= 1;
    return logFont;
}

LRESULT CSkinStatic::WndProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_ENABLE:
        PaintFrame();
        return 0;
    case WM_SETTEXT: {
        // The system stores the new text first, so the repaint reads it. No erase is needed
        // because OnPaint draws the background too.
        const LRESULT result = CSkinCtrl::WndProc(message, wParam, lParam);
        ::InvalidateRect(m_wnd, nullptr, FALSE);
        return result;
    }
    case WM_NCCALCSIZE: {
        // A nonzero wParam means lParam points to NCCALCSIZE_PARAMS, whose first rectangle is the
        // proposed window; otherwise it points to a plain RECT.
        RECT* rect = wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0] : reinterpret_cast<RECT*>(lParam);
        return OnNcCalcSize(wParam, rect);
    }
    case WM_NCPAINT:
        if (IsTextStatic()) {
            if (m_fitPending) {
                FitWindowToFrame();
                m_fitPending = 0;
            }
            if (PaintFrame())
                return 0;
        }
        break;
    default:
        break;
    }
    return CSkinCtrl::WndProc(message, wParam, lParam);
}

int CSkinStatic::OnNcCalcSize(WPARAM wParam, RECT* rect)
{
    // The rectangle comes in as the window and goes out as the client area: 106 by 26 with margins
    // of 3 becomes 100 by 20. The system's own calculation is not run, so without margins the
    // client fills the window.
    if (wParam != 0 && IsSkinEnabled() && m_useFrameMargins) {
        const RECT& margins = m_frameStyle->m_frameMargins;
        rect->left += margins.left;
        rect->top += margins.top;
        rect->right -= margins.right;
        rect->bottom -= margins.bottom;
    }
    return 0;
}

BOOL CSkinStatic::PaintFrame()
{
    if (!IsSkinEnabled() && !IsTextStatic())
        return FALSE;
    DrawTextFrame(nullptr, this, *m_frameStyle, m_useFrameMargins, kFrameNormal, FALSE, 2);
    return TRUE;
}

void CSkinStatic::FitWindowToFrame()
{
    if (!IsSkinEnabled() || !m_useFrameMargins)
        return;
    RECT window = {};
    ::GetWindowRect(m_wnd, &window);
    ::MapWindowPoints(nullptr, ::GetParent(m_wnd), reinterpret_cast<POINT*>(&window), 2);
    // Grows outward so that the client area keeps the former window size: 100 by 20 with margins
    // of 3 becomes 106 by 26. Nothing here remembers an earlier call; a second one adds the
    // margins again.
    const RECT& margins = m_frameStyle->m_frameMargins;
    window.left -= margins.left;
    window.top -= margins.top;
    window.right += margins.right;
    window.bottom += margins.bottom;
    ::MoveWindow(m_wnd, window.left, window.top, window.right - window.left, window.bottom - window.top, TRUE);
}

LRESULT CSkinStatic::OnReflectedMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DRAWITEM)
        return OnDrawItem(reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
    if (message == WM_CTLCOLORSTATIC) {
        ::SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
        // The null brush leaves the parent's background in place under the text. Both brushes are
        // shared, so the receiver must not delete them.
        if (IsSkinEnabled() && IsTextStatic())
            return reinterpret_cast<LRESULT>(::GetStockObject(NULL_BRUSH));
        return reinterpret_cast<LRESULT>(CSkinConfig::GetInstance()->m_clientBrush);
    }
    return 0;
}

SIZE CSkinStatic::MeasureText()
{
    RECT client = {};
    GetClientRectNormalized(&client);
    const Win32xx::CString text = GetWindowText();
    SIZE size = {};
    // Measures with the style's font itself, which is one step larger than the font OnPaint uses.
    size.cx = Utils::MeasureFontTextWidth(&m_frameStyle->m_font, text.c_str(), client.bottom - client.top);
    size.cy = Utils::MeasureFontTextHeight(&m_frameStyle->m_font, text.c_str(), client.right - client.left);
    return size;
}

} // namespace SkinLib
