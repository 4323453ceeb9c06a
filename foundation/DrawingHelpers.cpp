#include "foundation/DrawingHelpers.h"

#include <objidl.h>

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

namespace {

// Pictures larger than this are not photos or answer pages; reading them would only exhaust memory.
const LONGLONG kLargestPictureFile = 256LL * 1024 * 1024;

// The whole file in a movable global block, which the stream made on it frees; null when unreadable.
HGLOBAL ReadWholeFile(const wchar_t* path)
{
    HANDLE file = ::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return nullptr;
    LARGE_INTEGER size = {};
    HGLOBAL block = nullptr;
    if (::GetFileSizeEx(file, &size) && size.QuadPart > 0 && size.QuadPart <= kLargestPictureFile)
        block = ::GlobalAlloc(GMEM_MOVEABLE, static_cast<SIZE_T>(size.QuadPart));
    if (block) {
        void* bytes = ::GlobalLock(block);
        DWORD read = 0;
        const BOOL ok = ::ReadFile(file, bytes, static_cast<DWORD>(size.QuadPart), &read, nullptr);
        ::GlobalUnlock(block);
        if (!ok || read != static_cast<DWORD>(size.QuadPart)) {
            ::GlobalFree(block);
            block = nullptr;
        }
    }
    ::CloseHandle(file);
    return block;
}

} // namespace

Gdiplus::Bitmap* LoadBitmapFromMemory(const wchar_t* path)
{
    if (path == nullptr)
        return nullptr;
    HGLOBAL block = ReadWholeFile(path);
    if (!block)
        return nullptr;
    IStream* stream = nullptr;
    if (FAILED(::CreateStreamOnHGlobal(block, TRUE, &stream))) {
        ::GlobalFree(block);
        return nullptr;
    }
    Gdiplus::Bitmap* copy = nullptr;
    {
        // A decoded bitmap reads its stream for as long as it lives: the pixels are copied out into a
        // bitmap of their own, so that the stream and its memory go now.
        Gdiplus::Bitmap decoded(stream, FALSE);
        if (decoded.GetLastStatus() == Gdiplus::Ok) {
            const INT width = static_cast<INT>(decoded.GetWidth());
            const INT height = static_cast<INT>(decoded.GetHeight());
            copy = new Gdiplus::Bitmap(width, height, PixelFormat32bppPARGB);
            bool drawn = false;
            if (copy->GetLastStatus() == Gdiplus::Ok) {
                Gdiplus::Graphics graphics(copy);
                drawn = graphics.DrawImage(&decoded, 0, 0, width, height) == Gdiplus::Ok;
            }
            if (!drawn) {
                delete copy;
                copy = nullptr;
            }
        }
    }
    stream->Release();
    return copy;
}

} // namespace Utils
