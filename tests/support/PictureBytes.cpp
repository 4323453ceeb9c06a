/*
 * Encodes a GDI+ image into a memory stream and copies the stream out as a string; the cut JPEG is
 * drawn, encoded that way and shortened behind its scan marker. Both report failure as an empty
 * string.
 */
#include "tests/support/PictureBytes.h"

#include <objidl.h>

#include <vector>

namespace TestSupport {

namespace {

bool FindEncoder(const wchar_t* mimeType, CLSID& clsid)
{
    UINT count = 0;
    UINT size = 0;
    if (Gdiplus::GetImageEncodersSize(&count, &size) != Gdiplus::Ok || size == 0)
        return false;
    // Sized in bytes, not by count: the codecs' strings lie behind the array in the same block.
    std::vector<unsigned char> buffer(size);
    auto* encoders = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
    if (Gdiplus::GetImageEncoders(count, size, encoders) != Gdiplus::Ok)
        return false;
    for (UINT i = 0; i < count; ++i) {
        if (_wcsicmp(encoders[i].MimeType, mimeType) == 0) {
            clsid = encoders[i].Clsid;
            return true;
        }
    }
    return false;
}

} // namespace

std::string EncodedBytes(Gdiplus::Image& image, const wchar_t* mimeType)
{
    CLSID encoder = {};
    IStream* stream = nullptr;
    // TRUE lets the stream free its memory on the last Release.
    if (!FindEncoder(mimeType, encoder) || CreateStreamOnHGlobal(nullptr, TRUE, &stream) != S_OK)
        return std::string();
    std::string bytes;
    if (image.Save(stream, &encoder, nullptr) == Gdiplus::Ok) {
        STATSTG stat = {};
        stream->Stat(&stat, STATFLAG_NONAME);
        bytes.resize(static_cast<size_t>(stat.cbSize.QuadPart));
        // Saving leaves the position behind the data, so reading needs a rewind first.
        LARGE_INTEGER start = {};
        stream->Seek(start, STREAM_SEEK_SET, nullptr);
        ULONG read = 0;
        stream->Read(&bytes[0], static_cast<ULONG>(bytes.size()), &read);
        bytes.resize(read);
    }
    stream->Release();
    return bytes;
}

std::string JpegCutInItsScanData()
{
    Gdiplus::Bitmap drawn(64, 64, PixelFormat24bppRGB);
    for (int x = 0; x < 64; ++x) {
        for (int y = 0; y < 64; ++y)
            drawn.SetPixel(x, y, y < 32 ? Gdiplus::Color(255, 220, 20, 20) : Gdiplus::Color(255, 20, 20, 220));
    }
    const std::string jpeg = EncodedBytes(drawn, L"image/jpeg");
    const size_t scan = jpeg.find("\xFF\xDA");
    if (scan == std::string::npos)
        return std::string();
    // With 1000 bytes and the marker at 640, a third of 360 is cut and 880 bytes stay.
    return jpeg.substr(0, jpeg.size() - (jpeg.size() - scan) / 3);
}

bool IsCutJpegTopRed(const Gdiplus::Color& pixel)
{
    // The limits are loose because JPEG shifts colours a little: the red was drawn with 220 and 20
    // here, the blue with 20 and 220.
    return pixel.GetR() > 180 && pixel.GetB() < 80;
}

} // namespace TestSupport
