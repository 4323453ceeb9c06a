// How a course tab looks: the parent's background, a shadow along its top and right edges from the
// skin's shadow picture, a white face with a grey frame, a red cross in the top-right corner, the
// lesson's picture, the period in brackets at the right and the title, cut with an ellipsis.

#include "workspace/OpenCourseTab.h"

#include "foundation/DrawingHelpers.h"
#include "foundation/MemDC.h"
#include "foundation/NineGrid.h"
#include "foundation/SystemFonts.h"
#include "skin/SkinConfig.h"
#include "workspace/TabPanel.h"

#include <gdiplus.h>

namespace {

const Gdiplus::Color kFaceColor(0xFE, 0xFF, 0xFF, 0xFF);
const Gdiplus::Color kFrameColor(0xFE, 0xD2, 0xD2, 0xD2);
const Gdiplus::Color kCrossColor(0xFE, 0xFF, 0x00, 0x00);
const Gdiplus::Color kTextColor(0xFE, 0x00, 0x00, 0x00);

void DrawShadow(Gdiplus::Graphics& graphics, Gdiplus::Bitmap& shadow, int width, int height)
{
    const int sliceWidth = static_cast<int>(shadow.GetWidth()) / 3;
    const int sliceHeight = static_cast<int>(shadow.GetHeight()) / 3;
    if (sliceWidth <= 0 || sliceHeight <= 0)
        return;
    const int cornerX = width - sliceWidth;
    graphics.DrawImage(&shadow, Gdiplus::Rect(cornerX, 0, sliceWidth, sliceHeight), 2 * sliceWidth, 0, sliceWidth,
                       sliceHeight, Gdiplus::UnitPixel);
    Utils::TileImageEdge(graphics, &shadow, 0, 0, cornerX, true, sliceWidth, 0, sliceWidth, sliceHeight);
    Utils::TileImageEdge(graphics, &shadow, cornerX, sliceHeight, height - sliceHeight, false, 2 * sliceWidth,
                         sliceHeight, sliceWidth, sliceHeight);
}

// The shadow's slices laid out for a tab of the size on transparent pixels, copied as they are: each slice
// drawn into the tab's buffer is a GDI+ call, and their fixed cost was most of a tab's paint. Drawing the
// composed picture blends every pixel once with the same value, as the slices did.
std::unique_ptr<Gdiplus::Bitmap> ComposeShadow(Gdiplus::Bitmap& shadow, int width, int height)
{
    auto composed = std::make_unique<Gdiplus::Bitmap>(width, height, PixelFormat32bppARGB);
    Gdiplus::Graphics graphics(composed.get());
    graphics.SetCompositingMode(Gdiplus::CompositingModeSourceCopy);
    DrawShadow(graphics, shadow, width, height);
    return composed;
}

} // namespace

void COpenCourseTab::OnDraw(Win32xx::CDC* dc)
{
    Paint(dc);
}

void COpenCourseTab::Paint(Win32xx::CDC* dc)
{
    const RECT client = GetClientRect();
    SkinLib::CSkinConfig* skin = SkinLib::CSkinConfig::GetInstance();
    const RECT margins = skin->GetShadowMargins();
    const int width = client.right - margins.right;
    const int top = margins.top;
    m_closeMark = {width - 7, top + 3, width - 3, top + 7};
    // Its place and the strip's picture decide what shows through the tab's transparent shadow.
    const int background = m_strip.GetBackgroundVersion();
    RECT place = {};
    ::GetWindowRect(GetHwnd(), &place);
    ::MapWindowPoints(nullptr, m_strip.GetHwnd(), reinterpret_cast<POINT*>(&place), 2);
    if (!m_look || !::EqualRect(&m_look->GetArea(), &client) || !::EqualRect(&m_lookPlace, &place) ||
        m_lookBackground != background || m_shadowSource != skin->GetShadowImage()) {
        m_look = std::make_unique<Utils::MemDC>();
        m_look->Attach(client, nullptr, FALSE);
        DrawLook(*m_look, client);
        m_lookPlace = place;
        m_lookBackground = background;
    }
    dc->BitBlt(0, 0, client.right, client.bottom, m_look->GetHDC(), 0, 0, SRCCOPY);
}

void COpenCourseTab::DrawLook(Utils::MemDC& buffer, const RECT& client)
{
    m_strip.CopyBackgroundUnder(GetHwnd(), buffer.GetHDC());

    SkinLib::CSkinConfig* skin = SkinLib::CSkinConfig::GetInstance();
    const RECT margins = skin->GetShadowMargins();
    const int width = client.right - margins.right;
    const int height = client.bottom - margins.top;
    const int top = margins.top;

    const std::shared_ptr<Gdiplus::Bitmap> shadow = skin->GetShadowImage();
    if (shadow != m_shadowSource)
        m_shadow.reset();
    m_shadowSource = shadow;
    if (!shadow)
        return;
    Gdiplus::Graphics graphics(buffer.GetHDC());
    if (!m_shadow || static_cast<int>(m_shadow->GetWidth()) != client.right ||
        static_cast<int>(m_shadow->GetHeight()) != client.bottom)
        m_shadow = ComposeShadow(*shadow, client.right, client.bottom);
    graphics.DrawImage(m_shadow.get(), Gdiplus::Rect(0, 0, client.right, client.bottom), 0, 0, client.right,
                       client.bottom, Gdiplus::UnitPixel);

    Gdiplus::SolidBrush face(kFaceColor);
    graphics.FillRectangle(&face, 0, top, width, height);
    Gdiplus::Pen frame(kFrameColor, 1.0f);
    graphics.DrawRectangle(&frame, 0, top - 1, width, height);
    Gdiplus::Pen cross(kCrossColor, 1.0f);
    const INT x1 = m_closeMark.left;
    const INT y1 = m_closeMark.top;
    const INT x2 = m_closeMark.right;
    const INT y2 = m_closeMark.bottom;
    graphics.DrawLine(&cross, x1, y1, x2, y2);
    graphics.DrawLine(&cross, x2, y1, x1, y2);

    graphics.SetClip(Gdiplus::Rect(3, top - 1, m_closeMark.left - 3, height - (top - 1)));
    int textX = 3;
    int textWidth = m_closeMark.left;
    if (m_icon) {
        const int iconWidth = static_cast<int>(m_icon->GetWidth());
        const int iconHeight = static_cast<int>(m_icon->GetHeight());
        graphics.DrawImage(m_icon.get(), 6, top - 1 + (height - (top - 1) - iconHeight) / 2, iconWidth, iconHeight);
        textX = iconWidth + 9;
        textWidth = m_closeMark.left - iconWidth - 6;
    }

    LOGFONTW logFont = Utils::SystemFonts::Instance()->Status();
    logFont.lfHeight += 2;
    Gdiplus::Font font(buffer.GetHDC(), &logFont);
    Gdiplus::SolidBrush text(kTextColor);
    graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAliasGridFit);
    Gdiplus::StringFormat format;
    format.SetFormatFlags(Gdiplus::StringFormatFlagsNoWrap);
    format.SetLineAlignment(Gdiplus::StringAlignmentCenter);
    const float textTop = static_cast<float>(top + 2);
    const float textHeight = static_cast<float>(height - 3);

    if (!m_periodName.empty()) {
        const std::wstring period = L"【" + m_periodName + L"】";
        int periodWidth = Utils::MeasureTextWidth(&graphics, &font, period.c_str(), height);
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
