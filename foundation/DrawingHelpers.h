#pragma once

// Text measuring with GDI+, the bisection that fits a font height to a width, a height or a box, and
// image files as GDI+ bitmaps. GDI+ must have been started in the process. Measuring makes a screen DC
// and a graphics per call: measure once per layout, not per paint.

#include <windows.h>

#include <gdiplus.h>

#include <map>
#include <memory>
#include <string>

namespace Utils {

// Width of `text` laid out in a box of unlimited width and the given height, rounded up.
int MeasureTextWidth(Gdiplus::Graphics* graphics, Gdiplus::Font* font, const wchar_t* text, int height);
// Height of `text` laid out in a box of the given width and unlimited height, rounded up.
int MeasureTextHeight(Gdiplus::Graphics* graphics, Gdiplus::Font* font, const wchar_t* text, int width);

// `text` when it is at most `width` wide in the font, else its longest start followed by "…" that is
// (just "…" when not even one character fits). GDI+ under Wine ignores a format's ellipsis trimming and
// draws a line too long for its box cut off, with nothing to show that it goes on.
std::wstring FitTextToWidth(Gdiplus::Graphics* graphics, Gdiplus::Font* font, const std::wstring& text, int width);

// The two above on a screen DC, in the font `logFont` describes, or the DC's current font when it is null.
int MeasureFontTextWidth(const LOGFONTW* logFont, const wchar_t* text, int height);
int MeasureFontTextHeight(const LOGFONTW* logFont, const wchar_t* text, int width);

// The bounding box of `text` laid out without limits, rounded up.
SIZE MeasureTextSize(const wchar_t* text, Gdiplus::Font* font);

// The largest lfHeight from 8 up to `largest` at which `text` is as wide as `targetWidth` (or the
// nearest height the bisection reaches); `logFont` is not changed.
int FitFontSizeToWidth(const LOGFONTW& logFont, const wchar_t* text, int targetWidth, int largest);
// FitFontSizeToWidth for many texts in one face: the font of each trial height is made once and kept,
// and making it is most of a fit's time; the height the last text got is tried first.
class FontWidthFitter {
public:
    explicit FontWidthFitter(const LOGFONTW& logFont);
    ~FontWidthFitter();

    FontWidthFitter(const FontWidthFitter&) = delete;
    FontWidthFitter& operator=(const FontWidthFitter&) = delete;

    int Fit(const wchar_t* text, int targetWidth, int largest);

private:
    LOGFONTW m_logFont;
    std::map<int, std::unique_ptr<Gdiplus::Font>> m_fonts;
    // The last fit that bisected: its target width, largest height and the height found.
    int m_lastWidth = 0;
    int m_lastLargest = 0;
    int m_lastHeight = 0;
};
// Fits lfHeight (8 up to `targetHeight`) so that `text` is `targetHeight` high; written into `logFont`.
void FitFontSizeToHeight(const wchar_t* text, LOGFONTW& logFont, int targetHeight);
// Fits lfHeight (8 up to `largest`) so that `text` wrapped at box.right is box.bottom high; written
// into `logFont`.
void FitFontSizeToRect(const wchar_t* text, LOGFONTW& logFont, const RECT& box, int largest);

// A new bitmap of the image file (no embedded colour management), owned by the caller; null when GDI+
// reports any error.
Gdiplus::Bitmap* LoadBitmapFile(const wchar_t* path);
// The same, read into memory first and decoded from there: the bitmap keeps no file open, so the file
// can be replaced while the picture is shown. Null for a file that cannot be read or decoded, and for one
// whose header claims a picture too large to decode (IsDecodablePicture).
Gdiplus::Bitmap* LoadBitmapFromMemory(const wchar_t* path);
// The decoding step of LoadBitmapFromMemory: the bytes decoded into a bitmap of its own, with the
// decoder's reads stopping at their end whatever lengths they claim. Null when they do not decode. It
// checks no header: callers ask IsDecodablePicture first.
Gdiplus::Bitmap* DecodeBitmap(const unsigned char* data, size_t size);
// Whether the file can be read and its header allows decoding it (IsDecodablePicture): checked before a
// file a phone sent goes to a decoder that reads it itself.
bool IsDecodablePictureFile(const wchar_t* path);

} // namespace Utils
