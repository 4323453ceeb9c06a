/*
 * Turns mouse messages into button state, picks a picture of the strip from that state, and
 * reports finished clicks to the host window. OnLButtonDown sets m_pressed and OnLButtonUp acts
 * only if it is still set; OnMouseLeave clears it when the pointer moves off in between. Radio
 * buttons share a CRadioGroup stored in their parent, so checking one unchecks the rest of its
 * group. Hovering starts a delay timer, whose tick in OnTimer shows the frame's tooltip and starts
 * a second timer that hides it again.
 */
#include "interaction/ImgButton.h"

#include "foundation/CursorPoint.h"
#include "foundation/DrawingHelpers.h"
#include "foundation/StringUtils.h"
#include "foundation/SystemFonts.h"
#include "foundation/WidgetIdCounter.h"
#include "interaction/InteractSkinImages.h"
#include "interaction/LayeredTooltip.h"
#include "interaction/PopupFrame.h"
#include "interaction/WidgetHost.h"
#include "interaction/WidgetResources.h"

#include <algorithm>

namespace {

// The caption's font is fitted to the picture's width but never grows past this height.
const int kLargestCaptionHeight = 30;

// Null when the widget's root is not a PopupFrame, so callers must test the result before using
// it.
CLayeredTooltip* FrameTooltip(const CLayeredWidget* widget)
{
    auto* frame = dynamic_cast<PopupFrame*>(widget->GetRoot());
    return frame ? frame->GetTooltip() : nullptr;
}

} // namespace

void CRadioGroup::Add(int group, CImgButton* button)
{
    m_groups[group].push_back(button);
}

void CRadioGroup::Select(int group, CImgButton* button)
{
    const auto found = m_groups.find(group);
    if (found == m_groups.end())
        return;
    for (CImgButton* member : found->second) {
        const int checked = member == button ? 1 : 0;
        if (member->m_checked == checked)
            continue;
        member->m_checked = checked;
        member->Invalidate();
    }
}

CImgButton::CImgButton(CLWidgetContainer* parent)
    : CLayeredWidget(parent), m_delayTimerId(Utils::WidgetIdCounter::Next()),
      m_hideTimerId(Utils::WidgetIdCounter::Next())
{
}

CImgButton::~CImgButton()
{
    if (m_timerWnd) {
        ::KillTimer(m_timerWnd, m_delayTimerId);
        ::KillTimer(m_timerWnd, m_hideTimerId);
    }
}

void CImgButton::SetKind(int kind, int group)
{
    m_kind = kind;
    m_group = group;
    if (kind == kRadio && m_parent)
        ParentGroups().Add(group, this);
}

void CImgButton::SetImage(bool keepSize, const std::shared_ptr<Gdiplus::Bitmap>& image, int frames)
{
    if (!image)
        return;
    m_keepSize = keepSize ? 1 : 0;
    m_image = image;
    m_frames = std::max(1, frames);
    // The frames lie side by side, so a strip 320 pixels wide with 8 frames gives a button 40 wide
    // and as high as the strip.
    if (!keepSize)
        SetRect(m_x, m_y, static_cast<int>(image->GetWidth()) / m_frames, static_cast<int>(image->GetHeight()));
}

void CImgButton::SetChecked(bool checked)
{
    const int value = checked ? 1 : 0;
    if (m_checked == value)
        return;
    m_checked = value;
    Invalidate();
}

void CImgButton::SelectInGroup()
{
    if (m_parent)
        ParentGroups().Select(m_group, this);
}

// An empty tooltip falls back to the caption. A toggle may hold two texts split by a bar:
// "Show|Hide" gives "Show" while unchecked and "Hide" while checked.
std::wstring CImgButton::GetTooltipText() const
{
    if (m_tooltip.empty())
        return m_caption;
    if (m_kind == kToggle) {
        std::vector<std::wstring> pieces;
        Utils::SplitWString(pieces, m_tooltip, L'|');
        if (pieces.size() > 1)
            return m_checked ? pieces[1] : pieces[0];
    }
    return m_tooltip;
}

void CImgButton::HideTooltip()
{
    // The tooltip widget belongs to the frame and serves its other buttons too, so a button that
    // did not show it leaves it alone.
    if (!m_tooltipShown)
        return;
    if (CLayeredTooltip* tooltip = FrameTooltip(this))
        tooltip->ShowFor(this, false, 0, 0);
    m_tooltipShown = 0;
}

void CImgButton::StartTooltipTimer()
{
    WidgetHost* host = GetWidgetHost();
    if (!host)
        return;
    // m_timerWnd still names the window of the earlier timer, which may not be the current host,
    // so the kill must come before it is overwritten.
    if (m_delayRunning && m_timerWnd)
        ::KillTimer(m_timerWnd, m_delayTimerId);
    m_timerWnd = host->GetHwnd();
    ::SetTimer(m_timerWnd, m_delayTimerId, kTooltipDelayMs, nullptr);
    m_delayRunning = 1;
}

// Pressed outranks disabled, and disabled outranks hover. A checked 8-picture toggle under the
// mouse gives 4 + 1 = 5; a checked radio always looks pressed, which is 6 with 8 pictures and 2
// with 4. Strips of up to three pictures stay on picture 0, since the checked offset needs exactly
// 8.
int CImgButton::GetStateIndex() const
{
    const int base = (m_kind == kRadio || m_kind == kToggle) && m_frames == 8 && m_checked ? 4 : 0;
    if (m_frames <= 3)
        return base;
    if (m_pressed || (m_kind == kRadio && m_checked))
        return base + 2;
    if (!m_enabled)
        return base + 3;
    if (m_hover)
        return base + 1;
    return base;
}

void CImgButton::DrawPicture(HDC target, int index) const
{
    const int pw = static_cast<int>(m_image->GetWidth()) / m_frames;
    const int ph = static_cast<int>(m_image->GetHeight());
    const int w = m_keepSize ? m_w : pw;
    const int h = m_keepSize ? m_h : ph;
    auto graphics = WidgetGraphics(target);
    // The source rectangle starts at index * pw: with pictures 40 wide, index 5 begins at x = 200.
    // With keep size set, the picture is stretched to the button's rectangle.
    graphics->DrawImage(m_image.get(), Gdiplus::Rect(m_x, m_y, w, h), index * pw, 0, pw, ph, Gdiplus::UnitPixel);
    if (m_caption.empty())
        return;
    LOGFONTW font = Utils::SystemFonts::Instance()->Message();
    font.lfHeight = Utils::FitFontSizeToWidth(font, m_caption.c_str(), w - 4, kLargestCaptionHeight);
    Gdiplus::Font captionFont(target, &font);
    const int lineHeight = std::min(MeasureSampleTextHeight(&captionFont), ph);
    const Gdiplus::RectF box(static_cast<float>(m_x), static_cast<float>(m_y + (h - lineHeight) / 2),
                             static_cast<float>(w), static_cast<float>(lineHeight));
    graphics->SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAliasGridFit);
    graphics->DrawString(m_caption.c_str(), -1, &captionFont, box, GetWidgetStringFormat(), GetWidgetBrush());
}

void CImgButton::Draw(HDC target)
{
    if (!m_visible || !m_image)
        return;
    DrawPicture(target, GetStateIndex());
}

bool CImgButton::OnLButtonDown(UINT, int x, int y)
{
    if (!m_visible)
        return false;
    // Runs before the hit test, so a press anywhere that reaches this visible button takes its
    // tooltip down.
    HideTooltip();
    if (!m_enabled || !HitTest(x, y))
        return false;
    // A checked push button swallows the press without setting m_pressed, so the release that
    // follows posts no command.
    if (m_kind == kPush && m_checked)
        return true;
    const int wasPressed = m_pressed;
    m_pressed = 1;
    if (m_frames > 1 && !wasPressed)
        Invalidate();
    return true;
}

bool CImgButton::OnLButtonUp(UINT, int x, int y)
{
    if (!m_visible || !m_enabled || !HitTest(x, y))
        return false;
    // The press began elsewhere or was cancelled by leaving the button; the release is taken but
    // does nothing.
    if (!m_pressed)
        return true;
    m_pressed = 0;
    if (m_frames > 1)
        Invalidate();
    switch (m_kind) {
    case kPush:
        break;
    case kRadio:
        // Clicking the radio that is already checked changes nothing and posts no command.
        if (m_checked)
            return true;
        // Set before SelectInGroup, which therefore finds this button up to date and touches only
        // the others.
        m_checked = 1;
        SelectInGroup();
        break;
    case kToggle:
        m_checked = !m_checked;
        break;
    default:
        return true;
    }
    // Posted rather than sent, so the command is handled after this mouse handler has returned.
    if (WidgetHost* host = GetWidgetHost())
        ::PostMessage(host->GetHwnd(), WM_COMMAND, static_cast<WPARAM>(m_id), reinterpret_cast<LPARAM>(this));
    return true;
}

bool CImgButton::OnLButtonDblClk(UINT, int x, int y)
{
    return m_visible && HitTest(x, y);
}

bool CImgButton::OnMouseMove(UINT, int x, int y)
{
    if (!m_visible)
        return false;
    if (HitTest(x, y)) {
        if (m_hover)
            return true;
        m_hover = 1;
        if (m_tooltipEnabled)
            StartTooltipTimer();
        Invalidate();
        return true;
    }
    // The first move outside still counts as handled because it ends the hover; later moves
    // outside return false.
    if (!m_hover)
        return false;
    OnMouseLeave();
    return true;
}

bool CImgButton::OnMouseHover(UINT, int, int)
{
    return false;
}

bool CImgButton::OnSetCursor(int x, int y)
{
    if (HitTest(x, y)) {
        ::SetCursor(::LoadCursorW(nullptr, MAKEINTRESOURCEW(32512))); // IDC_ARROW
        return true;
    }
    return CLayeredWidget::OnSetCursor(x, y);
}

// Clearing m_pressed as well means that dragging off the button cancels the click, even if the
// pointer comes back before the release.
void CImgButton::OnMouseLeave()
{
    if (!m_visible || (!m_hover && !m_pressed))
        return;
    if (m_delayRunning && m_timerWnd) {
        ::KillTimer(m_timerWnd, m_delayTimerId);
        m_delayRunning = 0;
    }
    HideTooltip();
    m_hover = 0;
    m_pressed = 0;
    Invalidate();
}

bool CImgButton::OnTimer(UINT_PTR id)
{
    if (!m_visible)
        return false;
    if (m_delayRunning) {
        if (m_timerWnd)
            ::KillTimer(m_timerWnd, m_delayTimerId);
        m_delayRunning = 0;
    }
    if (id == static_cast<UINT_PTR>(m_delayTimerId)) {
        CLayeredTooltip* tooltip = FrameTooltip(this);
        // The mouse may have left, or the root may have no tooltip, by the time the delay ends;
        // then nothing is shown and no hide timer starts.
        if (m_tooltipEnabled && m_hover && tooltip) {
            POINT cursor = Utils::GetCursorPoint();
            if (WidgetHost* host = GetWidgetHost()) {
                ::ScreenToClient(host->GetHwnd(), &cursor);
                tooltip->ShowFor(this, true, cursor.x, cursor.y);
                m_tooltipShown = 1;
                // Kept so that the destructor can kill the hide timer on the right window.
                m_timerWnd = host->GetHwnd();
                ::SetTimer(m_timerWnd, m_hideTimerId, kTooltipShowMs, nullptr);
            }
        }
        return true;
    }
    if (id == static_cast<UINT_PTR>(m_hideTimerId)) {
        // A window timer repeats until it is killed, so the first tick ends it.
        if (WidgetHost* host = GetWidgetHost())
            ::KillTimer(host->GetHwnd(), m_hideTimerId);
        HideTooltip();
        return true;
    }
    return CLayeredWidget::OnTimer(id);
}

// Needs a parent: m_parent is dereferenced unchecked, so callers test it first.
CRadioGroup& CImgButton::ParentGroups() const
{
    if (!m_parent->m_radioGroup)
        m_parent->m_radioGroup = std::make_shared<CRadioGroup>();
    return *m_parent->m_radioGroup;
}

CPin::CPin(CLWidgetContainer* parent) : CImgButton(parent)
{
    std::shared_ptr<Gdiplus::Bitmap> pin = InteractSkinImages::GetInstance()->Get(51);
    // Keep size is on, so the pin takes no rectangle from its picture; the natural size is
    // recorded separately and stays 0 by 0 when the picture did not load.
    SetImage(true, pin, 1);
    if (pin) {
        m_naturalWidth = static_cast<int>(pin->GetWidth());
        m_naturalHeight = static_cast<int>(pin->GetHeight());
    }
}
