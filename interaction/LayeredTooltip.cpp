/*
 * Places and paints a small text box beside an image button. ShowFor stores the button, has
 * ComputeRect choose the side and ClampToFrame pull the box inside the frame, and then shows and
 * repaints it; Draw reads the text from the stored button again. The button is held by a plain
 * pointer, so it must stay alive until the tooltip is hidden or given another target.
 */
#include "interaction/LayeredTooltip.h"

#include "foundation/DrawingHelpers.h"
#include "interaction/ImgButton.h"
#include "interaction/WidgetResources.h"

#include <cmath>

namespace {

const double kPi = 3.14159265358979323846;

// Screen y grows downwards, so positive angles lie below the centre. The result runs from -180 to
// 180.
double Degrees(double dy, double dx)
{
    return std::atan2(dy, dx) * 180.0 / kPi;
}

// The frame's centre and the angles to its right-hand corners, taken once for the process: there is one
// full-screen frame size.
struct FrameAngles {
    double cx;
    double cy;
    double topRight;
    double bottomRight;
};

const FrameAngles& Angles(const RECT& frame)
{
    // The first caller's frame fixes these values; later arguments are ignored. A 1920 by 1080
    // frame at the origin gives about -29.4 and 29.4 degrees.
    static const FrameAngles angles = [&frame]() {
        FrameAngles a;
        a.cx = (frame.left + frame.right) / 2.0;
        a.cy = (frame.top + frame.bottom) / 2.0;
        a.topRight = Degrees(frame.top - a.cy, frame.right - a.cx);
        a.bottomRight = Degrees(frame.bottom - a.cy, frame.right - a.cx);
        return a;
    }();
    return angles;
}

} // namespace

CLayeredTooltip::CLayeredTooltip(CLWidgetContainer* parent) : CLayeredWidget(parent)
{
}

void CLayeredTooltip::ShowFor(CImgButton* button, bool show, int, int)
{
    if (show) {
        if (!button || button->GetTooltipText().empty())
            return;
        // Must be set before ComputeRect, which reads the target without a null check.
        m_target = button;
        const RECT r = ComputeRect();
        SetRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
    } else {
        // The rectangle is kept, so the Invalidate below still covers the old box.
        m_target = nullptr;
    }
    const bool shown = m_target != nullptr;
    // Hiding repaints the area the box covered, so it is repainted before the rectangle goes away.
    Show(shown);
    Invalidate();
}

RECT CLayeredTooltip::ComputeRect() const
{
    const std::wstring text = m_target->GetTooltipText();
    const SIZE size = Utils::MeasureTextSize(text.c_str(), GetTooltipFont());
    const int w = size.cx + m_margin;
    const int h = size.cy + m_margin;
    const RECT frame = m_parent ? m_parent->GetRect() : GetRect();
    const FrameAngles& a = Angles(frame);
    const RECT b = m_target->GetRect();
    // The corner angles cut the frame into four sectors. In a 1920 by 1080 frame, a button centred
    // at (960, 1020) lies at 90 degrees, between 29.4 and 150.6, so its box goes above it.
    const double angle = Degrees((b.top + b.bottom) / 2.0 - a.cy, (b.left + b.right) / 2.0 - a.cx);
    int x = 0;
    int y = 0;
    const int centredX = b.left + (b.right - b.left - w) / 2;
    const int centredY = b.top + (b.bottom - b.top - h) / 2;
    if (angle >= a.bottomRight && angle < a.topRight + 180) {
        x = centredX; // lower sector: above the button
        y = b.top - m_margin - h;
    } else if (angle >= a.topRight && angle < a.bottomRight) {
        x = b.left - m_margin - w; // right sector: to the left
        y = centredY;
    } else if (angle >= a.bottomRight - 180 && angle < a.topRight) {
        x = centredX; // upper sector: below
        y = b.bottom + m_margin;
    } else {
        x = b.right + m_margin; // left sector: to the right
        y = centredY;
    }
    RECT rect = {x, y, x + w, y + h};
    ClampToFrame(rect);
    return rect;
}

void CLayeredTooltip::ClampToFrame(RECT& rect) const
{
    const RECT frame = m_parent ? m_parent->GetRect() : GetRect();
    const int w = rect.right - rect.left;
    const int h = rect.bottom - rect.top;
    if (rect.left < frame.left + m_margin)
        rect.left = frame.left + m_margin;
    // Checked after the left edge, so a box too wide for the frame keeps its right margin. In a
    // frame ending at 1920, a box of 100 starting at 1900 moves to 1815.
    if (rect.left + w > frame.right - m_margin)
        rect.left = frame.right - w - m_margin;
    if (rect.top < frame.top + m_margin)
        rect.top = frame.top + m_margin;
    if (rect.top + h > frame.bottom - m_margin)
        rect.top = frame.bottom - h - m_margin;
    rect.right = rect.left + w;
    rect.bottom = rect.top + h;
}

void CLayeredTooltip::Draw(HDC target)
{
    if (!m_target)
        return;
    auto graphics = WidgetGraphics(target);
    Gdiplus::SolidBrush fill(Gdiplus::Color(0xFE, 0xF4, 0xF4, 0xF4));
    graphics->FillRectangle(&fill, m_x, m_y, m_w, m_h);
    graphics->SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    Gdiplus::Pen border(Gdiplus::Color(0xFE, 0x32, 0x32, 0x32), 1.0f);
    // GDI+ draws the outline through x + width and y + height, so one less keeps it inside the
    // box.
    graphics->DrawRectangle(&border, m_x, m_y, m_w - 1, m_h - 1);
    Gdiplus::SolidBrush text(Gdiplus::Color(0xFE, 0, 0, 0));
    graphics->SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAliasGridFit);
    // The box keeps the size measured in ShowFor, even if the button's text has changed since.
    const std::wstring caption = m_target->GetTooltipText();
    graphics->DrawString(caption.c_str(), -1, GetTooltipFont(),
                         Gdiplus::RectF(static_cast<float>(m_x), static_cast<float>(m_y), static_cast<float>(m_w),
                                        static_cast<float>(m_h)),
                         GetWidgetStringFormat(), &text);
}
