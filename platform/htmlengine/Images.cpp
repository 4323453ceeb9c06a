// Pictures decoded through GDI+ into premultiplied bitmaps, which GDI+ draws fastest.
#include "platform/htmlengine/Images.h"

#include "foundation/PictureSize.h"
#include "platform/htmlengine/Fonts.h"

#include <objidl.h>
#include <shlwapi.h>

#include <iterator>

namespace hl {

std::shared_ptr<Image> decodeImage(const std::vector<unsigned char>& file)
{
    ensureGdiplus();
    auto image = std::make_shared<Image>();
    if (!Utils::IsDecodablePicture(file.data(), file.size()))
        return image;
    // A JPEG cut short shows the rows it holds once it is given the end marker it lacks.
    std::vector<unsigned char> completed;
    if (Utils::LacksJpegEndMarker(file.data(), file.size())) {
        completed.reserve(file.size() + sizeof(Utils::kJpegEndMarker));
        completed.assign(file.begin(), file.end());
        completed.insert(completed.end(), std::begin(Utils::kJpegEndMarker), std::end(Utils::kJpegEndMarker));
    }
    const std::vector<unsigned char>& data = completed.empty() ? file : completed;
    // A stream whose reads stop at the data's end: a global block's stream lets a seek pass it, and a
    // JPEG's segment lengths send the decoder there.
    IStream* stream = SHCreateMemStream(data.data(), static_cast<UINT>(data.size()));
    if (!stream)
        return image;
    {
        // The decoder reads from the stream lazily, so the picture is copied out before it goes.
        Gdiplus::Bitmap source(stream);
        const int width = static_cast<int>(source.GetWidth()), height = static_cast<int>(source.GetHeight());
        if (source.GetLastStatus() == Gdiplus::Ok && Utils::IsDecodableSize(width, height)) {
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
