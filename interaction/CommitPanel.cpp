/*
 * Keeps a minute and second clock on a timer of the host window and paints it beside the answered
 * count. The direction follows from the time that m_minutes and m_seconds hold when Start is
 * called. Start stores the timer's id in one of two fields, OnTimer uses that field to choose how
 * to move the time, and Draw and GetTimeText read the same members back.
 */
#include "interaction/CommitPanel.h"

#include "foundation/SystemFonts.h"
#include "foundation/SystemInfo.h"
#include "foundation/WidgetIdCounter.h"
#include "interaction/InteractSkinImages.h"
#include "interaction/InteractionMessages.h"
#include "interaction/WidgetHost.h"
#include "interaction/WidgetResources.h"

#include <cstdio>

namespace {

// The clock's background picture.
const int kClockImage = 39;

LOGFONTW ClockFont()
{
    const Utils::SystemFonts* fonts = Utils::SystemFonts::Instance();
    if (Utils::IsWindows8x())
        return fonts->Message();
    OSVERSIONINFOW version = {};
    // GetVersionExW fails unless the size is filled in beforehand.
    version.dwOSVersionInfoSize = sizeof(version);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    ::GetVersionExW(&version);
#pragma GCC diagnostic pop
    LOGFONTW font = version.dwMajorVersion < 6 ? fonts->Caption() : fonts->Message();
    // A negative lfHeight is a character height, so taking 2 away enlarges the text: -12 becomes
    // -14.
    font.lfHeight -= 2;
    return font;
}

} // namespace

CCommitPanel::CCommitPanel(CLWidgetContainer* parent) : CImgButton(parent), m_font(ClockFont())
{
    SetImage(false, InteractSkinImages::GetInstance()->Get(kClockImage), 1);
}

void CCommitPanel::Start()
{
    // Both ids are cleared first so that just one is non-zero afterwards; OnTimer and Stop tell
    // the direction by that.
    m_countUpTimerId = 0;
    m_countdownTimerId = 0;
    m_answered = 0;
    WidgetHost* host = GetWidgetHost();
    const int timerId = Utils::WidgetIdCounter::Next();
    // A set time such as 1:30 counts down, while 0:00 counts up.
    if (m_minutes > 0 || m_seconds > 0)
        m_countdownTimerId = timerId;
    else
        m_countUpTimerId = timerId;
    if (host)
        ::SetTimer(host->GetHwnd(), timerId, kTickMs, nullptr);
}

void CCommitPanel::Stop()
{
    WidgetHost* host = GetWidgetHost();
    if (!host)
        return;
    ::KillTimer(host->GetHwnd(), m_countUpTimerId ? m_countUpTimerId : m_countdownTimerId);
}

std::string CCommitPanel::GetTimeText() const
{
    char text[32];
    std::snprintf(text, sizeof(text), "%d:%d", m_minutes, m_seconds);
    return text;
}

void CCommitPanel::PostToHost(UINT message) const
{
    // Posted rather than sent, so the host handles it after the tick has finished; the answered
    // count travels in wParam and the total in lParam.
    if (WidgetHost* host = GetWidgetHost())
        ::PostMessage(host->GetHwnd(), message, static_cast<WPARAM>(m_answered), static_cast<LPARAM>(m_total));
}

bool CCommitPanel::OnTimer(UINT_PTR id)
{
    // Ticks that arrive while the panel is hidden don't move the time.
    if (!m_visible)
        return false;
    if (m_countdownTimerId && id == static_cast<UINT_PTR>(m_countdownTimerId)) {
        // From 0:11 a tick gives 0:10 and posts the warning; a countdown that starts at 0:10 or
        // less goes straight past it. The tick from 0:01 to 0:00 posts nothing, and the following
        // one reports the end.
        if (m_seconds > 0) {
            --m_seconds;
            if (m_minutes == 0 && m_seconds == 10)
                PostToHost(UWM_ANSWER_TIME_WARNING);
        } else if (m_minutes == 0) {
            // Left running, the timer would find 0:00 again on the next tick and post the time-up
            // message once more.
            if (WidgetHost* host = GetWidgetHost())
                ::KillTimer(host->GetHwnd(), m_countdownTimerId);
            PostToHost(UWM_ANSWER_TIME_UP);
        } else {
            // Borrows a minute: 2:00 becomes 1:59.
            m_seconds = 59;
            --m_minutes;
        }
        Invalidate();
        return true;
    }
    if (m_countUpTimerId && id == static_cast<UINT_PTR>(m_countUpTimerId)) {
        if (m_seconds == 59) {
            m_seconds = 0;
            ++m_minutes;
        } else {
            ++m_seconds;
        }
        Invalidate();
        return true;
    }
    return CImgButton::OnTimer(id);
}

void CCommitPanel::Draw(HDC target)
{
    if (!m_visible)
        return;
    auto graphics = WidgetGraphics(target);
    if (m_image)
        graphics->DrawImage(m_image.get(), Gdiplus::Rect(m_x, m_y, m_w, m_h), 0, 0,
                            static_cast<int>(m_image->GetWidth()), static_cast<int>(m_image->GetHeight()),
                            Gdiplus::UnitPixel);
    Gdiplus::Font font(target, &m_font);
    // Without wrapping, text too wide for its column (90 pixels for the count, 60 for the time)
    // ends in an ellipsis.
    Gdiplus::StringFormat format(Gdiplus::StringFormatFlagsNoWrap, 0);
    format.SetAlignment(Gdiplus::StringAlignmentNear);
    format.SetLineAlignment(Gdiplus::StringAlignmentCenter);
    format.SetTrimming(Gdiplus::StringTrimmingEllipsisCharacter);
    graphics->SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAliasGridFit);
    wchar_t count[64];
    std::swprintf(count, 64, L"%d/%d位同学", m_answered, m_total);
    wchar_t time[32];
    std::swprintf(time, 32, L"%02d:%02d", m_minutes, m_seconds);
    // The text is centred vertically in a box 5 pixels shorter than the panel, which lifts it 2.5
    // pixels above the middle.
    const float height = static_cast<float>(m_h - 5);
    graphics->DrawString(count, -1, &font,
                         Gdiplus::RectF(static_cast<float>(m_x + kCountLeft), static_cast<float>(m_y),
                                        static_cast<float>(kCountRight - kCountLeft), height),
                         &format, GetWidgetBrush());
    graphics->DrawString(time, -1, &font,
                         Gdiplus::RectF(static_cast<float>(m_x + kTimeLeft), static_cast<float>(m_y),
                                        static_cast<float>(kTimeRight - kTimeLeft), height),
                         &format, GetWidgetBrush());
}
