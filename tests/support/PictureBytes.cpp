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
    if (!FindEncoder(mimeType, encoder) || CreateStreamOnHGlobal(nullptr, TRUE, &stream) != S_OK)
        return std::string();
    std::string bytes;
    if (image.Save(stream, &encoder, nullptr) == Gdiplus::Ok) {
        STATSTG stat = {};
        stream->Stat(&stat, STATFLAG_NONAME);
        bytes.resize(static_cast<size_t>(stat.cbSize.QuadPart));
        LARGE_INTEGER start = {};
        stream->Seek(start, STREAM_SEEK_SET, nullptr);
        ULONG read = 0;
        stream->Read(&bytes[0], static_cast<ULONG>(bytes.size()), &read);
        bytes.resize(read);
    }
    stream->Release();
    return bytes;
}

} // namespace TestSupport
