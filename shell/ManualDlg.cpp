/*
 * Shows a dialog panel that offers a phone user a numeric code, both as large text and as a QR
 * picture of the same digits. The code is derived from an address text, written to a temporary
 * bitmap file, loaded back and kept for painting. Layout turns the client size into the rectangles
 * and font heights that OnDraw reads, so it has to run before a paint can place anything. The
 * object owns at most one temporary file at a time and deletes it on refresh and on destruction.
 */
#include "shell/ManualDlg.h"

#include "foundation/Clock.h"
#include "foundation/DateUtils.h"
#include "foundation/DrawingHelpers.h"
#include "foundation/MemDC.h"
#include "foundation/NetworkInfo.h"
#include "foundation/StringUtils.h"
#include "foundation/SystemFonts.h"
#include "shell/QrCodeBmp.h"
#include "skin/CtrlStyleSettings.h"
#include "skin/SkinButton.h"
#include "skin/SkinWnd.h"

#include <algorithm>
#include <cstdint>

namespace {

const int kModuleSize = 32;
const int kPanelWidth = 765;
const int kPanelHeight = 450;
const int kTitleFontHeight = 35;
const int kQrLabelFontHeight = 33;
const wchar_t kTitle[] = L"请连接手机";
const wchar_t kCodeLabel[] = L"手机输入验证码";
const wchar_t kQrLabel[] = L"手机扫描二维码";
const Gdiplus::Color kBackColor(254, 8, 173, 218);
const Gdiplus::Color kPanelColor(254, 7, 190, 240);

// Draws one white, vertically centred line. The base font is copied, so changing its height here
// leaves the caller's font alone. Text too wide for the rectangle is not wrapped but ends in an
// ellipsis.
void DrawLine(Gdiplus::Graphics& graphics, const wchar_t* text, const LOGFONTW& base, int height,
              const Gdiplus::Rect& rect, Gdiplus::StringAlignment align, HDC dc)
{
    LOGFONTW font = base;
    font.lfHeight = height;
    Gdiplus::Font gdiFont(dc, &font);
    Gdiplus::StringFormat format(Gdiplus::StringFormatFlagsNoWrap);
    format.SetAlignment(align);
    format.SetLineAlignment(Gdiplus::StringAlignmentCenter);
    format.SetTrimming(Gdiplus::StringTrimmingEllipsisCharacter);
    Gdiplus::SolidBrush white(Gdiplus::Color(255, 255, 255, 255));
    const Gdiplus::RectF box(static_cast<float>(rect.X), static_cast<float>(rect.Y), static_cast<float>(rect.Width),
                             static_cast<float>(rect.Height));
    graphics.DrawString(text, -1, &gdiFont, box, &format, &white);
}

} // namespace

CManualDlg::CManualDlg() : CPanel(kManualDlgTemplate), m_font(Utils::SystemFonts::Instance()->Caption())
{
}

// Without this release the last QR bitmap would stay behind in the user's temp folder.
CManualDlg::~CManualDlg()
{
    ReleaseQrCode();
}

// The code is the upper 16 bits of the parsed 32-bit address, so it lies between 0 and 65535 and
// the cast to int cannot make it negative. For example, a parsed value of 0x0501A8C0 gives 0x0501,
// shown as "1281". There is no zero padding, so the number of digits varies.
Win32xx::CString CManualDlg::MakeVerifyCode(const std::string& address)
{
    const uint32_t value = Utils::ParseIPv4(address.c_str(), static_cast<int>(address.size()));
    Win32xx::CString code;
    code.Format(L"%d", static_cast<int>(value >> 16));
    return code;
}

void CManualDlg::SetConnectText(const std::string& address)
{
    m_connectText = address;
    m_codeText = MakeVerifyCode(address);
    // Comes last because the QR picture encodes m_codeText, not the address itself.
    RefreshQrCode();
}

void CManualDlg::SetState(int state)
{
    m_state = state;
    if (IsWindow()) {
        const RECT strip = {m_statusRect.X, m_statusRect.Y, m_statusRect.X + m_statusRect.Width,
                            m_statusRect.Y + m_statusRect.Height};
        InvalidateRect(&strip, FALSE);
    }
}

void CManualDlg::ReleaseQrCode()
{
    // The picture goes before its file: a GDI+ bitmap opened from a file keeps that file locked
    // while it lives, and the delete would fail.
    m_qrPicture.reset();
    if (!m_qrPath.IsEmpty())
        ::DeleteFileW(m_qrPath.c_str());
    m_qrPath = Win32xx::CString();
}

void CManualDlg::RefreshQrCode()
{
    // Releasing first means that a failure further down leaves no picture rather than one for an
    // earlier code; OnDraw then shows just the white square.
    ReleaseQrCode();
    wchar_t folder[MAX_PATH + 1] = {};
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, folder);
    // GetTempPathW returns 0 on failure and the needed size when the buffer is too small; in both
    // cases the folder text is unusable.
    if (length == 0 || length > MAX_PATH)
        return;
    // Seconds of the program's clock; a second file in the same second replaces the first.
    const std::wstring path =
        std::wstring(folder) + L"olvix-QRCode" + Utils::Utf8ToWide(Utils::ToEpochSecondsString(Utils::Now())) + L".bmp";
    // Recorded before the write, so that a file left by a failed write or load is still deleted by
    // the next release.
    m_qrPath = path.c_str();
    if (!WriteQrCodeBmp(Utils::WideToAnsi(m_codeText.c_str()), m_qrPath.c_str(), 0, 0, 0, kModuleSize))
        return;
    std::shared_ptr<Gdiplus::Bitmap> picture(Utils::LoadBitmapFile(m_qrPath.c_str()));
    m_qrPicture = picture;
}

BOOL CManualDlg::OnInitDialog()
{
    SkinLib::CWndStyleSetting frameSetting(GetHwnd());
    if (auto* frame = dynamic_cast<SkinLib::CSkinWnd*>(frameSetting.GetSkinObject())) {
        frame->m_drawCaptionBorder = 0;
        // At most one pixel, and 0 when the caption height is 0 or 1.
        frame->m_captionBorderWidth = std::min(1, frame->m_captionHeight / 2);
        frame->m_showLogo = 0;
        frame->m_borderColor = frame->m_captionBorderColor | 0xFF000000u;
    }
    // Layout measures this button, so it has to be attached before the resize below.
    m_closeButton.AttachDlgItem(IDOK, GetHwnd());
    SkinLib::CButtonStyleSetting buttonSetting(m_closeButton.GetHwnd());
    if (SkinLib::ButtonStyle* style = buttonSetting.GetButtonStyle()) {
        if (style->m_colors) {
            SkinLib::DefButtonSyle& colors = *style->m_colors;
            colors.m_faceStart = colors.m_faceEnd = RGB(43, 205, 251);
            colors.m_disabledFace = static_cast<int>(::GetSysColor(COLOR_GRAYTEXT));
            colors.m_hoverStart = colors.m_hoverEnd = RGB(48, 205, 240);
            colors.m_pressedStart = colors.m_pressedEnd = RGB(43, 200, 230);
        }
        style->m_textColor = style->m_hoverTextColor = style->m_pressedTextColor = RGB(255, 255, 255);
        // Scales by 1.2 and drops the fraction: -15 becomes -18, and 12 becomes 14. The sign,
        // which tells GDI whether the height means characters or cells, is kept.
        style->m_font.lfHeight = static_cast<LONG>(style->m_font.lfHeight * 1.2);
    }
    SetWindowPos(nullptr, 0, 0, kPanelWidth, kPanelHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Centred after the resize, since the position depends on the final size.
    CenterWindow();
    return CPanel::OnInitDialog();
}

INT_PTR CManualDlg::DialogProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Paints through a client DC instead of BeginPaint, so the window has to be validated by hand;
    // otherwise Windows would keep sending WM_PAINT. Such a DC is not clipped to the update
    // region, so the whole client area is redrawn.
    if (message == WM_PAINT) {
        ::ValidateRect(GetHwnd(), nullptr);
        Win32xx::CClientDC dc(GetHwnd());
        OnDraw(&dc);
        return TRUE;
    }
    return CPanel::DialogProc(message, wParam, lParam);
}

BOOL CManualDlg::Layout(UINT, int cx, int cy)
{
    RECT button = {};
    ::GetWindowRect(m_closeButton.GetHwnd(), &button);
    const int bw = button.right - button.left;
    const int bh = button.bottom - button.top;
    const int yb = cy - bh - 12;
    m_closeButton.SetWindowPos(nullptr, cx - bw - 50, yb, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);

    LOGFONTW title = m_font;
    title.lfHeight = kTitleFontHeight;
    const int hT = Utils::MeasureFontTextHeight(&title, kTitle, cx - 50);
    m_titleRect = Gdiplus::Rect(50, 0, cx - 100, hT);
    m_statusRect = Gdiplus::Rect(50, yb, cx - 100, 0);
    // Height left between title and button with 12 pixels above and below. With cy 450, a button
    // 30 high and a title 40 high, yb is 408 and hB is 344.
    const int hB = yb - hT - 24;
    const int yD = hT + 12;
    m_bandRect = Gdiplus::Rect(50, yD, cx - 100, hB);
    m_qrPanelRect = Gdiplus::Rect(cx - 50 - hB, yD, hB, hB);
    // The QR panel is a square of side hB at the right; the code panel takes the rest, less a gap
    // of 5. With cx 765 and hB 344 it is 316 wide and ends at 366, and the QR panel starts at 371.
    const int wD = cx - 105 - hB;
    m_codePanelRect = Gdiplus::Rect(50, yD, wD, hB);
    const int l = (hB - 50) / 3;
    m_codeLabelRect = Gdiplus::Rect(75, yD + 25, wD - 50, l);
    m_codeLabelHeight = std::min(l, Utils::FitFontSizeToWidth(m_font, kCodeLabel, wD - 50, 35));
    m_codeRect = Gdiplus::Rect(75, yD + 25 + l, wD - 50, hB - 50 - l);
    // Fitted to the code as it stands at this moment, within the two thirds of the panel's inner
    // height below the label.
    m_codeTextHeight = Utils::FitFontSizeToWidth(m_font, m_codeText.c_str(), wD - 50, hB - 50 - l);
    LOGFONTW qrLabel = m_font;
    qrLabel.lfHeight = kQrLabelFontHeight;
    const int hQ = Utils::MeasureFontTextHeight(&qrLabel, kQrLabel, m_qrPanelRect.Width - 24);
    m_qrLabelRect = Gdiplus::Rect(m_qrPanelRect.X + 12, m_qrPanelRect.Y + 12, m_qrPanelRect.Width - 24, hQ);
    // The 36 is three margins of 12: above the label, below it and under the square. With a panel
    // of 344 and a label of 40 the side is 268, centred across the panel.
    const int s = m_qrPanelRect.Height - 36 - hQ;
    m_qrRect =
        Gdiplus::Rect(m_qrPanelRect.X + 12 + (m_qrPanelRect.Width - 24 - s) / 2, m_qrPanelRect.Y + hQ + 24, s, s);
    return TRUE;
}

BOOL CManualDlg::DrawBackground(Win32xx::CDC* dc, const RECT* client)
{
    Gdiplus::Graphics graphics(dc->GetHDC());
    Gdiplus::SolidBrush back(kBackColor);
    graphics.FillRectangle(&back, static_cast<INT>(client->left), static_cast<INT>(client->top),
                           static_cast<INT>(client->right - client->left),
                           static_cast<INT>(client->bottom - client->top));
    return TRUE;
}

void CManualDlg::OnDraw(Win32xx::CDC* dc)
{
    const RECT client = GetClientRect();
    RECT button = {};
    ::GetWindowRect(m_closeButton.GetHwnd(), &button);
    ::MapWindowPoints(nullptr, GetHwnd(), reinterpret_cast<POINT*>(&button), 2);
    // The button is a child window with its own painting: its area is clipped out so the panel
    // does not cover it, and the saved state lifts that clip afterwards.
    const int saved = ::SaveDC(dc->GetHDC());
    ::ExcludeClipRect(dc->GetHDC(), button.left, button.top, button.right, button.bottom);
    {
        // The inner scope ends the memory DC before RestoreDC, while the button is still clipped
        // out. The Graphics is declared later and so is destroyed first, before the DC it draws
        // on.
        Utils::MemDC memory(client, dc, FALSE);
        Gdiplus::Graphics graphics(memory.GetHDC());
        graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAliasGridFit);
        Gdiplus::SolidBrush back(kBackColor);
        graphics.FillRectangle(&back, 0, 0, client.right, client.bottom);
        Gdiplus::SolidBrush panel(kPanelColor);
        graphics.FillRectangle(&panel, m_codePanelRect);
        graphics.FillRectangle(&panel, m_qrPanelRect);
        const HDC hdc = memory.GetHDC();
        DrawLine(graphics, kTitle, m_font, kTitleFontHeight, m_titleRect, Gdiplus::StringAlignmentNear, hdc);
        DrawLine(graphics, kCodeLabel, m_font, m_codeLabelHeight, m_codeLabelRect, Gdiplus::StringAlignmentCenter, hdc);
        const int qrLabelHeight = std::min(35, Utils::FitFontSizeToWidth(m_font, kQrLabel, m_qrLabelRect.Width, 35));
        DrawLine(graphics, kQrLabel, m_font, qrLabelHeight, m_qrLabelRect, Gdiplus::StringAlignmentCenter, hdc);
        DrawLine(graphics, m_codeText.c_str(), m_font, m_codeTextHeight, m_codeRect, Gdiplus::StringAlignmentCenter,
                 hdc);
        Gdiplus::SolidBrush white(Gdiplus::Color(255, 255, 255, 255));
        graphics.FillRectangle(&white, m_qrRect);
        if (m_qrPicture) {
            // Nearest-neighbour scaling keeps the edges of the QR modules sharp instead of
            // blurring them to grey. The inset of 4 pixels leaves a white border around the
            // picture.
            graphics.SetInterpolationMode(Gdiplus::InterpolationModeNearestNeighbor);
            graphics.DrawImage(m_qrPicture.get(),
                               Gdiplus::Rect(m_qrRect.X + 4, m_qrRect.Y + 4, m_qrRect.Width - 8, m_qrRect.Height - 8));
        }
    }
    ::RestoreDC(dc->GetHDC(), saved);
}
