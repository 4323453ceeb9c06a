/*
 * Creates the widgets' brush, string format and tooltip font together, the first time one of them
 * is asked for, and hands out plain pointers into that one static holder. GDI+ is started and
 * stopped by a session object that callers share through a weak pointer, and the holder keeps a
 * session of its own. The remaining functions measure and fit text and prepare a graphics for a
 * DC; they keep no GDI+ object of their own, so their callers need a running session.
 */
#include "interaction/WidgetResources.h"

#include "foundation/DrawingHelpers.h"
#include "foundation/SystemFonts.h"

#include <mutex>

namespace {

const wchar_t kTwoGlyphSample[] = L"汉字";
const wchar_t kOneGlyphSample[] = L"汉";

// The objects live in one holder that owns a session of its own, so they are deleted before GDI+ stops.
struct SharedDrawing {
    // Must stay the first member: members are built in this order and destroyed in reverse, so
    // GDI+ starts before the brush is made and outlives the font.
    std::shared_ptr<GdiplusSession> session = GdiplusSession::Shared();
    Gdiplus::SolidBrush brush{Gdiplus::Color(0xFE, 0xFF, 0xFF, 0xFF)};
    Gdiplus::StringFormat format{0, 0};
    std::unique_ptr<Gdiplus::Font> tooltipFont;

    SharedDrawing()
    {
        format.SetAlignment(Gdiplus::StringAlignmentCenter);
        format.SetLineAlignment(Gdiplus::StringAlignmentCenter);
        format.SetTrimming(Gdiplus::StringTrimmingEllipsisCharacter);
        LOGFONTW font = Utils::SystemFonts::Instance()->Caption();
        // A negative height asks for the character height without internal leading, here 20 units.
        font.lfHeight = -20;
        HDC screen = ::GetDC(nullptr);
        tooltipFont.reset(new Gdiplus::Font(screen, &font));
        ::ReleaseDC(nullptr, screen);
    }
};

SharedDrawing& Shared()
{
    static SharedDrawing shared;
    return shared;
}

} // namespace

GdiplusSession::GdiplusSession()
{
    Gdiplus::GdiplusStartupInput input;
    Gdiplus::GdiplusStartup(&m_token, &input, nullptr);
}

GdiplusSession::~GdiplusSession()
{
    Gdiplus::GdiplusShutdown(m_token);
}

std::shared_ptr<GdiplusSession> GdiplusSession::Shared()
{
    static std::mutex lock;
    // Weak, so this function alone never keeps GDI+ running; once the last holder lets go, the
    // next call starts a new session.
    static std::weak_ptr<GdiplusSession> current;
    std::lock_guard<std::mutex> guard(lock);
    std::shared_ptr<GdiplusSession> session = current.lock();
    if (!session) {
        session = std::make_shared<GdiplusSession>();
        current = session;
    }
    return session;
}

Gdiplus::SolidBrush* GetWidgetBrush()
{
    return &Shared().brush;
}

Gdiplus::StringFormat* GetWidgetStringFormat()
{
    return &Shared().format;
}

Gdiplus::Font* GetTooltipFont()
{
    return Shared().tooltipFont.get();
}

int MeasureSampleTextHeight(Gdiplus::Font* font)
{
    static const int height = [font]() {
        HDC screen = ::GetDC(nullptr);
        int measured = 0;
        {
            Gdiplus::Graphics graphics(screen);
            Gdiplus::RectF box;
            graphics.MeasureString(kTwoGlyphSample, -1, font, Gdiplus::RectF(0, 0, 100, 0), &box);
            // Rounds up: 26.2 becomes 27.199 and is cut to 27, while 26.0 stays 26.
            measured = static_cast<int>(box.Height + 0.999f);
        }
        ::ReleaseDC(nullptr, screen);
        return measured;
    }();
    return height;
}

void FitFontToGlyphBox(int height, LOGFONTW& logFont)
{
    const RECT box = {0, 0, 4 * height, height};
    Utils::FitFontSizeToRect(kOneGlyphSample, logFont, box, height);
}

std::unique_ptr<Gdiplus::Graphics> WidgetGraphics(HDC dc)
{
    std::unique_ptr<Gdiplus::Graphics> graphics(new Gdiplus::Graphics(dc));
    RECT clip;
    // A complex region is reduced to its bounding box; with an empty region or an error no clip is
    // set.
    if (::GetClipBox(dc, &clip) == SIMPLEREGION || ::GetClipBox(dc, &clip) == COMPLEXREGION)
        graphics->SetClip(Gdiplus::Rect(clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top));
    return graphics;
}
