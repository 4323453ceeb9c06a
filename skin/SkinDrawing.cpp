/*
 * Builds GDI+ paths for whole and partial outlines, and measures text. The shape functions append
 * to the caller's path, except AddRectOutlinePath, which empties it first; nothing is drawn here.
 * AddRoundRectSidesPath hands zero radii to AddRectSidesPath and a full set of sides to
 * AddRoundRectPath, so it builds its own pieces only for a partial rounded outline.
 */
#include "skin/SkinDrawing.h"

using Gdiplus::REAL;

namespace SkinLib {

namespace {

// Keeps the last failure and never writes success, so the caller has to set `status` to Ok before
// the first call and can test it once at the end.
void Record(Gdiplus::Status* status, Gdiplus::Status result)
{
    if (status != nullptr && result != Gdiplus::Ok)
        *status = result;
}

} // namespace

void AddRoundRectPath(Gdiplus::GraphicsPath* path, Gdiplus::Status* status, REAL x, REAL y, REAL width, REAL height,
                      REAL rx, REAL ry)
{
    if (rx == 0 || ry == 0) {
        Record(status, path->AddRectangle(Gdiplus::RectF(x, y, width, height)));
        return;
    }
    // AddArc takes the box of the whole ellipse, so the sizes are twice the radii. With x = 0,
    // width = 100 and rx = 10, the top line runs from 10 to 90 and the box of the right-hand arcs
    // starts at 80.
    const REAL dx = 2 * rx, dy = 2 * ry;
    // Angles run clockwise from the right, so 180 starts at the left edge and sweeps up to the
    // top. The pieces follow clockwise, each beginning where the last one ended.
    Record(status, path->AddArc(x, y, dx, dy, 180, 90));
    Record(status, path->AddLine(x + rx, y, x + width - rx, y));
    Record(status, path->AddArc(x + width - dx, y, dx, dy, 270, 90));
    Record(status, path->AddLine(x + width, y + ry, x + width, y + height - ry));
    Record(status, path->AddArc(x + width - dx, y + height - dy, dx, dy, 0, 90));
    Record(status, path->AddLine(x + width - rx, y + height, x + rx, y + height));
    Record(status, path->AddArc(x, y + height - dy, dx, dy, 90, 90));
    Record(status, path->AddLine(x, y + height - ry, x, y + ry));
    Record(status, path->CloseFigure());
}

void AddRoundRectSidesPath(Gdiplus::GraphicsPath* path, int sides, Gdiplus::Status* status, REAL x, REAL y, REAL width,
                           REAL height, REAL rx, REAL ry)
{
    if (rx == 0 || ry == 0) {
        AddRectSidesPath(path, sides, status, x, y, width, height);
        return;
    }
    if ((sides & kAllSides) == kAllSides) {
        AddRoundRectPath(path, status, x, y, width, height, rx, ry);
        return;
    }
    const REAL dx = 2 * rx, dy = 2 * ry;
    // Pieces are separate figures so that a left-out side does not come back as a connecting line.
    auto arc = [&](bool draw, REAL ax, REAL ay, REAL start) {
        if (!draw)
            return;
        path->StartFigure();
        Record(status, path->AddArc(ax, ay, dx, dy, start, 90));
    };
    auto line = [&](bool draw, REAL x1, REAL y1, REAL x2, REAL y2) {
        if (!draw)
            return;
        path->StartFigure();
        Record(status, path->AddLine(x1, y1, x2, y2));
    };
    const bool left = (sides & kSideLeft) != 0, top = (sides & kSideTop) != 0;
    const bool right = (sides & kSideRight) != 0, bottom = (sides & kSideBottom) != 0;
    // A corner belongs to both sides it joins and is drawn when either is wanted: kSideTop alone
    // gives the top line and the two upper corners.
    arc(left || top, x, y, 180);
    line(top, x + rx, y, x + width - rx, y);
    arc(top || right, x + width - dx, y, 270);
    line(right, x + width, y + ry, x + width, y + height - ry);
    arc(right || bottom, x + width - dx, y + height - dy, 0);
    line(bottom, x + width - rx, y + height, x + rx, y + height);
    arc(bottom || left, x, y + height - dy, 90);
    line(left, x, y + ry, x, y + height - ry);
}

void AddRectSidesPath(Gdiplus::GraphicsPath* path, int sides, Gdiplus::Status* status, REAL x, REAL y, REAL width,
                      REAL height)
{
    // The full set becomes one closed rectangle; a partial set stays a number of separate open
    // lines.
    if ((sides & kAllSides) == kAllSides) {
        Record(status, path->AddRectangle(Gdiplus::RectF(x, y, width, height)));
        return;
    }
    auto line = [&](int side, REAL x1, REAL y1, REAL x2, REAL y2) {
        if ((sides & side) == 0)
            return;
        path->StartFigure();
        Record(status, path->AddLine(x1, y1, x2, y2));
    };
    line(kSideTop, x, y, x + width, y);
    line(kSideRight, x + width, y, x + width, y + height);
    line(kSideBottom, x + width, y + height, x, y + height);
    line(kSideLeft, x, y, x, y + height);
}

void AddRectOutlinePath(Gdiplus::GraphicsPath* path, const RECT& rect)
{
    path->Reset();
    const REAL left = static_cast<REAL>(rect.left), top = static_cast<REAL>(rect.top);
    const REAL right = static_cast<REAL>(rect.right), bottom = static_cast<REAL>(rect.bottom);
    path->AddLine(left, bottom, left, top);
    path->AddLine(left, top, right, top);
    path->AddLine(right, top, right, bottom);
    path->AddLine(right, bottom, left, bottom);
}

REAL MeasureStringWidth(Gdiplus::Graphics* graphics, Gdiplus::Font* font, const wchar_t* text, REAL layoutHeight)
{
    Gdiplus::RectF bounds;
    // A width of a million units keeps the text from wrapping, so the result is the width of the
    // unwrapped text.
    const Gdiplus::RectF layout(0, 0, 1.0e6f, layoutHeight);
    graphics->MeasureString(text, -1, font, layout, &bounds);
    return bounds.Width;
}

REAL MeasureStringHeight(Gdiplus::Graphics* graphics, Gdiplus::Font* font, const wchar_t* text, REAL layoutWidth)
{
    Gdiplus::RectF bounds;
    // Here the width is the real limit, so long text wraps and the height grows with the number of
    // lines.
    const Gdiplus::RectF layout(0, 0, layoutWidth, 1.0e6f);
    graphics->MeasureString(text, -1, font, layout, &bounds);
    return bounds.Height;
}

const Gdiplus::StringFormat* GetDefaultStringFormat()
{
    // Never deleted: it would outlive GDI+, which is shut down at exit before static destructors run.
    static Gdiplus::StringFormat* format = nullptr;
    if (format == nullptr) {
        format = new Gdiplus::StringFormat();
        format->SetAlignment(Gdiplus::StringAlignmentNear);
        format->SetLineAlignment(Gdiplus::StringAlignmentCenter);
        format->SetFormatFlags(Gdiplus::StringFormatFlagsNoWrap);
        format->SetTrimming(Gdiplus::StringTrimmingEllipsisCharacter);
    }
    return format;
}

} // namespace SkinLib
