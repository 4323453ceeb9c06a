/*
 * Draws a shaded overlay with a picture card, a close button and a text with growing dots, and
 * handles the messages that change it. A size message places the parts through Layout. Draw paints
 * the pictures, saves the pixels under the text and then puts the text on. A timer runs while the
 * window is shown; each tick restores those pixels and draws only the text, or falls back to a
 * whole drawing when they do not fit. The mouse handlers set the hover and pressed flags that
 * choose the close button's frame.
 */
#include "shell/LoadingDlg.h"

#include "foundation/AppInfo.h"
#include "foundation/DrawingHelpers.h"
#include "foundation/SystemFonts.h"

#include <windowsx.h>

#include <cmath>

namespace {

const wchar_t kLoadingPicture[] = L"Skins\\Client\\正在下载中.png";
const wchar_t kBackPicture[] = L"Skins\\Client\\正在下载背景.png";
const wchar_t kCloseStrip[] = L"Skins\\Interactive\\关闭按钮2.png";
const wchar_t kDefaultText[] = L"正在拼命加载中.";
const UINT_PTR kDotTimer = 1;
const UINT kDotStepMs = 300;
// The count runs from 0 to 9, so one round takes 10 steps of 300 ms, or 3 seconds. The default
// text ends in a dot of its own and so shows 1 to 10.
const int kDotCycle = 10;
// Frames of the close strip: normal, hover, pressed and one the overlay never shows.
const int kCloseFrames = 4;
const int kCloseMargin = 15;
const int kLoadingRaise = 30;
const int kTextGap = 25;
const int kTextHeight = 25;
const BYTE kShadeAlpha = 85;

std::unique_ptr<Gdiplus::Bitmap> LoadPicture(const std::wstring& path)
{
    return std::unique_ptr<Gdiplus::Bitmap>(Utils::LoadBitmapFile(path.c_str()));
}

int Width(const std::unique_ptr<Gdiplus::Bitmap>& picture)
{
    return static_cast<int>(picture->GetWidth());
}

int Height(const std::unique_ptr<Gdiplus::Bitmap>& picture)
{
    return static_cast<int>(picture->GetHeight());
}

bool Contains(const Gdiplus::Rect& rect, POINT point)
{
    return rect.Contains(point.x, point.y) != FALSE;
}

} // namespace

CLoadingDlg::CLoadingDlg(HWND owner, const std::wstring& programFolder)
    : m_owner(owner), m_loadingPicture(LoadPicture(programFolder + kLoadingPicture)),
      m_backPicture(LoadPicture(programFolder + kBackPicture)), m_closeStrip(LoadPicture(programFolder + kCloseStrip)),
      m_text(kDefaultText)
{
    // It covers the lesson window at each lesson chosen and looks the same each time: drawing it anew at
    // each showing would cost as much as a paint of that window.
    KeepBufferWhileHidden();
}

CLoadingDlg::CLoadingDlg(HWND owner) : CLoadingDlg(owner, Utils::GetAppFolder())
{
}

CLoadingDlg::~CLoadingDlg()
{
    Destroy();
}

void CLoadingDlg::PreCreate(CREATESTRUCT& cs)
{
    CLayeredWnd::PreCreate(cs);
    // This replaces the extended style left by the base class instead of adding to it. A tool
    // window gets no taskbar button.
    cs.dwExStyle = WS_EX_LAYERED | WS_EX_TOOLWINDOW;
}

int CLoadingDlg::OnCreate(CREATESTRUCT* cs)
{
    if (m_owner != nullptr && ::IsWindow(m_owner)) {
        RECT client = {};
        ::GetClientRect(m_owner, &client);
        ::MapWindowPoints(m_owner, nullptr, reinterpret_cast<POINT*>(&client), 2);
        // The rectangle is in screen coordinates by now. Without a valid owner this step is
        // skipped and the window keeps the place it was created with.
        MoveTo(client, FALSE);
    }
    return CLayeredWnd::OnCreate(cs);
}

LRESULT CLoadingDlg::WndProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    const POINT point = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    switch (message) {
    case WM_SIZE:
        // Layout fails without a background picture, and the message then goes on to the base
        // class.
        if ((wParam == SIZE_RESTORED || wParam == SIZE_MAXIMIZED || wParam == SIZE_MAXSHOW) &&
            Layout(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam)))
            return 0;
        break;
    // A hidden overlay runs no timer; the dots go on from the same count at the next showing.
    case WM_SHOWWINDOW:
        if (wParam)
            ::SetTimer(GetHwnd(), kDotTimer, kDotStepMs, nullptr);
        else
            ::KillTimer(GetHwnd(), kDotTimer);
        break;
    case WM_TIMER:
        if (wParam == kDotTimer) {
            m_dotCount = (m_dotCount + 1) % kDotCycle;
            RedrawDots();
            return 1;
        }
        break;
    case WM_MOUSEMOVE:
        OnCloseButtonHover(point);
        break;
    case WM_LBUTTONDOWN:
        OnCloseButtonPress(point);
        break;
    case WM_LBUTTONUP:
        if (m_pressed) {
            OnCloseButtonRelease();
            // The release has just destroyed the window, so the message is not passed on to the
            // base class.
            return 0;
        }
        break;
    default:
        break;
    }
    return CLayeredWnd::WndProc(message, wParam, lParam);
}

void CLoadingDlg::OnCloseButtonHover(POINT point)
{
    const int hover = Contains(m_closeRect, point) ? 1 : 0;
    // Mouse moves come in great numbers; only a change of the flag is worth a whole drawing.
    if (hover != m_hover) {
        m_hover = hover;
        Redraw();
    }
}

void CLoadingDlg::OnCloseButtonPress(POINT point)
{
    if (Contains(m_closeRect, point)) {
        const bool changed = m_pressed == 0 || m_hover != 0;
        m_hover = 0;
        m_pressed = 1;
        if (changed)
            Redraw();
    } else if (m_pressed) {
        m_hover = 0;
        m_pressed = 0;
        Redraw();
    }
}

void CLoadingDlg::OnCloseButtonRelease()
{
    // The button was pressed on; releasing anywhere closes, as the overlay has no other way out.
    m_hover = 0;
    m_pressed = 0;
    Destroy();
}

BOOL CLoadingDlg::Layout(UINT, int cx, int cy)
{
    if (!m_backPicture)
        return FALSE;
    const int bw = Width(m_backPicture);
    const int bh = Height(m_backPicture);
    // With cx 1000 and a card 400 wide, the card starts at 300. A loading picture 100 wide then
    // starts at 300 + 150 = 450, and its top lies 30 above the centred place.
    m_backRect = Gdiplus::Rect((cx - bw) / 2, (cy - bh) / 2, bw, bh);
    if (m_loadingPicture) {
        const int lw = Width(m_loadingPicture);
        const int lh = Height(m_loadingPicture);
        m_loadingRect =
            Gdiplus::Rect(m_backRect.X + (bw - lw) / 2, m_backRect.Y + (bh - lh) / 2 - kLoadingRaise, lw, lh);
    } else {
        m_loadingRect = Gdiplus::Rect(m_backRect.X, m_backRect.Y, bw, bh / 2);
    }
    const int cw = m_closeStrip ? Width(m_closeStrip) : 0;
    const int ch = m_closeStrip ? Height(m_closeStrip) : 0;
    // The strip holds four frames side by side: one 80 wide gives a button 20 wide, which on that
    // card starts at 300 + 400 - 20 - 15 = 665.
    m_closeRect = Gdiplus::Rect(m_backRect.X + bw - cw / kCloseFrames - kCloseMargin, m_backRect.Y + kCloseMargin,
                                cw / kCloseFrames, ch);
    m_textRect = Gdiplus::RectF(static_cast<float>(m_loadingRect.X - kTextGap),
                                static_cast<float>(m_loadingRect.Y + m_loadingRect.Height + kTextGap),
                                static_cast<float>(bw), static_cast<float>(kTextHeight));
    return TRUE;
}

void CLoadingDlg::Draw(Win32xx::CDC* dc)
{
    const RECT client = GetClientRect();
    {
        // The inner block ends this Graphics before GDI copies pixels from the same DC below.
        Gdiplus::Graphics graphics(dc->GetHDC());
        Gdiplus::SolidBrush shade(Gdiplus::Color(kShadeAlpha, 0, 0, 0));
        graphics.FillRectangle(&shade, 0, 0, client.right, client.bottom);
        if (m_backPicture)
            graphics.DrawImage(m_backPicture.get(), m_backRect);
        if (m_loadingPicture)
            graphics.DrawImage(m_loadingPicture.get(), m_loadingRect);
        if (m_closeStrip) {
            // Pressed wins over hover. In a strip 80 wide the pressed frame is read from x = 40.
            const int frame = m_pressed ? 2 : (m_hover ? 1 : 0);
            const int frameWidth = Width(m_closeStrip) / kCloseFrames;
            graphics.DrawImage(m_closeStrip.get(), m_closeRect, frame * frameWidth, 0, frameWidth, Height(m_closeStrip),
                               Gdiplus::UnitPixel);
        }
    }
    // This has to come before the text: saved afterwards, the pixels would contain the old dots,
    // and each step would draw over them.
    KeepTextBackdrop(dc->GetHDC());
    DrawDots(dc->GetHDC());
}

bool CLoadingDlg::IsDrawnAsItIs() const
{
    if (!m_backBuffer)
        return false;
    const RECT client = GetClientRect();
    // The text is compared without its dots, so a step of the animation does not make the buffer
    // count as out of date.
    return ::EqualRect(&m_backBuffer->GetArea(), &client) && m_drawnText == m_text;
}

RECT CLoadingDlg::TextBox() const
{
    // The edges are rounded outwards so that a partly covered pixel is included: 10.5 to 35.5
    // becomes 10 to 36. The cut to the client area then keeps the copies inside the buffer.
    const RECT text = {static_cast<LONG>(std::floor(m_textRect.X)), static_cast<LONG>(std::floor(m_textRect.Y)),
                       static_cast<LONG>(std::ceil(m_textRect.X + m_textRect.Width)),
                       static_cast<LONG>(std::ceil(m_textRect.Y + m_textRect.Height))};
    const RECT client = GetClientRect();
    RECT box = {};
    ::IntersectRect(&box, &text, &client);
    return box;
}

void CLoadingDlg::KeepTextBackdrop(HDC dc)
{
    m_textBackdrop.reset();
    const RECT box = TextBox();
    if (::IsRectEmpty(&box))
        return;
    m_textBackdrop = std::make_unique<Utils::MemDC>();
    m_textBackdrop->Attach(box, nullptr, FALSE);
    ::BitBlt(m_textBackdrop->GetHDC(), box.left, box.top, box.right - box.left, box.bottom - box.top, dc, box.left,
             box.top, SRCCOPY);
}

void CLoadingDlg::RedrawDots()
{
    // The overlay is as large as the lesson window, and a whole drawing of it costs under Wine as much as a
    // paint of that window: a step of the dots draws the text's place again, over what lay under the text.
    const RECT box = TextBox();
    // A whole drawing is needed when there is no buffer or backdrop yet, when the text's place has
    // changed since the backdrop was saved, or when the window is hidden.
    if (!m_backBuffer || !m_textBackdrop || !::EqualRect(&m_textBackdrop->GetArea(), &box) || !IsWindowVisible()) {
        Redraw();
        return;
    }
    const HDC buffer = m_backBuffer->GetHDC();
    ::BitBlt(buffer, box.left, box.top, box.right - box.left, box.bottom - box.top, m_textBackdrop->GetHDC(), box.left,
             box.top, SRCCOPY);
    DrawDots(buffer);
    UpdateFromBackBuffer(&box);
}

void CLoadingDlg::DrawDots(HDC dc)
{
    Gdiplus::Graphics graphics(dc);
    LOGFONTW font = Utils::SystemFonts::Instance()->Caption();
    // A negative height gives the character height, so taking 2 off makes the text larger: -12
    // becomes -14.
    font.lfHeight -= 2;
    Gdiplus::Font textFont(dc, &font);
    Gdiplus::StringFormat format(Gdiplus::StringFormatFlagsNoWrap);
    // The text starts at the left, so it stays still while the dots grow to its right.
    format.SetAlignment(Gdiplus::StringAlignmentNear);
    format.SetLineAlignment(Gdiplus::StringAlignmentCenter);
    graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
    Gdiplus::SolidBrush black(Gdiplus::Color(255, 0, 0, 0));
    Win32xx::CString text = m_text;
    // Recorded without the dots, for the comparison in IsDrawnAsItIs.
    m_drawnText = m_text;
    for (int i = 0; i < m_dotCount; ++i)
        text += L".";
    graphics.DrawString(text.c_str(), -1, &textFont, m_textRect, &format, &black);
}
