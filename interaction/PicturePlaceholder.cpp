/*
 * Paints a fixed-size bitmap in memory: background, frame, diagonal cross, then a cleared band
 * with the message. The order matters, because the band has to erase the middle of the cross
 * before the text goes on top.
 */
#include "interaction/PicturePlaceholder.h"

#include "foundation/SystemFonts.h"

const wchar_t kPicturePlaceholderText[] = L"图片无法显示";

namespace {

// A photo's shape, small enough that the viewer's fit shows it at about its size.
const int kWidth = 480;
const int kHeight = 360;
const Gdiplus::ARGB kFill = 0xFFE6E6E6;
const Gdiplus::ARGB kFrame = 0xFFA0A0A0;
const Gdiplus::ARGB kInk = 0xFF505050;
const Gdiplus::REAL kTextHeight = 28.0f;
const Gdiplus::REAL kBandInset = 5.0f;

} // namespace

std::shared_ptr<Gdiplus::Bitmap> NewPicturePlaceholder()
{
    auto picture = std::make_shared<Gdiplus::Bitmap>(kWidth, kHeight, PixelFormat32bppPARGB);
    if (picture->GetLastStatus() != Gdiplus::Ok)
        return nullptr;
    Gdiplus::Graphics graphics(picture.get());
    graphics.Clear(Gdiplus::Color(kFill));
    Gdiplus::Pen frame{Gdiplus::Color(kFrame), 3.0f};
    // GDI+ takes a width and height here, so the right edge lies at 2 + 475 = 477 and the bottom
    // at 2 + 355 = 357, the corners where the cross ends.
    graphics.DrawRectangle(&frame, 2, 2, kWidth - 5, kHeight - 5);
    // A cross over the frame, as a missing picture is drawn.
    Gdiplus::Pen cross{Gdiplus::Color(kFrame), 1.0f};
    graphics.DrawLine(&cross, 2, 2, kWidth - 3, kHeight - 3);
    graphics.DrawLine(&cross, 2, kHeight - 3, kWidth - 3, 2);
    const Gdiplus::FontFamily family(Utils::SystemFonts::Instance()->Message().lfFaceName);
    // A font family that is not installed is replaced by the generic sans serif. The size is in
    // pixels, so the text keeps its proportion to the picture at any screen resolution.
    const Gdiplus::Font font(family.IsAvailable() ? &family : Gdiplus::FontFamily::GenericSansSerif(), kTextHeight,
                             Gdiplus::FontStyleRegular, Gdiplus::UnitPixel);
    Gdiplus::StringFormat format;
    format.SetAlignment(Gdiplus::StringAlignmentCenter);
    format.SetLineAlignment(Gdiplus::StringAlignmentCenter);
    const Gdiplus::RectF box(0, kHeight / 3.0f, static_cast<Gdiplus::REAL>(kWidth), kHeight / 3.0f);
    // The text's band covers the cross, not the frame.
    Gdiplus::SolidBrush fill{Gdiplus::Color(kFill)};
    // The band runs from x = 5 to 475 and y = 120 to 240. The 3-pixel frame is centred on x = 2
    // and x = 477, so it stays clear of the band.
    graphics.FillRectangle(&fill, box.X + kBandInset, box.Y, box.Width - 2 * kBandInset, box.Height);
    Gdiplus::SolidBrush ink{Gdiplus::Color(kInk)};
    graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAliasGridFit);
    graphics.DrawString(kPicturePlaceholderText, -1, &font, box, &format, &ink);
    return picture;
}
