#include "foundation/DrawingHelpers.h"

#include "foundation/PictureSize.h"

#include <objidl.h>
#include <shlwapi.h>

#include <cmath>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <vector>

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

// The font of height `height` from `fonts`, made there from `logFont` when missing (so all of `fonts`
// must be of `logFont`'s face).
Gdiplus::Font* FontOfHeight(std::map<int, std::unique_ptr<Gdiplus::Font>>& fonts, LOGFONTW logFont, int height, HDC dc)
{
    std::unique_ptr<Gdiplus::Font>& font = fonts[height];
    if (!font) {
        logFont.lfHeight = height;
        font = MakeFont(dc, &logFont);
    }
    return font.get();
}

// The bisection shared by the three fitting functions: each trial height is measured with `measure`, in
// the font of that height from `fonts` (FontOfHeight). Returns the height the search settles on, the
// last one tried, which `logFont` then holds too.
int Bisect(LOGFONTW& logFont, int largest, int target,
           const std::function<int(Gdiplus::Graphics*, Gdiplus::Font*)>& measure,
           std::map<int, std::unique_ptr<Gdiplus::Font>>& fonts)
{
    ScreenGraphics screen;
    int low = 8;
    int high = largest + 1;
    for (;;) {
        const int step = (high - low) / 2;
        const int trial = low + step;
        logFont.lfHeight = trial;
        const int measured = measure(screen.Graphics(), FontOfHeight(fonts, logFont, trial, screen.Dc()));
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

// The width of `text` on one line, rounded up. Unbounded, a text is as wide as within its own height (or
// any taller box): one measure tells.
int LineWidth(Gdiplus::Graphics* graphics, Gdiplus::Font* font, const wchar_t* text)
{
    return CeilToInt(MeasureBox(graphics, font, text, Gdiplus::RectF()).Width);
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

std::wstring FitTextToWidth(Gdiplus::Graphics* graphics, Gdiplus::Font* font, const std::wstring& text, int width)
{
    if (LineWidth(graphics, font, text.c_str()) <= width)
        return text;
    const int height = MeasureTextHeight(graphics, font, text.c_str(), 0);
    // The longest start that fits with the ellipsis: widths grow with the length, so a bisection finds it.
    size_t fits = 0;
    size_t tooLong = text.size();
    while (tooLong - fits > 1) {
        const size_t trial = fits + (tooLong - fits) / 2;
        if (MeasureTextWidth(graphics, font, (text.substr(0, trial) + L"…").c_str(), height) <= width)
            fits = trial;
        else
            tooLong = trial;
    }
    // A character outside the basic plane is two units: never keep half of it.
    if (fits > 0 && IS_HIGH_SURROGATE(text[fits - 1]))
        --fits;
    return text.substr(0, fits) + L"…";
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
    return FontWidthFitter(logFont).Fit(text, targetWidth, largest);
}

FontWidthFitter::FontWidthFitter(const LOGFONTW& logFont) : m_logFont(logFont)
{
}

FontWidthFitter::~FontWidthFitter() = default;

int FontWidthFitter::Fit(const wchar_t* text, int targetWidth, int largest)
{
    // Texts alike (the lesson cards' creation times) mostly get the height the text before got. Widths grow
    // with the height: when this text is narrower than the target at that height and wider one above (or
    // that height is the largest), every trial of the bisection below it falls short and every one above
    // passes, so the bisection would end there too: two measures instead of its four or five.
    const int last = m_lastHeight;
    if (m_lastWidth == targetWidth && m_lastLargest == largest && last >= 8 && last <= largest) {
        ScreenGraphics screen;
        if (LineWidth(screen.Graphics(), FontOfHeight(m_fonts, m_logFont, last, screen.Dc()), text) < targetWidth &&
            (last == largest ||
             LineWidth(screen.Graphics(), FontOfHeight(m_fonts, m_logFont, last + 1, screen.Dc()), text) > targetWidth))
            return last;
    }
    LOGFONTW trial = m_logFont;
    const int height = Bisect(
        trial, largest, targetWidth,
        [&](Gdiplus::Graphics* graphics, Gdiplus::Font* font) { return LineWidth(graphics, font, text); }, m_fonts);
    m_lastWidth = targetWidth;
    m_lastLargest = largest;
    m_lastHeight = height;
    return height;
}

void FitFontSizeToHeight(const wchar_t* text, LOGFONTW& logFont, int targetHeight)
{
    std::map<int, std::unique_ptr<Gdiplus::Font>> fonts;
    Bisect(
        logFont, targetHeight, targetHeight,
        [&](Gdiplus::Graphics* graphics, Gdiplus::Font* font) {
            const int width = MeasureTextWidth(graphics, font, text, targetHeight);
            return MeasureTextHeight(graphics, font, text, width);
        },
        fonts);
}

void FitFontSizeToRect(const wchar_t* text, LOGFONTW& logFont, const RECT& box, int largest)
{
    std::map<int, std::unique_ptr<Gdiplus::Font>> fonts;
    Bisect(
        logFont, largest, box.bottom,
        [&](Gdiplus::Graphics* graphics, Gdiplus::Font* font) {
            return MeasureTextHeight(graphics, font, text, box.right);
        },
        fonts);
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

// The whole file; false when it cannot be read, is empty or is larger than any picture.
bool ReadWholeFile(const wchar_t* path, std::vector<unsigned char>& bytes)
{
    HANDLE file = ::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER size = {};
    bool ok = ::GetFileSizeEx(file, &size) && size.QuadPart > 0 && size.QuadPart <= kLargestPictureFile;
    if (ok) {
        bytes.resize(static_cast<size_t>(size.QuadPart));
        DWORD read = 0;
        ok = ::ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) && read == bytes.size();
    }
    ::CloseHandle(file);
    return ok;
}

} // namespace

bool IsDecodablePictureFile(const wchar_t* path)
{
    std::vector<unsigned char> bytes;
    return path != nullptr && ReadWholeFile(path, bytes) && IsDecodablePicture(bytes.data(), bytes.size());
}

Gdiplus::Bitmap* LoadBitmapFromMemory(const wchar_t* path)
{
    std::vector<unsigned char> bytes;
    if (path == nullptr || !ReadWholeFile(path, bytes) || !IsDecodablePicture(bytes.data(), bytes.size()))
        return nullptr;
    if (LacksJpegEndMarker(bytes.data(), bytes.size()))
        bytes.insert(bytes.end(), std::begin(kJpegEndMarker), std::end(kJpegEndMarker));
    return DecodeBitmap(bytes.data(), bytes.size());
}

Gdiplus::Bitmap* DecodeBitmap(const unsigned char* data, size_t size)
{
    if (data == nullptr || size == 0)
        return nullptr;
    // A stream over a global block lets a seek pass the data's end and reads on from there under Wine; a
    // JPEG's segment lengths, which are whatever the phone sent, then walk the decoder out of the block.
    // The memory stream's reads stop at the end.
    IStream* stream = ::SHCreateMemStream(data, static_cast<UINT>(size));
    if (stream == nullptr)
        return nullptr;
    Gdiplus::Bitmap* copy = nullptr;
    {
        // A decoded bitmap reads its stream for as long as it lives: the pixels are copied out into a
        // bitmap of their own, so that the stream and its memory go now.
        Gdiplus::Bitmap decoded(stream, FALSE);
        const INT width = static_cast<INT>(decoded.GetWidth());
        const INT height = static_cast<INT>(decoded.GetHeight());
        if (decoded.GetLastStatus() == Gdiplus::Ok && IsDecodableSize(width, height)) {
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
