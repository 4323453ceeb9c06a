/*
 * Keeps two caches for drawing tiles, both function statics without a lock. Finished pictures are
 * listed by weak reference, so the tiles alone decide how long one lives. Name fonts are owned by
 * their list, newest first and limited in number, so one can be deleted while tiles of its size
 * still exist.
 */
#include "interaction/StudentTileLook.h"

#include "foundation/DrawingHelpers.h"
#include "interaction/WidgetResources.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

const Gdiplus::ARGB kRingColour = 0xFEFCFCFC;
const float kRingWidth = 2.0f;
const wchar_t kNameSample[] = L"六个字的名字";
// Tiles of a few sizes and fonts show at once (the answering popup and a result popup); older fits are
// made again when they come back.
const size_t kKeptNameFonts = 8;

struct NameFont {
    LOGFONTW base;
    int boxWidth;
    int boxHeight;
    std::unique_ptr<Gdiplus::Font> font;
};

// The fonts are deleted before the session that keeps GDI+ up for them.
struct NameFonts {
    std::shared_ptr<GdiplusSession> session = GdiplusSession::Shared();
    std::vector<NameFont> fitted;
};

bool SameFont(const LOGFONTW& a, const LOGFONTW& b)
{
    // Compares every byte, including those behind the end of the face name. Equal fonts with
    // different leftovers there count as different, which costs only another fit.
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}

} // namespace

std::shared_ptr<const CTilePicture> CTilePicture::Get(const std::shared_ptr<Gdiplus::Image>& picture, int side)
{
    static std::vector<std::weak_ptr<const CTilePicture>> made;
    // Entries whose last tile has gone are dropped at each call, which keeps the list from growing
    // with every picture and size ever shown.
    made.erase(std::remove_if(made.begin(), made.end(),
                              [](const std::weak_ptr<const CTilePicture>& look) { return look.expired(); }),
               made.end());
    for (const auto& entry : made) {
        std::shared_ptr<const CTilePicture> look = entry.lock();
        if (look && look->IsOf(picture.get(), side))
            return look;
    }
    auto look = std::make_shared<const CTilePicture>(picture, side);
    made.push_back(look);
    return look;
}

CTilePicture::CTilePicture(const std::shared_ptr<Gdiplus::Image>& picture, int side)
    : m_picture(picture), m_hasPicture(picture != nullptr), m_side(side)
{
    // The square's corner is the buffer's origin, the ring's reach around it.
    m_buffer.Attach(RECT{-kRingReach, -kRingReach, side + kRingReach, side + kRingReach}, nullptr, FALSE);
    Gdiplus::Graphics graphics(m_buffer.GetHDC());
    graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    const Gdiplus::Rect square(0, 0, side, side);
    if (picture) {
        Gdiplus::GraphicsPath circle;
        circle.AddEllipse(square);
        // The clip cuts the square picture to the circle. It is lifted before the ring is drawn,
        // since half of the ring's width lies outside the circle.
        graphics.SetClip(&circle, Gdiplus::CombineModeIntersect);
        graphics.DrawImage(picture.get(), square);
        graphics.ResetClip();
    }
    Gdiplus::Pen ring(Gdiplus::Color(kRingColour), kRingWidth);
    graphics.DrawEllipse(&ring, square);
}

bool CTilePicture::IsOf(const Gdiplus::Image* picture, int side) const
{
    if (side != m_side)
        return false;
    // An expired reference also yields null, so m_hasPicture is what tells a ring made without a
    // picture from one whose picture has gone.
    if (!picture)
        return !m_hasPicture;
    return m_picture.lock().get() == picture;
}

void CTilePicture::Draw(HDC target, int x, int y) const
{
    // With a side of 90 the copy is 94 x 94 and starts 2 pixels up and left of (x, y). The source
    // starts at -kRingReach too, because the buffer's coordinates begin there.
    const int extent = m_side + 2 * kRingReach;
    const BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    ::GdiAlphaBlend(target, x - kRingReach, y - kRingReach, extent, extent, m_buffer.GetHDC(), -kRingReach, -kRingReach,
                    extent, extent, blend);
}

const Gdiplus::Font& TileNameFont(const LOGFONTW& base, int boxWidth, int boxHeight)
{
    static NameFonts fonts;
    std::vector<NameFont>& fitted = fonts.fitted;
    const auto found = std::find_if(fitted.begin(), fitted.end(), [&](const NameFont& entry) {
        return entry.boxWidth == boxWidth && entry.boxHeight == boxHeight && SameFont(entry.base, base);
    });
    // A hit moves to the front and those before it shift back by one: A B C becomes C A B when C
    // is found.
    if (found != fitted.end()) {
        // The newest first: the least used goes when the list is full.
        std::rotate(fitted.begin(), found, found + 1);
        return *fitted.front().font;
    }
    LOGFONTW logFont = base;
    logFont.lfHeight = Utils::FitFontSizeToWidth(base, kNameSample, boxWidth, std::max(8, boxHeight));
    HDC screen = ::GetDC(nullptr);
    std::unique_ptr<Gdiplus::Font> font(new Gdiplus::Font(screen, &logFont));
    ::ReleaseDC(nullptr, screen);
    // Makes room before the insertion, so the list never exceeds its limit. The font at the back
    // is deleted here: a reference returned earlier may end with a later call and should not be
    // stored.
    if (fitted.size() >= kKeptNameFonts)
        fitted.pop_back();
    fitted.insert(fitted.begin(), NameFont{base, boxWidth, boxHeight, std::move(font)});
    return *fitted.front().font;
}
