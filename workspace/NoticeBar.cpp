/*
 * Draws the notice band and keeps its button in step with the current notice. SetNotice stores the
 * notice and updates the button at once if the window exists; otherwise OnInitDialog does so when
 * the window is made. The shared notice-button helpers make the button and relay its click, while
 * the band places it and paints the text beside it.
 */
#include "workspace/NoticeBar.h"

#include "foundation/MemDC.h"
#include "foundation/SystemFonts.h"
#include "shell/BlankDlg.h"
#include "shell/NoticeButton.h"

#include <gdiplus.h>

namespace {

const SIZE kButtonSize = {96, 26};
const int kMargin = 12;
const Gdiplus::Color kBandColour(255, 255, 244, 214);
const Gdiplus::Color kEdgeColour(255, 240, 200, 120);
const Gdiplus::Color kTextColour(255, 128, 64, 0);

} // namespace

CNoticeBar::CNoticeBar() : CPanel(kBlankDlgTemplate)
{
}

CNoticeBar::~CNoticeBar() = default;

BOOL CNoticeBar::OnInitDialog()
{
    const BOOL result = CPanel::OnInitDialog();
    // Picks up a notice set before the window existed, when UpdateActionButton had returned
    // without making a button.
    UpdateActionButton();
    return result;
}

void CNoticeBar::SetNotice(const Notice& notice)
{
    m_notice = notice;
    UpdateActionButton();
    if (IsWindow())
        Invalidate();
}

HWND CNoticeBar::GetActionButton() const
{
    return NoticeButtonHwnd(m_actionButton);
}

RECT CNoticeBar::ButtonRect(int cx, int cy) const
{
    // Centres the button in the height and keeps it one margin from the right edge: a band of 800
    // by 34 gives left 692, top 4, right 788, bottom 30.
    const int top = (cy - kButtonSize.cy) / 2;
    return {cx - kMargin - kButtonSize.cx, top, cx - kMargin, top + kButtonSize.cy};
}

void CNoticeBar::UpdateActionButton()
{
    if (!IsWindow() || !UpdateNoticeButton(m_actionButton, GetHwnd(), m_notice.action, m_notice.command))
        return;
    // A button made after the last resize has had no Layout call of its own, so it is placed here
    // for the present client size.
    const RECT client = GetClientRect();
    Layout(SIZE_RESTORED, client.right, client.bottom);
}

BOOL CNoticeBar::Layout(UINT, int cx, int cy)
{
    if (!m_actionButton || !m_actionButton->IsWindow())
        return FALSE;
    m_actionButton->MoveWindow(ButtonRect(cx, cy), TRUE);
    return TRUE;
}

void CNoticeBar::OnDraw(Win32xx::CDC* dc)
{
    const RECT client = GetClientRect();
    Utils::MemDC memory(client, dc, FALSE);
    Gdiplus::Graphics graphics(memory.GetHDC());
    Gdiplus::SolidBrush band(kBandColour);
    graphics.FillRectangle(&band, 0, 0, client.right, client.bottom);
    Gdiplus::Pen edge(kEdgeColour, 1.0f);
    // The rectangle's bottom is exclusive, so the last visible pixel row is bottom - 1.
    graphics.DrawLine(&edge, 0, client.bottom - 1, client.right, client.bottom - 1);
    if (m_notice.text.empty())
        return;
    graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
    Gdiplus::Font font(memory.GetHDC(), &Utils::SystemFonts::Instance()->Caption());
    Gdiplus::StringFormat format(Gdiplus::StringFormatFlagsNoWrap);
    format.SetLineAlignment(Gdiplus::StringAlignmentCenter);
    format.SetTrimming(Gdiplus::StringTrimmingEllipsisCharacter);
    // The text stops short of the button, and ends in "…" where the window is too narrow for it.
    const int right =
        GetActionButton() != nullptr ? ButtonRect(client.right, client.bottom).left - kMargin : client.right - kMargin;
    Gdiplus::SolidBrush ink(kTextColour);
    // The rectangle takes a width, not a right edge: in a band 800 wide with a button, right is
    // 692 - 12 = 680 and the text gets 680 - 12 = 668.
    graphics.DrawString(m_notice.text.c_str(), -1, &font,
                        Gdiplus::RectF(static_cast<float>(kMargin), 0.0f, static_cast<float>(right - kMargin),
                                       static_cast<float>(client.bottom)),
                        &format, &ink);
}

BOOL CNoticeBar::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (RelayNoticeClick(m_actionButton, GetHwnd(), m_notice.command, wParam, lParam))
        return TRUE;
    return SkinLib::CPanel::OnCommand(wParam, lParam);
}
