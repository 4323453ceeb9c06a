// Pictures decoded through GDI+ into premultiplied bitmaps, which GDI+ draws fastest.
#include "platform/htmlengine/Images.h"

#include "platform/htmlengine/Fonts.h"

#include <objidl.h>

namespace hl {

namespace {

// Larger pictures are not decoded: their premultiplied copy alone would take a gigabyte.
constexpr int kMaxPictureSide = 16384;

// A stream over a copy of the bytes; GDI+ reads the picture from it.
IStream* streamOver(const std::vector<unsigned char>& data)
{
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, data.size());
    if (!mem)
        return nullptr;
    void* bytes = GlobalLock(mem);
    memcpy(bytes, data.data(), data.size());
    GlobalUnlock(mem);
    IStream* stream = nullptr;
    if (FAILED(CreateStreamOnHGlobal(mem, TRUE, &stream))) {
        GlobalFree(mem);
        return nullptr;
    }
    return stream;
}

} // namespace

std::shared_ptr<Image> decodeImage(const std::vector<unsigned char>& data)
{
    ensureGdiplus();
    auto image = std::make_shared<Image>();
    if (data.empty())
        return image;
    IStream* stream = streamOver(data);
    if (!stream)
        return image;
    {
        // The decoder reads from the stream lazily, so the picture is copied out before it goes.
        Gdiplus::Bitmap source(stream);
        const int width = static_cast<int>(source.GetWidth()), height = static_cast<int>(source.GetHeight());
        if (source.GetLastStatus() == Gdiplus::Ok && width > 0 && height > 0 && width <= kMaxPictureSide &&
            height <= kMaxPictureSide) {
            std::unique_ptr<Gdiplus::Bitmap> copy(new Gdiplus::Bitmap(width, height, PixelFormat32bppPARGB));
            if (copy->GetLastStatus() == Gdiplus::Ok) {
                Gdiplus::Graphics graphics(copy.get());
                graphics.DrawImage(&source, 0, 0, width, height);
                image->bitmap = std::move(copy);
                image->width = width;
                image->height = height;
            }
        }
    }
    stream->Release();
    return image;
}

} // namespace hl
