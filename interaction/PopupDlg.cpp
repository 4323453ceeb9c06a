/*
 * Draws and lays out a popup: the frame picture, an optional title header, the body, the arrow,
 * and then whatever the scrolling base class draws. Draw, OnSize, BodyRect and TitleRect all work
 * from the same inset, gap, header height and arrow allowance, so a change to one of these
 * measures has to hold in all of them. SetAnchor stores the position the arrow points at and moves
 * the popup to suit. The body has a fast path that writes pixels directly when everything beneath
 * is transparent, and a GDI+ fill for the other cases.
 */
#include "interaction/PopupDlg.h"

#include "foundation/DrawingHelpers.h"
#include "foundation/NineGrid.h"
#include "foundation/SystemFonts.h"
#include "framework/DC.h"
#include "framework/GdiObject.h"
#include "interaction/ImgButton.h"
#include "interaction/InteractSkinImages.h"
#include "interaction/PopupFrame.h"
#include "interaction/WidgetResources.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

const unsigned kCloseImage = 0;
const unsigned kFrameImage = 42;
const unsigned kArrowImage = 43;
const unsigned kPinImage = 51;
// The header is this much higher than the close button, and the title this much lower than its top.
const int kHeaderExtra = 28;
const int kTitleTop = 7;

// A missing picture counts as zero pixels wide, so layout sums can use it without a test of their
// own.
int ImageWidth(const std::shared_ptr<Gdiplus::Bitmap>& image)
{
    return image ? static_cast<int>(image->GetWidth()) : 0;
}

int ImageHeight(const std::shared_ptr<Gdiplus::Bitmap>& image)
{
    return image ? static_cast<int>(image->GetHeight()) : 0;
}

// The pixel GDI+ leaves where it fills `colour` over a transparent one, found by having it do so once.
uint32_t FilledOverNothing(Gdiplus::ARGB colour)
{
    // The DC goes first, putting the bitmap's selection back before the bitmap is deleted.
    Win32xx::CBitmap bitmap;
    Win32xx::CDC dc;
    void* bits = nullptr;
    // The result 0 also means failure; FillOverNothing refuses a zero pixel, so the body is then
    // filled through GDI+.
    if (!dc.CreateCompatibleDC(nullptr) || !bitmap.CreateDIBSection32(dc, 1, 1, &bits) || !bits)
        return 0;
    dc.SelectObject(bitmap.GetHandle());
    *static_cast<uint32_t*>(bits) = 0;
    {
        // The inner scope ends the Graphics object before the pixel is read, and GdiFlush
        // completes any batched GDI work on the bitmap.
        Gdiplus::Graphics graphics(dc.GetHDC());
        Gdiplus::SolidBrush brush{Gdiplus::Color(colour)};
        graphics.FillRectangle(&brush, Gdiplus::Rect(0, 0, 1, 1));
    }
    ::GdiFlush();
    return *static_cast<uint32_t*>(bits);
}

// Sets every pixel of `area` (logical coordinates) to `pixel` when all of them are transparent in the
// 32-bit top-down DIB selected into `target`, which is what a fill over nothing leaves; false, with nothing drawn,
// otherwise. A popup's body covers most of the screen, and under Wine a GDI+ fill makes two buffers of
// its size and blends every pixel, where the overlay under a body is nearly always transparent.
bool FillOverNothing(HDC target, const RECT& area, uint32_t pixel)
{
    DIBSECTION section = {};
    const HGDIOBJ bitmap = ::GetCurrentObject(target, OBJ_BITMAP);
    // GetObject fills a whole DIBSECTION for a DIB section alone; for other bitmaps the size
    // differs, and there are no bits to write to.
    if (!pixel || !bitmap || ::GetObjectW(bitmap, sizeof(section), &section) != sizeof(section) ||
        !section.dsBm.bmBits || section.dsBm.bmBitsPixel != 32)
        return false;
    RECT device = area;
    ::LPtoDP(target, reinterpret_cast<POINT*>(&device), 2);
    const RECT whole = {0, 0, section.dsBm.bmWidth, std::abs(section.dsBm.bmHeight)};
    // An area wholly outside the bitmap counts as done, so the caller does not repeat the fill
    // with GDI+.
    if (!::IntersectRect(&device, &device, &whole))
        return true;
    ::GdiFlush();
    // The overlay's buffers are top-down DIBs (the sign of the header's height, which would say so, is
    // not kept by every system).
    auto row = [&](LONG y) {
        return reinterpret_cast<uint32_t*>(static_cast<BYTE*>(section.dsBm.bmBits) +
                                           static_cast<size_t>(y) * section.dsBm.bmWidthBytes) +
            device.left;
    };
    const LONG width = device.right - device.left;
    // The whole area is checked before the first write. Writing row by row while checking could
    // leave a half-filled body when a later row turns out not to be empty.
    for (LONG y = device.top; y < device.bottom; ++y) {
        const uint32_t* pixels = row(y);
        if (std::any_of(pixels, pixels + width, [](uint32_t p) { return p != 0; }))
            return false;
    }
    for (LONG y = device.top; y < device.bottom; ++y)
        std::fill_n(row(y), width, pixel);
    return true;
}

} // namespace

CPopupDlg::CPopupDlg(CLWidgetContainer* parent) : CLayeredScrlWidget(parent)
{
    InteractSkinImages* images = InteractSkinImages::GetInstance();
    m_frameImage = images->Get(kFrameImage);
    m_arrowImage = images->Get(kArrowImage);
    m_pinImage = images->Get(kPinImage);
    m_titleFont = Utils::SystemFonts::Instance()->Caption();
    m_closeButton = new CImgButton(this);
    m_closeButton->SetImage(false, images->Get(kCloseImage), 4);
    m_closeButton->m_id = m_closeId;
    // A close button 32 pixels high, for example, gives a header of 32 + 28 = 60.
    m_headerHeight = m_closeButton->m_h + kHeaderExtra;
    m_visible = 0;
    CLayeredWidget::OnShow(false);
}

CPopupDlg::~CPopupDlg() = default;

// The arrow overlaps the frame picture's transparent border, so the strip is narrower than the
// arrow by that inset: an arrow 30 wide takes 30 - 11 = 19 pixels. Without an anchor or an arrow
// picture the popup keeps its full width.
int CPopupDlg::ArrowAllowance() const
{
    return m_anchor >= 0 && m_arrowImage ? ImageWidth(m_arrowImage) - kInset : 0;
}

// While the close button shows, the header is at least as high as the button, even if
// m_headerHeight has been set lower.
int CPopupDlg::HeaderHeight() const
{
    return m_closeButton && m_closeButton->m_visible ? std::max(m_headerHeight, m_closeButton->m_h) : m_headerHeight;
}

void CPopupDlg::Draw(HDC target)
{
    const int allowance = ArrowAllowance();
    if (m_frameImage) {
        const RECT frame = {m_x, m_y, m_x + m_w - allowance, m_y + m_h};
        Utils::DrawNineGridFrame(target, frame, m_frameImage.get());
        int innerLeft = frame.left + kInset;
        int innerTop = frame.top + kInset;
        const int innerWidth = (frame.right - frame.left) - 2 * kInset;
        int innerHeight = (frame.bottom - frame.top) - 2 * kInset;
        auto graphics = WidgetGraphics(target);
        bool pinned = false;
        const std::wstring title = GetTitle(&pinned);
        if (!title.empty()) {
            const int header = HeaderHeight();
            Gdiplus::LinearGradientBrush band(Gdiplus::Point(innerLeft, innerTop),
                                              Gdiplus::Point(innerLeft, innerTop + header), Gdiplus::Color(m_headerTop),
                                              Gdiplus::Color(m_headerBottom));
            graphics->FillRectangle(&band, innerLeft, innerTop, innerWidth, header);
            DrawTitle(*graphics, title, TitleRect(title));
            innerTop += header;
            innerHeight -= header;
        }
        // Under Wine a fill costs what its whole rectangle would, however little of it the clip lets
        // through: a repaint of a few tiles fills only the part of the body it shows.
        RECT fill = {innerLeft, innerTop, innerLeft + innerWidth, innerTop + innerHeight};
        RECT clip;
        // ERROR means the clip is unknown, so the whole body is filled; NULLREGION means nothing
        // would be visible, so the fill is skipped.
        const int clipKind = ::GetClipBox(target, &clip);
        if (clipKind == ERROR)
            clip = fill;
        // Measured at the first draw and kept for the life of the process, as the body colour is a
        // constant.
        static const uint32_t bodyOverNothing = FilledOverNothing(kBodyColour);
        // Direct pixel writes ignore the clip region. For a simple region the box is the region
        // itself, so intersecting with it is enough; a complex region is smaller than its box and
        // needs GDI+, which respects it.
        if (clipKind != NULLREGION && ::IntersectRect(&fill, &fill, &clip) &&
            (clipKind == COMPLEXREGION || !FillOverNothing(target, fill, bodyOverNothing))) {
            Gdiplus::SolidBrush body{Gdiplus::Color(kBodyColour)};
            graphics->FillRectangle(&body,
                                    Gdiplus::Rect(fill.left, fill.top, fill.right - fill.left, fill.bottom - fill.top));
        }
        if (m_anchor >= 0 && m_arrowImage) {
            const int arrowW = ImageWidth(m_arrowImage);
            const int arrowH = ImageHeight(m_arrowImage);
            const int lowest = m_y + m_h - kInset - arrowH;
            // The arrow is centred on the anchor but stops at the lower border. In a popup at y =
            // 100 and 300 high, an arrow 40 high may start no lower than 100 + 300 - 11 - 40 =
            // 349, so an anchor of 380 gives 349, not 360.
            const int arrowY = std::min(m_anchor - arrowH / 2, lowest);
            graphics->DrawImage(m_arrowImage.get(), m_x + m_w - arrowW + 1, arrowY, arrowW, arrowH);
        }
    }
    CLayeredScrlWidget::Draw(target);
}

void CPopupDlg::OnSize(int x, int y, int w, int h)
{
    if (m_closeButton) {
        const int bw = m_closeButton->m_w;
        m_closeButton->SetRect(x + w - kInset - ArrowAllowance() - m_gap - bw, y + kInset + m_gap, bw,
                               m_closeButton->m_h);
    }
    // BodyRect reads m_x, m_y, m_w and m_h rather than the arguments, so those members must
    // already hold the new rectangle when this runs.
    LayoutScrollBars(BodyRect());
}

RECT CPopupDlg::GetScrollArea() const
{
    return BodyRect();
}

RECT CPopupDlg::BodyRect() const
{
    const int left = m_x + kInset + m_gap;
    const int right = m_x + m_w - kInset - m_gap - ArrowAllowance();
    const int bottom = m_y + m_h - kInset - m_gap;
    int offset = m_gap;
    // With a button 32 high, a gap of 14 and a header of 60, an untitled body starts at 11 + 14 +
    // 32 + 14 = 71 below the popup's top and a titled one at 11 + 14 + 60 = 85.
    if (m_closeButton && m_closeButton->m_visible)
        offset += m_title.empty() ? m_closeButton->m_h + m_gap : HeaderHeight();
    return RECT{left, m_y + kInset + offset, right, bottom};
}

void CPopupDlg::LoadContent()
{
}

bool CPopupDlg::OnShowing()
{
    // Content is built on showing, not in the constructor, where a subclass's LoadContent could
    // not be reached yet. The flag is not set here, so the build repeats at each showing until a
    // subclass sets it.
    if (!m_contentLoaded)
        LoadContent();
    return true;
}

bool CPopupDlg::OnHiding()
{
    return true;
}

// This stores the values without a new layout or repaint. Going between an empty and a non-empty
// title moves the top of BodyRect, so content placed earlier has to be laid out again.
void CPopupDlg::SetTitle(const std::wstring& title, bool pinned)
{
    m_title = title;
    m_pinned = pinned;
}

// Draw decides on the header by this result, BodyRect by m_title, so an override should be empty
// exactly when m_title is.
std::wstring CPopupDlg::GetTitle(bool* pinned) const
{
    if (pinned)
        *pinned = m_pinned;
    return m_title.empty() ? std::wstring() : L"[" + m_title + L"]";
}

RECT CPopupDlg::TitleRect(const std::wstring& title) const
{
    RECT close = {m_x + m_w, m_y, m_x + m_w, m_y};
    if (m_closeButton && m_closeButton->m_visible)
        close = m_closeButton->GetRect();
    const int left = m_x + kInset;
    // For a popup 400 wide at x = 0 with no arrow and a button 32 wide, the button starts at 343
    // and the area is 343 - 14 - 11 = 318. A title 200 wide is then placed from 70 to 270; one 500
    // wide takes all 318 and is cut with an ellipsis in DrawTitle.
    const int areaWidth = std::max(0, static_cast<int>(close.left) - m_gap - left);
    const int top = m_y + kInset + kTitleTop;
    const int height = HeaderHeight() - 2 * kTitleTop;
    LOGFONTW font = m_titleFont;
    Utils::FitFontSizeToHeight(title.c_str(), font, height);
    int textWidth = Utils::MeasureFontTextWidth(&font, title.c_str(), height);
    if (m_pinned)
        textWidth += m_gap + ImageWidth(m_pinImage);
    const int width = std::min(textWidth, areaWidth);
    const int x = left + (areaWidth - width) / 2;
    return RECT{x, top, x + width, top + height};
}

void CPopupDlg::DrawTitle(Gdiplus::Graphics& graphics, const std::wstring& title, const RECT& rect)
{
    LOGFONTW logFont = m_titleFont;
    // The font is fitted to the same height as in TitleRect, so the text comes out at the width
    // measured there.
    Utils::FitFontSizeToHeight(title.c_str(), logFont, rect.bottom - rect.top);
    HDC screen = ::GetDC(nullptr);
    Gdiplus::Font font(screen, &logFont);
    ::ReleaseDC(nullptr, screen);
    Gdiplus::StringFormat format(Gdiplus::StringFormatFlagsNoWrap);
    format.SetAlignment(Gdiplus::StringAlignmentNear);
    format.SetLineAlignment(Gdiplus::StringAlignmentCenter);
    format.SetTrimming(Gdiplus::StringTrimmingEllipsisCharacter);
    graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAliasGridFit);
    Gdiplus::SolidBrush ink{Gdiplus::Color(m_titleColour)};
    const Gdiplus::RectF box(static_cast<Gdiplus::REAL>(rect.left), static_cast<Gdiplus::REAL>(rect.top),
                             static_cast<Gdiplus::REAL>(rect.right - rect.left),
                             static_cast<Gdiplus::REAL>(rect.bottom - rect.top));
    graphics.DrawString(title.c_str(), -1, &font, box, &format, &ink);
    if (m_pinned && m_pinImage) {
        const int pinW = ImageWidth(m_pinImage);
        const int pinH = ImageHeight(m_pinImage);
        // The pin sits at the right end of the rectangle, for which TitleRect added its width,
        // with 2 pixels left free on each side.
        graphics.DrawImage(m_pinImage.get(), static_cast<int>(rect.right) - pinW + 2, static_cast<int>(rect.top) + 2,
                           pinW - 4, pinH - 4);
    }
}

void CPopupDlg::SetAnchor(int anchor)
{
    const int previous = m_anchor;
    m_anchor = anchor;
    PopupFrame* frame = ParentFrame(*this);
    if (anchor == previous || !frame)
        return;
    const int half = ImageHeight(m_arrowImage) / 2;
    int y = m_y;
    // The popup moves just far enough for the arrow to fit. At y = 100, 300 high and with half an
    // arrow of 20, an anchor of 90 moves the top to 70, and one of 420 moves it to 140 so that the
    // bottom reaches 440.
    if (anchor - half < m_y)
        y -= m_y - (anchor - half);
    else if (anchor + half > m_y + m_h)
        y += anchor + half - (m_y + m_h);
    const RECT area = frame->GetPopupArea();
    const int x = area.right - m_w;
    // What still reaches beyond the popup area is cut off, not shifted: a popup from 30 to 330 in
    // an area starting at 50 becomes 280 high. The size is kept from going negative when nothing
    // remains.
    const int left = std::max(x, static_cast<int>(area.left));
    const int top = std::max(y, static_cast<int>(area.top));
    const int right = std::min(x + m_w, static_cast<int>(area.right));
    const int bottom = std::min(y + m_h, static_cast<int>(area.bottom));
    SetRect(left, top, std::max(0, right - left), std::max(0, bottom - top));
}
