// How a course tab looks: the parent's background, a shadow along its top and right edges from the
// skin's shadow picture, a white face with a grey frame, a red cross in the top-right corner, the
// lesson's picture, the period in brackets at the right and the title, cut with an ellipsis.
//
// A tab is drawn afresh whenever it is made, moved or resized (a tab added or closed resizes the others).
// Only the texts go through GDI+: the shapes are GDI fills and strokes, and the shadow and the picture
// premultiplied layers that GDI blends, each of which under Wine costs a fraction of the GDI+ call it
// stands for.

#include "workspace/OpenCourseTab.h"

#include "foundation/DrawingHelpers.h"
#include "foundation/MemDC.h"
#include "foundation/PictureLayer.h"
#include "foundation/SystemFonts.h"
#include "framework/GdiObject.h"
#include "skin/SkinConfig.h"
#include "workspace/TabPanel.h"
#include "workspace/TabShadow.h"

#include <gdiplus.h>

namespace {

const COLORREF kFaceColor = RGB(0xFF, 0xFF, 0xFF);
const COLORREF kFrameColor = RGB(0xD2, 0xD2, 0xD2);
const COLORREF kCrossColor = RGB(0xFF, 0x00, 0x00);
const Gdiplus::Color kTextColor(0xFE, 0x00, 0x00, 0x00);

// A one-pixel stroke from `from` to `to`, both ends drawn (GDI leaves out a line's last pixel).
void Stroke(HDC dc, POINT from, POINT to)
{
    const int stepX = to.x > from.x ? 1 : (to.x < from.x ? -1 : 0);
    const int stepY = to.y > from.y ? 1 : (to.y < from.y ? -1 : 0);
    ::MoveToEx(dc, from.x, from.y, nullptr);
    ::LineTo(dc, to.x + stepX, to.y + stepY);
}

} // namespace

void COpenCourseTab::OnDraw(Win32xx::CDC* dc)
{
    Paint(dc);
}

void COpenCourseTab::Paint(Win32xx::CDC* dc)
{
    // Its place and the strip's picture decide what shows through the tab's transparent shadow.
    const int background = m_strip.GetBackgroundVersion();
    SkinLib::CSkinConfig* skin = SkinLib::CSkinConfig::GetInstance();
    if (!m_look || m_lookMoved || m_lookBackground != background || m_shadowSource != skin->GetShadowImage()) {
        const RECT client = GetClientRect();
        const RECT margins = skin->GetShadowMargins();
        const int width = client.right - margins.right;
        m_closeMark = {width - 7, margins.top + 3, width - 3, margins.top + 7};
        // A tab moved, or made narrower (a tab added beside it), keeps its buffer: every pixel of the
        // client's part of it is drawn over, and making a buffer and first drawing into it cost about as
        // much as the tab's texts.
        if (!m_look || m_look->GetArea().right < client.right || m_look->GetArea().bottom < client.bottom) {
            m_look = std::make_unique<Utils::MemDC>();
            m_look->Attach(client, nullptr, FALSE);
        }
        DrawLook(*m_look, client);
        m_lookSize = {client.right, client.bottom};
        m_lookMoved = false;
        m_lookBackground = background;
    }
    dc->BitBlt(0, 0, m_lookSize.cx, m_lookSize.cy, m_look->GetHDC(), 0, 0, SRCCOPY);
}

void COpenCourseTab::DrawLook(Utils::MemDC& buffer, const RECT& client)
{
    m_strip.CopyBackgroundUnder(GetHwnd(), buffer.GetHDC());

    SkinLib::CSkinConfig* skin = SkinLib::CSkinConfig::GetInstance();
    const RECT margins = skin->GetShadowMargins();
    const int width = client.right - margins.right;
    const int height = client.bottom - margins.top;
    const int top = margins.top;

    m_shadowSource = skin->GetShadowImage();
    if (!m_shadowSource)
        return;
    if (const CTabShadow* shadow = m_strip.GetTabShadow(client.right, client.bottom))
        shadow->Draw(buffer.GetHDC(), client.right);

    DrawFrameAndCross(buffer, width, top, height);
    const HDC dc = buffer.GetHDC();
    int textX = 3;
    int textWidth = m_closeMark.left;
    if (m_icon) {
        const int iconWidth = DrawIcon(dc, top, height);
        textX = iconWidth + 9;
        textWidth = m_closeMark.left - iconWidth - 6;
    }
    DrawTexts(dc, client, top, height, textX, textWidth);
}

void COpenCourseTab::DrawFrameAndCross(Utils::MemDC& buffer, int width, int top, int height)
{
    const HDC dc = buffer.GetHDC();
    buffer.FillSolidRect(RECT{0, top, width, top + height}, kFaceColor);
    // The frame's one-pixel outline runs from (0, top - 1) to (width, top - 1 + height), both ends drawn.
    const RECT frame = {0, top - 1, width + 1, top + height};
    Win32xx::CBrush frameBrush(kFrameColor);
    ::FrameRect(dc, &frame, frameBrush.GetHandle());
    Win32xx::CPen cross(PS_SOLID, 1, kCrossColor);
    const HGDIOBJ oldPen = ::SelectObject(dc, cross.GetHandle());
    const RECT& mark = m_closeMark;
    Stroke(dc, {mark.left, mark.top}, {mark.right, mark.bottom});
    Stroke(dc, {mark.right, mark.top}, {mark.left, mark.bottom});
    ::SelectObject(dc, oldPen);
}

int COpenCourseTab::DrawIcon(HDC dc, int top, int height)
{
    if (!m_iconLayer || m_iconLayerSource != m_icon) {
        m_iconLayer = Utils::MakePictureLayer(*m_icon);
        m_iconLayerSource = m_icon;
    }
    const int iconWidth = static_cast<int>(m_icon->GetWidth());
    const int iconHeight = static_cast<int>(m_icon->GetHeight());
    // Clipped to the text's box, as the texts are.
    const int iconTop = top - 1 + (height - (top - 1) - iconHeight) / 2;
    if (m_iconLayer) {
        const int saved = ::SaveDC(dc);
        ::IntersectClipRect(dc, 3, top - 1, m_closeMark.left, top - 1 + height - (top - 1));
        Utils::BlendLayer(dc, 6, iconTop, *m_iconLayer);
        ::RestoreDC(dc, saved);
    }
    return iconWidth;
}

void COpenCourseTab::DrawTexts(HDC dc, const RECT& client, int top, int height, int textX, int textWidth)
{
    Gdiplus::Graphics graphics(dc);
    graphics.SetClip(Gdiplus::Rect(3, top - 1, m_closeMark.left - 3, height - (top - 1)));
    LOGFONTW logFont = Utils::SystemFonts::Instance()->Status();
    logFont.lfHeight += 2;
    Gdiplus::Font font(dc, &logFont);
    Gdiplus::SolidBrush text(kTextColor);
    graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAliasGridFit);
    Gdiplus::StringFormat format;
    format.SetFormatFlags(Gdiplus::StringFormatFlagsNoWrap);
    format.SetLineAlignment(Gdiplus::StringAlignmentCenter);
    const float textTop = static_cast<float>(top + 2);
    const float textHeight = static_cast<float>(height - 3);

    if (!m_periodName.empty()) {
        const std::wstring period = L"【" + m_periodName + L"】";
        // The period's own width does not change with the tab's: measured once per period.
        if (m_periodWidth < 0)
            m_periodWidth = Utils::MeasureTextWidth(&graphics, &font, period.c_str(), height);
        int periodWidth = m_periodWidth;
        const int periodRight = textX + textWidth;
        if (periodRight > client.right - 3)
            periodWidth -= periodRight - (client.right - 3);
        Gdiplus::StringFormat right(&format);
        right.SetAlignment(Gdiplus::StringAlignmentFar);
        graphics.DrawString(period.c_str(), -1, &font,
                            Gdiplus::RectF(static_cast<float>(periodRight - periodWidth), textTop,
                                           static_cast<float>(periodWidth), textHeight),
                            &right, &text);
        textWidth -= periodWidth - 3;
    }
    format.SetAlignment(Gdiplus::StringAlignmentNear);
    format.SetTrimming(Gdiplus::StringTrimmingEllipsisCharacter);
    graphics.DrawString(m_title.c_str(), -1, &font,
                        Gdiplus::RectF(static_cast<float>(textX), textTop, static_cast<float>(textWidth), textHeight),
                        &format, &text);
}
