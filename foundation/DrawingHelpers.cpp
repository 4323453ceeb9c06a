#include "foundation/DrawingHelpers.h"

#include <cmath>
#include <functional>
#include <memory>

namespace Utils {

namespace {

Gdiplus::RectF MeasureBox(Gdiplus::Graphics* graphics, Gdiplus::Font* font, const wchar_t* text,
                          const Gdiplus::RectF& layout)
{
    Gdiplus::RectF box;
    if (graphics != nullptr && font != nullptr && text != nullptr)
        graphics->MeasureString(text, -1, font, layout, &box);
    return box;
}

int CeilToInt(Gdiplus::REAL value)
{
    return static_cast<int>(std::ceil(value));
}

// A screen DC with a graphics on it for one measuring call.
class ScreenGraphics {
public:
    ScreenGraphics() : m_dc(::GetDC(nullptr)), m_graphics(m_dc) { }
    ~ScreenGraphics() { ::ReleaseDC(nullptr, m_dc); }

    ScreenGraphics(const ScreenGraphics&) = delete;
    ScreenGraphics& operator=(const ScreenGraphics&) = delete;

    HDC Dc() const { return m_dc; }
    Gdiplus::Graphics* Graphics() { return &m_graphics; }

private:
    HDC m_dc;
    Gdiplus::Graphics m_graphics;
};

// The font `logFont` describes, or the DC's current font.
std::unique_ptr<Gdiplus::Font> MakeFont(HDC dc, const LOGFONTW* logFont)
{
    if (logFont != nullptr)
        return std::unique_ptr<Gdiplus::Font>(new Gdiplus::Font(dc, logFont));
    return std::unique_ptr<Gdiplus::Font>(new Gdiplus::Font(dc));
}

// The bisection shared by the three fitting functions: each trial height is written into `logFont` and
// measured with `measure`. Returns the height the search settles on, which `logFont` then holds too.
int Bisect(LOGFONTW& logFont, int largest, int target,
           const std::function<int(Gdiplus::Graphics*, Gdiplus::Font*)>& measure)
{
    ScreenGraphics screen;
    int low = 8;
    int high = largest + 1;
    for (;;) {
        const int step = (high - low) / 2;
        const int trial = low + step;
        logFont.lfHeight = trial;
        int measured;
        {
            Gdiplus::Font font(screen.Dc(), &logFont);
            measured = measure(screen.Graphics(), &font);
        }
        if (measured == target)
            return trial;
        if (measured < target)
            low = trial;
        else
            high = trial;
        if (step == 0)
            return low;
    }
}

} // namespace

int MeasureTextWidth(Gdiplus::Graphics* graphics, Gdiplus::Font* font, const wchar_t* text, int height)
{
    const Gdiplus::RectF layout(0.0f, 0.0f, 0.0f, static_cast<Gdiplus::REAL>(height));
    return CeilToInt(MeasureBox(graphics, font, text, layout).Width);
}

int MeasureTextHeight(Gdiplus::Graphics* graphics, Gdiplus::Font* font, const wchar_t* text, int width)
{
    const Gdiplus::RectF layout(0.0f, 0.0f, static_cast<Gdiplus::REAL>(width), 0.0f);
    return CeilToInt(MeasureBox(graphics, font, text, layout).Height);
}

int MeasureFontTextWidth(const LOGFONTW* logFont, const wchar_t* text, int height)
{
    ScreenGraphics screen;
    const std::unique_ptr<Gdiplus::Font> font = MakeFont(screen.Dc(), logFont);
    return MeasureTextWidth(screen.Graphics(), font.get(), text, height);
}

int MeasureFontTextHeight(const LOGFONTW* logFont, const wchar_t* text, int width)
{
    ScreenGraphics screen;
    const std::unique_ptr<Gdiplus::Font> font = MakeFont(screen.Dc(), logFont);
    return MeasureTextHeight(screen.Graphics(), font.get(), text, width);
}

SIZE MeasureTextSize(const wchar_t* text, Gdiplus::Font* font)
{
    ScreenGraphics screen;
    const Gdiplus::RectF box = MeasureBox(screen.Graphics(), font, text, Gdiplus::RectF());
    return SIZE{CeilToInt(box.Width), CeilToInt(box.Height)};
}

int FitFontSizeToWidth(const LOGFONTW& logFont, const wchar_t* text, int targetWidth, int largest)
{
    LOGFONTW copy = logFont;
    return Bisect(copy, largest, targetWidth, [&](Gdiplus::Graphics* graphics, Gdiplus::Font* font) {
        const int height = MeasureTextHeight(graphics, font, text, targetWidth);
        return MeasureTextWidth(graphics, font, text, height);
    });
}

void FitFontSizeToHeight(const wchar_t* text, LOGFONTW& logFont, int targetHeight)
{
    Bisect(logFont, targetHeight, targetHeight, [&](Gdiplus::Graphics* graphics, Gdiplus::Font* font) {
        const int width = MeasureTextWidth(graphics, font, text, targetHeight);
        return MeasureTextHeight(graphics, font, text, width);
    });
}

void FitFontSizeToRect(const wchar_t* text, LOGFONTW& logFont, const RECT& box, int largest)
{
    Bisect(logFont, largest, box.bottom, [&](Gdiplus::Graphics* graphics, Gdiplus::Font* font) {
        return MeasureTextHeight(graphics, font, text, box.right);
    });
}

Gdiplus::Bitmap* LoadBitmapFile(const wchar_t* path)
{
    if (path == nullptr)
        return nullptr;
    Gdiplus::Bitmap* bitmap = new Gdiplus::Bitmap(path, FALSE);
    if (bitmap->GetLastStatus() != Gdiplus::Ok) {
        delete bitmap;
        return nullptr;
    }
    return bitmap;
}

} // namespace Utils
