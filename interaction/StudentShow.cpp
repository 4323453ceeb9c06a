/*
 * Lays out, draws and handles the mouse for one student's tile, and works out the tile size for a
 * grid. Draw stacks the picture and the text lines downwards, taking the scaled picture and the
 * fitted font from the caches of StudentTileLook. ComputeTileSize uses the same proportions, a
 * quarter of the width for each line, so a change to the layout in Draw must be made there too.
 */
#include "interaction/StudentShow.h"

#include "foundation/SystemFonts.h"
#include "foundation/StringUtils.h"
#include "interaction/ImgButton.h"
#include "interaction/InteractSkinImages.h"
#include "interaction/WidgetHost.h"
#include "interaction/InteractionMessages.h"
#include "interaction/StudentTileLook.h"
#include "interaction/WidgetResources.h"

#include <algorithm>
#include <cstdio>

namespace {

// The pin is drawn at its picture's size on a tile this wide.
const double kPinTileWidth = 125.0;
const LPCWSTR kHandCursor = MAKEINTRESOURCEW(32649);
const LPCWSTR kArrowCursor = MAKEINTRESOURCEW(32512);

} // namespace

CStudentShow::CStudentShow(CLWidgetContainer* parent, int counterTotal)
    : CLWidgetContainer(parent), m_font(Utils::SystemFonts::Instance()->Message()), m_counterTotal(counterTotal)
{
}

CStudentShow::~CStudentShow() = default;

std::shared_ptr<Gdiplus::Image> CStudentShow::GetPicture() const
{
    // An image that reports no width counts as no picture, and the default face takes its place.
    if (m_student && m_student->face_image && m_student->face_image->GetWidth() > 0)
        return m_student->face_image;
    return InteractSkinImages::GetInstance()->Get(InteractSkinImages::kDefaultFace);
}

int CStudentShow::PictureWidth() const
{
    const std::shared_ptr<Gdiplus::Image> picture = GetPicture();
    const int width = picture ? static_cast<int>(picture->GetWidth()) : 0;
    return width > 0 ? width : kFallbackPictureWidth;
}

void CStudentShow::SetText(const std::string& utf8)
{
    m_text = Utils::Utf8ToWide(utf8);
}

void CStudentShow::Draw(HDC target)
{
    // `box` is the current text line and moves down a quarter of the tile's width per line. With a
    // picture in a tile 100 wide, the margin is 5 and the picture 90, so the first line starts 95
    // below the top and is 25 high.
    Gdiplus::Rect box(m_x, m_y, m_w, m_h);
    const int quarter = m_w / 4;
    if (m_showPicture) {
        const int d = m_w / 20;
        const int side = m_w - 2 * d;
        const std::shared_ptr<Gdiplus::Image> picture = GetPicture();
        // The shared list is searched only when the picture or its size has changed since the last
        // drawing.
        if (!m_picture || !m_picture->IsOf(picture.get(), side))
            m_picture = CTilePicture::Get(picture, side);
        m_picture->Draw(target, m_x + d, m_y + d);
        box = Gdiplus::Rect(m_x + d, m_y + d + side, side, quarter);
    }
    auto graphics = WidgetGraphics(target);
    graphics->SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAliasGridFit);
    const Gdiplus::Font& font = TileNameFont(m_font, box.Width, box.Height);
    Gdiplus::StringFormat format(Gdiplus::StringFormatFlagsNoWrap);
    format.SetAlignment(Gdiplus::StringAlignmentCenter);
    format.SetLineAlignment(Gdiplus::StringAlignmentCenter);
    format.SetTrimming(Gdiplus::StringTrimmingEllipsisCharacter);
    Gdiplus::SolidBrush ink{Gdiplus::Color(m_textColour)};
    auto drawLine = [&](const std::wstring& text) {
        const Gdiplus::RectF layout(static_cast<Gdiplus::REAL>(box.X), static_cast<Gdiplus::REAL>(box.Y),
                                    static_cast<Gdiplus::REAL>(box.Width), static_cast<Gdiplus::REAL>(box.Height));
        graphics->DrawString(text.c_str(), -1, &font, layout, &format, &ink);
    };
    // The answer text and the counter exclude each other: the text needs a total of at most 1, the
    // counter one of at least 2.
    if (m_showText && m_counterTotal <= 1) {
        drawLine(m_text);
        box.Y += quarter;
    }
    drawLine(m_student ? Utils::Utf8ToWide(m_student->realname) : std::wstring());
    if (m_counterTotal >= 2) {
        box.Y += quarter;
        wchar_t counter[32];
        std::swprintf(counter, sizeof(counter) / sizeof(counter[0]), L"%d/%d", m_counterValue, m_counterTotal);
        drawLine(counter);
    }
}

bool CStudentShow::OnSetCursor(int x, int y)
{
    if (m_clickable && HitTest(x, y)) {
        ::SetCursor(::LoadCursorW(nullptr, kHandCursor));
        return true;
    }
    ::SetCursor(::LoadCursorW(nullptr, kArrowCursor));
    return false;
}

bool CStudentShow::OnLButtonUp(UINT, int x, int y)
{
    if (!m_visible || !m_clickable || !HitTest(x, y))
        return false;
    // Posted, so the handler runs after this call has returned. The message carries the bare tile
    // pointer, so the tile must still exist when it is handled.
    if (WidgetHost* host = GetWidgetHost())
        ::PostMessage(host->GetHwnd(), UWM_STUDENT_TILE_CLICKED, 0, reinterpret_cast<LPARAM>(this));
    return true;
}

void CStudentShow::OnSize(int, int, int, int)
{
    // The pin is placed in absolute coordinates, so each change of the tile's rectangle has to
    // place it again.
    PlacePin();
}

void CStudentShow::AddPin()
{
    if (!m_pin) {
        m_pin = new CPin(this);
        // The tile takes the clicks on its corner too.
        m_pin->m_enabled = 0;
    }
    PlacePin();
}

void CStudentShow::RemovePin()
{
    if (!m_pin)
        return;
    // The member is cleared before the removal, so nothing that runs during it can reach the pin
    // through m_pin.
    CPin* pin = m_pin;
    m_pin = nullptr;
    RemoveChild(this, pin);
}

void CStudentShow::PlacePin()
{
    if (!m_pin)
        return;
    // On a tile 250 wide the scale is 2: a pin picture of 20 x 30 becomes 40 x 60, flush with the
    // right edge.
    const double scale = m_w / kPinTileWidth;
    const int w = static_cast<int>(scale * m_pin->m_naturalWidth);
    const int h = static_cast<int>(scale * m_pin->m_naturalHeight);
    m_pin->SetRect(m_x + m_w - w, m_y, w, h);
}

SIZE ComputeTileSize(const RECT& area, const CStudentShow& tile, int count)
{
    const int areaW = area.right - area.left;
    const int areaH = area.bottom - area.top;
    const int p = tile.PictureWidth();
    int e = p / 4 * (tile.m_showText ? 2 : 1) + (tile.m_showPicture ? p : 0);
    // Without a picture, a width below 4 gives a height of 0, which could not be divided by.
    e = std::max(1, e);
    int columns = areaW / p;
    if (columns * (areaH / e) >= count)
        return SIZE{p, e};
    const double aspect = static_cast<double>(p) / e;
    // Adds a column per round until the grid holds all tiles. For 50 tiles of 100 x 125 in 1000 x
    // 600, 10 columns hold only 40; 11 columns give 90 x 112 and 5 rows, room for 55. The width
    // shrinks as columns grow, so the loop ends at the smallest tile at the latest.
    for (;;) {
        ++columns;
        const int width = areaW / columns;
        const int height = static_cast<int>(width / aspect);
        // The smallest tile: the grid stops growing here whether all tiles fit or not.
        if (width <= 1 || height <= 1)
            return SIZE{std::max(1, width), std::max(1, height)};
        if (columns * (areaH / height) >= count)
            return SIZE{width, height};
    }
}
