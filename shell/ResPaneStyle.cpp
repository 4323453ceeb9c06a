/*
 * Holds the look shared by the resource panes and paints their common parts. The first call of Get
 * builds the one style object: pictures first, then sizes and fonts, then text widths. The
 * painting functions read it and draw on the caller's GDI+ surface. MakePaneFont and
 * MeasurePaneText take a font description and must not call Get, because the constructor uses them
 * while the style is still being built.
 */
#include "shell/ResPaneStyle.h"

#include "foundation/DrawingHelpers.h"
#include "foundation/SystemFonts.h"
#include "foundation/SystemInfo.h"
#include "skin/SkinConfig.h"
#include "shell/GdiplusHold.h"
#include "shell/LessonImageCache.h"

#include <algorithm>

namespace {

// Colours are ARGB with the alpha in the top byte, so those starting with FE are very slightly
// translucent.
constexpr Gdiplus::ARGB kRowFill = 0xFFFEFEFE;
constexpr Gdiplus::ARGB kRowLine = 0xFFF9F9F9;
constexpr Gdiplus::ARGB kGroupFill = 0xFFF4F4F4;
constexpr Gdiplus::ARGB kTriangleColor = 0xFE08ADDA;
constexpr Gdiplus::ARGB kGroupTitleColor = 0xFE6AC4E4;
constexpr Gdiplus::ARGB kBlack = 0xFF000000;
constexpr Gdiplus::ARGB kPieColor = 0xFEA5E52D;
constexpr Gdiplus::ARGB kQueuedColor = 0xFE6AC4E4;
// The check box picture of the skin holds eight states side by side.
constexpr int kCheckBoxImage = 9;
constexpr int kCheckBoxStates = 8;

Gdiplus::RectF ToRectF(const RECT& box)
{
    return Gdiplus::RectF(static_cast<Gdiplus::REAL>(box.left), static_cast<Gdiplus::REAL>(box.top),
                          static_cast<Gdiplus::REAL>(box.right - box.left),
                          static_cast<Gdiplus::REAL>(box.bottom - box.top));
}

void FillBackground(Gdiplus::Graphics& graphics, const RECT& rect, Gdiplus::ARGB fill)
{
    const INT left = rect.left;
    const INT top = rect.top;
    // The bottom edge of a RECT lies outside it, so the line goes one pixel higher to stay in this
    // row: at y 29 for a row from 0 to 30.
    const INT bottom = rect.bottom - 1;
    Gdiplus::SolidBrush brush{Gdiplus::Color(fill)};
    graphics.FillRectangle(&brush, left, top, static_cast<INT>(rect.right - rect.left),
                           static_cast<INT>(rect.bottom - rect.top));
    Gdiplus::Pen line{Gdiplus::Color(kRowLine), 1.0f};
    graphics.DrawLine(&line, left, bottom, static_cast<INT>(rect.right), bottom);
    if (const auto& frame = ResPaneStyle::Get().rowFrame)
        graphics.DrawImage(frame.get(), left, top, static_cast<INT>(frame->GetWidth()),
                           static_cast<INT>(frame->GetHeight()));
}

} // namespace

const ResPaneStyle& ResPaneStyle::Get()
{
    // Built once on first use. The pictures are looked up only then, so one that cannot be found
    // at that moment stays absent for the rest of the run, and the painting code has to cope with
    // null.
    static const ResPaneStyle style;
    return style;
}

ResPaneStyle::~ResPaneStyle() = default;

ResPaneStyle::ResPaneStyle() : gdiplus(std::make_shared<GdiplusHold>())
{
    const LessonImageCache& images = LessonImageCache::Instance();
    rowFrame = images.Find(L"左渐变框");
    expandMarks = images.Find(L"展开关闭");
    doneMark = images.Find(L"下载成功");
    failedMark = images.Find(L"下载失败");
    if (rowFrame)
        rowHeight = static_cast<int>(rowFrame->GetHeight());
    const std::shared_ptr<Gdiplus::Bitmap> check =
        SkinLib::CSkinConfig::GetInstance() ? SkinLib::CSkinConfig::GetInstance()->GetImage(kCheckBoxImage) : nullptr;
    if (check)
        checkBoxSize = {static_cast<LONG>(check->GetWidth() / kCheckBoxStates), static_cast<LONG>(check->GetHeight())};
    else
        checkBoxSize = {::GetSystemMetrics(SM_CXMENUCHECK), ::GetSystemMetrics(SM_CYMENUCHECK)};
    const Utils::SystemFonts& fonts = *Utils::SystemFonts::Instance();
    rowFont = fonts.Message();
    categoryFont = fonts.Status();
    groupFont = fonts.Status();
    groupFont.lfWeight = FW_BOLD;
    groupFont.lfItalic = TRUE;
    if (!Utils::IsWindows8x())
        groupFont.lfHeight += groupFont.lfHeight < 0 ? -1 : 1;
    // The GDI+ fonts are made only after the group font's weight, slant and height are settled, as
    // later changes to the descriptions would not reach them.
    rowGdiFont = MakePaneFont(rowFont);
    categoryGdiFont = MakePaneFont(categoryFont);
    groupGdiFont = MakePaneFont(groupFont);
    rateLabelWidth = MeasurePaneText(L"正确率:", rowFont);
    rateSampleWidth = MeasurePaneText(L"888.88%", rowFont);
    markedLabelWidth = MeasurePaneText(L"标记:", rowFont);
    countSampleWidth = MeasurePaneText(L"888 人", rowFont);
    unitWidth = MeasurePaneText(L"人", rowFont);
}

std::unique_ptr<Gdiplus::Font> MakePaneFont(const LOGFONTW& font)
{
    // The screen's device context is needed only while the font is constructed, and is given back
    // at once.
    const HDC screen = ::GetDC(nullptr);
    auto made = std::make_unique<Gdiplus::Font>(screen, &font);
    ::ReleaseDC(nullptr, screen);
    return made;
}

void DrawPaneText(Gdiplus::Graphics& graphics, const std::wstring& text, Gdiplus::Font& font, Gdiplus::ARGB color,
                  const RECT& box, Gdiplus::StringAlignment alignment)
{
    // A box without width must be turned away here, because GDI+ takes a zero width as no limit
    // and would draw the text in full. A group title whose right limit is at or before its start
    // is therefore left out.
    if (text.empty() || box.right <= box.left)
        return;
    Gdiplus::StringFormat format;
    format.SetAlignment(alignment);
    format.SetLineAlignment(Gdiplus::StringAlignmentCenter);
    format.SetTrimming(Gdiplus::StringTrimmingEllipsisCharacter);
    format.SetFormatFlags(Gdiplus::StringFormatFlagsNoWrap);
    Gdiplus::SolidBrush brush{Gdiplus::Color(color)};
    graphics.DrawString(text.c_str(), static_cast<INT>(text.size()), &font, ToRectF(box), &format, &brush);
}

int MeasurePaneText(const std::wstring& text, const LOGFONTW& font)
{
    // The empty text is answered here with a width of 0, without measuring.
    return text.empty() ? 0 : Utils::MeasureFontTextWidth(&font, text.c_str(), 100);
}

void DrawResRowBackground(Gdiplus::Graphics& graphics, const RECT& rect)
{
    FillBackground(graphics, rect, kRowFill);
}

void DrawResCatHeader(Gdiplus::Graphics& graphics, const RECT& rect, const std::wstring& name)
{
    FillBackground(graphics, rect, kRowFill);
    DrawPaneText(graphics, name, *ResPaneStyle::Get().categoryGdiFont, kBlack,
                 {rect.left + 14, rect.top, rect.right, rect.bottom});
}

void DrawResGroupHeader(Gdiplus::Graphics& graphics, const RECT& rect, const std::wstring& title, int textRight)
{
    FillBackground(graphics, rect, kGroupFill);
    // This is the top of a triangle 4 pixels high, centred in the header: for a header from 0 to
    // 30 it is 13, which puts the corners at y 13, 15 and 17.
    const Gdiplus::REAL c = static_cast<Gdiplus::REAL>(rect.top + (rect.bottom - rect.top - 4) / 2);
    const Gdiplus::REAL x = static_cast<Gdiplus::REAL>(rect.left);
    const Gdiplus::PointF triangle[] = {{x + 14, c}, {x + 17, c + 2}, {x + 14, c + 4}};
    // The surface belongs to the caller, so its smoothing mode is put back after the triangle.
    const Gdiplus::SmoothingMode oldMode = graphics.GetSmoothingMode();
    graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    Gdiplus::Pen pen{Gdiplus::Color(kTriangleColor), 2.0f};
    graphics.DrawPolygon(&pen, triangle, 3);
    graphics.SetSmoothingMode(oldMode);
    // The title starts at 21, which leaves a gap after the triangle's tip at 17.
    DrawPaneText(graphics, title, *ResPaneStyle::Get().groupGdiFont, kGroupTitleColor,
                 {rect.left + 21, rect.top, textRight, rect.bottom});
}

void DrawWorkspaceBackground(Gdiplus::Graphics& graphics, const RECT& client)
{
    Gdiplus::SolidBrush fill{Gdiplus::Color(kRowFill)};
    graphics.FillRectangle(&fill, static_cast<INT>(client.left), static_cast<INT>(client.top),
                           static_cast<INT>(client.right - client.left), static_cast<INT>(client.bottom - client.top));
    const auto& frame = ResPaneStyle::Get().rowFrame;
    if (!frame)
        return;
    const int tile = static_cast<int>(frame->GetHeight());
    const int tileWidth = static_cast<int>(frame->GetWidth());
    // The test for a positive tile height keeps the loop from standing still on a picture without
    // height.
    for (int y = client.top; tile > 0 && y < client.bottom; y += tile) {
        // The last copy is cut and not squeezed, as the same height is used for source and target.
        // For a client 100 high and a tile of 30, copies start at 0, 30, 60 and 90, the last one
        // 10 high.
        const int height = std::min(tile, static_cast<int>(client.bottom) - y);
        graphics.DrawImage(frame.get(), Gdiplus::Rect(client.left, y, tileWidth, height), 0, 0, tileWidth, height,
                           Gdiplus::UnitPixel);
    }
}

void DrawResDownloadMark(Gdiplus::Graphics& graphics, const RECT& box, int state, int percent)
{
    const ResPaneStyle& style = ResPaneStyle::Get();
    const int width = box.right - box.left;
    const int height = box.bottom - box.top;
    switch (state) {
    case 2:
    case 3: {
        const auto& mark = state == 2 ? style.doneMark : style.failedMark;
        if (mark)
            graphics.DrawImage(mark.get(), static_cast<INT>(box.left), static_cast<INT>(box.top), width, height);
        break;
    }
    case 4: {
        Gdiplus::GraphicsPath clip;
        // The clip reaches one pixel beyond the circle on each side, so it does not shave the edge
        // of the pie. Setting it replaces the surface's current clip and the reset below removes
        // clipping altogether, so a caller that needs its own clip must set it again afterwards.
        clip.AddEllipse(box.left - 1, box.top - 1, width + 2, height + 2);
        graphics.SetClip(&clip);
        Gdiplus::SolidBrush pie{Gdiplus::Color(kPieColor)};
        // GDI+ measures angles clockwise from three o'clock, so 270 is the top. One percent is 3.6
        // degrees: 25 gives 90 degrees, a quarter ending at three o'clock. A negative percent
        // counts as 0.
        graphics.FillPie(&pie, box.left, box.top, width, height, 270.0f, std::max(0, percent) * 3.6f);
        graphics.ResetClip();
        // The ring is drawn after the clip is lifted, and at 0 percent it is all that shows.
        Gdiplus::Pen outline{Gdiplus::Color(kPieColor), 1.0f};
        graphics.DrawEllipse(&outline, box.left, box.top, width, height);
        break;
    }
    case 1: {
        Gdiplus::Pen outline{Gdiplus::Color(kQueuedColor), 1.0f};
        graphics.DrawEllipse(&outline, box.left, box.top, width, height);
        break;
    }
    default:
        break;
    }
}
