#pragma once

// What every pane of the lesson's resource tree shares: the pictures of "Skins\Lesson\" that rows and
// headers draw, the row height they give, the fonts and the add-to-group check box size, made once on
// the UI thread and kept until the process ends. And the paintings of the row background and the two
// headers, which the overlay's resource list draws onto its own surface too.

#include <windows.h>
#include <gdiplus.h>

#include "foundation/MemDC.h"
#include "skin/Panel.h"

#include <memory>
#include <string>

class GdiplusHold;

class ResPaneStyle {
public:
    static const ResPaneStyle& Get();
    ~ResPaneStyle();

    // Keeps GDI+ up for the pictures and fonts below, which go first.
    std::shared_ptr<GdiplusHold> gdiplus;

    // "左渐变框": the row frame; its height is the row height.
    std::shared_ptr<Gdiplus::Bitmap> rowFrame;
    // "展开关闭": square frames side by side, the first for an expanded group, the fifth for a collapsed one.
    std::shared_ptr<Gdiplus::Bitmap> expandMarks;
    std::shared_ptr<Gdiplus::Bitmap> doneMark;
    std::shared_ptr<Gdiplus::Bitmap> failedMark;
    // 30 without the frame picture.
    int rowHeight = kFallbackRowHeight;
    SIZE checkBoxSize = {};
    // Row texts, category headers, and the bold italic group headers.
    LOGFONTW rowFont = {};
    LOGFONTW categoryFont = {};
    LOGFONTW groupFont = {};
    std::unique_ptr<Gdiplus::Font> rowGdiFont;
    std::unique_ptr<Gdiplus::Font> categoryGdiFont;
    std::unique_ptr<Gdiplus::Font> groupGdiFont;
    // Widths in the row font of the statistics' labels and of their widest values.
    int rateLabelWidth = 0;
    int rateSampleWidth = 0;
    int markedLabelWidth = 0;
    int countSampleWidth = 0;
    int unitWidth = 0;

    static constexpr int kFallbackRowHeight = 30;

private:
    ResPaneStyle();
};

// A GDI+ font of the description on the screen.
std::unique_ptr<Gdiplus::Font> MakePaneFont(const LOGFONTW& font);
// Left aligned unless `alignment` says otherwise; no wrap, vertically centred, ellipsis at the end.
void DrawPaneText(Gdiplus::Graphics& graphics, const std::wstring& text, Gdiplus::Font& font, Gdiplus::ARGB color,
                  const RECT& box, Gdiplus::StringAlignment alignment = Gdiplus::StringAlignmentNear);
int MeasurePaneText(const std::wstring& text, const LOGFONTW& font);

// Pale fill, a faint line along the bottom, the row frame at the top left.
void DrawResRowBackground(Gdiplus::Graphics& graphics, const RECT& rect);
// A category header: the row background and the category name from 14 pixels in.
void DrawResCatHeader(Gdiplus::Graphics& graphics, const RECT& rect, const std::wstring& name);
// A course group header: grey fill, a small triangle and the course title up to `textRight`.
void DrawResGroupHeader(Gdiplus::Graphics& graphics, const RECT& rect, const std::wstring& title, int textRight);
// A material's download state in its mark box: the done or failed picture (2, 3), a pie of `percent`
// growing clockwise from the top while it downloads (4), a ring while it waits (1), nothing else.
void DrawResDownloadMark(Gdiplus::Graphics& graphics, const RECT& box, int state, int percent);
// The background of the resource area's panels: a pale fill and the row frame repeated down the left
// edge, the last copy cut.
void DrawWorkspaceBackground(Gdiplus::Graphics& graphics, const RECT& client);

// Paints a pane through a buffer of its client area: `paint` draws with ClearType text and anti-aliased
// shapes into a GDI+ surface in client coordinates. Nothing for an empty client area.
template<typename Pane, typename Paint> void PaintPaneBuffered(Pane& pane, Win32xx::CDC* dc, Paint paint)
{
    const RECT client = pane.GetClientRect();
    if (client.right <= 0 || client.bottom <= 0)
        return;
    Utils::MemDC buffer(client, dc, FALSE);
    buffer.Create();
    Gdiplus::Graphics graphics(buffer.GetHDC());
    graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintClearTypeGridFit);
    graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    paint(graphics, client);
}

// Lays a scroll panel out for its client size, then its view for the size that gave it: the rows of the
// resource area and of the exercise group are placed again after they changed.
inline void RelayoutScrollPanel(SkinLib::CScrollPanel& panel, SkinLib::CViewPanel& view)
{
    if (!panel.IsWindow())
        return;
    const RECT client = panel.GetClientRect();
    panel.Layout(SIZE_RESTORED, client.right, client.bottom);
    if (view.IsWindow()) {
        const RECT viewClient = view.GetClientRect();
        view.Layout(SIZE_RESTORED, viewClient.right, viewClient.bottom);
    }
}
