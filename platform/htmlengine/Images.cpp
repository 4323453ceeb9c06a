#include "platform/htmlengine/Images.h"

#include "platform/htmlengine/Fonts.h"

#include <objidl.h>

namespace hl {

namespace {

// A stream over a copy of the bytes; GDI+ reads the picture from it.
IStream* streamOver(const std::vector<unsigned char>& data)
{
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, data.size());
    if (!mem)
        return nullptr;
    void* p = GlobalLock(mem);
    memcpy(p, data.data(), data.size());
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
        int w = static_cast<int>(source.GetWidth()), h = static_cast<int>(source.GetHeight());
        if (source.GetLastStatus() == Gdiplus::Ok && w > 0 && h > 0 && w <= 16384 && h <= 16384) {
            std::unique_ptr<Gdiplus::Bitmap> copy(new Gdiplus::Bitmap(w, h, PixelFormat32bppPARGB));
            if (copy->GetLastStatus() == Gdiplus::Ok) {
                Gdiplus::Graphics g(copy.get());
                g.DrawImage(&source, 0, 0, w, h);
                image->bitmap = std::move(copy);
                image->width = w;
                image->height = h;
            }
        }
    }
    stream->Release();
    return image;
}

} // namespace hl
