/*
 * Shows a line of text across the host window's client area, driven by two window timers. Show
 * starts both timers; OnTimer then counts m_countdown down, toggles m_textOn for the blinking and
 * at the end kills the timers and hides the widget. Draw reads that shared state and changes none
 * of it. Text, colour, tick and display time are read straight from the public fields, so they
 * must be set before Show.
 */
#include "interaction/LayeredMsg.h"

#include "foundation/SystemFonts.h"
#include "foundation/WidgetIdCounter.h"
#include "interaction/WidgetHost.h"
#include "interaction/WidgetResources.h"

#include <algorithm>

CLayeredMsg::CLayeredMsg(CLWidgetContainer* parent)
    : CLayeredWidget(parent), m_tickTimerId(Utils::WidgetIdCounter::Next()),
      m_hideTimerId(Utils::WidgetIdCounter::Next()), m_font(Utils::SystemFonts::Instance()->Caption())
{
}

CLayeredMsg::~CLayeredMsg()
{
    KillTimers();
}

void CLayeredMsg::KillTimers()
{
    WidgetHost* host = GetWidgetHost();
    // A destroyed window has taken its timers with it, so there is nothing left to kill; the
    // destructor can arrive here in that state.
    if (!host || !::IsWindow(host->GetHwnd()))
        return;
    ::KillTimer(host->GetHwnd(), m_tickTimerId);
    ::KillTimer(host->GetHwnd(), m_hideTimerId);
}

void CLayeredMsg::SetFont(const LOGFONTW& font)
{
    m_font = font;
}

void CLayeredMsg::SetFontScale(double scale)
{
    m_fontScale = scale;
}

void CLayeredMsg::Show(int countdown)
{
    m_countdown = countdown;
    if (WidgetHost* host = GetWidgetHost()) {
        ::SetTimer(host->GetHwnd(), m_tickTimerId, m_tick, nullptr);
        ::SetTimer(host->GetHwnd(), m_hideTimerId, static_cast<UINT>((m_displaySeconds + countdown) * 1000), nullptr);
    }
    CLayeredWidget::Show(true);
    m_textOn = 1;
    Invalidate();
}

std::wstring CLayeredMsg::GetShownText() const
{
    return m_countdown >= 1 ? std::to_wstring(m_countdown) : m_text;
}

bool CLayeredMsg::OnTimer(UINT_PTR id)
{
    if (id == static_cast<UINT_PTR>(m_tickTimerId)) {
        // With a countdown of 3, the ticks give 2, 1, 0 and -1. The message replaces the number at
        // 0 and blinks off for the first time at -1, where the counter stops.
        if (m_countdown >= 0)
            --m_countdown;
        if (m_countdown < 0)
            m_textOn = !m_textOn;
        Invalidate();
        return true;
    }
    if (id == static_cast<UINT_PTR>(m_hideTimerId)) {
        KillTimers();
        CLayeredWidget::Show(false);
        Invalidate();
        m_textOn = 1;
        // Other widgets may wait for the same moment.
        return false;
    }
    return CLayeredWidget::OnTimer(id);
}

void CLayeredMsg::Draw(HDC target)
{
    if (!m_textOn)
        return;
    WidgetHost* host = GetWidgetHost();
    if (!host)
        return;
    RECT client = {};
    ::GetClientRect(host->GetHwnd(), &client);
    LOGFONTW font = m_font;
    // The scaled height goes into a copy, so repeated draws do not compound it: -12 at the default
    // scale of 10.0 gives -120 each time.
    font.lfHeight = static_cast<LONG>(font.lfHeight * m_fontScale);
    Gdiplus::Font gdiFont(target, &font);
    Gdiplus::SolidBrush brush(Gdiplus::Color(m_colours[std::max(0, std::min(m_colourIndex, 2))]));
    auto graphics = WidgetGraphics(target);
    graphics->SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAliasGridFit);
    const std::wstring text = GetShownText();
    graphics->DrawString(text.c_str(), -1, &gdiFont,
                         Gdiplus::RectF(static_cast<float>(client.left), static_cast<float>(client.top),
                                        static_cast<float>(client.right - client.left),
                                        static_cast<float>(client.bottom - client.top)),
                         GetWidgetStringFormat(), &brush);
}
