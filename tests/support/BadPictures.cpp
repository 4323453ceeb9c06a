/*
 * Makes the bytes of damaged picture files. Some start from a small picture that GDI+ encodes in
 * memory, whose bytes are then overwritten, extended or cut at a known offset; others are random
 * or written out by hand. BadPictures gathers them in one list, each with a label for failure
 * messages and, where it applies, the flag for refusal by the header.
 */
#include "tests/support/BadPictures.h"

#include "tests/support/PictureBytes.h"

#include <windows.h>

#include <gdiplus.h>
#include <objidl.h>

#include <random>

namespace TestSupport {

namespace {

const int kRandomSeeds = 12;

// Where the frame header's size fields start (its height, then its width), or npos without one.
size_t FrameSizeOffset(const std::string& jpeg)
{
    // Looks at every byte after the start marker instead of stepping by segment lengths. The bound
    // keeps at + 8, the last size byte, inside the string, so a caller can write all four.
    for (size_t at = 2; at + 9 < jpeg.size(); ++at) {
        const unsigned char marker = static_cast<unsigned char>(jpeg[at + 1]);
        // The marker takes 2 bytes, the segment length 2 and the sample precision 1, so the height
        // starts 5 bytes on. C0 is a baseline frame, C2 a progressive one.
        if (static_cast<unsigned char>(jpeg[at]) == 0xFF && (marker == 0xC0 || marker == 0xC2))
            return at + 5;
    }
    return std::string::npos;
}

} // namespace

std::string SmallJpeg()
{
    Gdiplus::Bitmap bitmap(16, 12, PixelFormat24bppRGB);
    for (int x = 0; x < 16; ++x) {
        for (int y = 0; y < 12; ++y)
            bitmap.SetPixel(x, y, Gdiplus::Color(255, static_cast<BYTE>(15 * x), static_cast<BYTE>(20 * y), 90));
    }
    return EncodedBytes(bitmap, L"image/jpeg");
}

std::string JpegClaiming(int width, int height)
{
    std::string jpeg = SmallJpeg();
    const size_t at = FrameSizeOffset(jpeg);
    if (at == std::string::npos)
        return std::string();
    // JPEG stores the high byte first and the height before the width: 12000 is 0x2EE0, written as
    // 2E E0. Values above 65535 would lose their upper bits.
    jpeg[at] = static_cast<char>(height >> 8);
    jpeg[at + 1] = static_cast<char>(height);
    jpeg[at + 2] = static_cast<char>(width >> 8);
    jpeg[at + 3] = static_cast<char>(width);
    return jpeg;
}

std::string RandomJpeg(unsigned seed, size_t size)
{
    std::mt19937 random(seed);
    std::string bytes = "\xFF\xD8\xFF\xE0";
    for (size_t i = 0; i < size; ++i)
        bytes += static_cast<char>(random() & 0xFF);
    return bytes + "\xFF\xD9";
}

std::string SmallPng()
{
    Gdiplus::Bitmap bitmap(16, 12, PixelFormat24bppRGB);
    for (int x = 0; x < 16; ++x) {
        for (int y = 0; y < 12; ++y)
            bitmap.SetPixel(x, y, Gdiplus::Color(255, 90, static_cast<BYTE>(15 * x), static_cast<BYTE>(20 * y)));
    }
    return EncodedBytes(bitmap, L"image/png");
}

std::string PngWithTextClaiming(unsigned long length)
{
    const std::string png = SmallPng();
    // The signature's 8 bytes and the IHDR chunk's 25: the text chunk goes right after them.
    const size_t afterHeader = 33;
    if (png.size() < afterHeader)
        return std::string();
    // PNG lengths are big-endian too: 0x7FFFFF00 becomes 7F FF FF 00. The chunk really carries 15
    // bytes of data: "Comment", a zero and "a photo".
    std::string chunk = {static_cast<char>(length >> 24), static_cast<char>(length >> 16),
                         static_cast<char>(length >> 8), static_cast<char>(length)};
    chunk += "tEXtComment";
    // The zero that ends the keyword is added by count because a literal would stop at it. The
    // last four zeros take the place of the chunk's checksum.
    chunk += std::string(1, '\0') + "a photo" + std::string(4, '\0');
    return png.substr(0, afterHeader) + chunk + png.substr(afterHeader);
}

std::string JpegWithTableRunningPastTheEnd()
{
    const unsigned char bytes[] = {
        0xFF, 0xD8, // start
        0xFF, 0xC0, 0x00, 0x11, 0x08, 0x00, 0x10, 0x00, 0x10, 0x03, 1, 0x22, 0, 2, 0x11, 1,  3,  0x11, 1, // frame
        0xFF, 0xDB, 0xFF, 0xFF, 0x00, 1,    2,    3,    4,    5,    6, 7,    8, 9, 10,   11, 12, 13,   14, 15, // table
    };
    static_assert(sizeof(bytes) == 41, "the 41 bytes that crashed the decoder over a global block");
    return std::string(reinterpret_cast<const char*>(bytes), sizeof(bytes));
}

std::vector<BadPicture> BadPictures()
{
    std::vector<BadPicture> pictures;
    for (unsigned seed = 1; seed <= kRandomSeeds; ++seed)
        pictures.push_back({"random bytes inside JPEG markers", RandomJpeg(seed)});
    const std::string jpeg = SmallJpeg();
    const size_t frame = FrameSizeOffset(jpeg);
    // Cutting at the size offset keeps the frame marker but drops height and width; 20 bytes is
    // the fallback when no frame was found.
    pictures.push_back(
        {"a JPEG cut inside its headers", jpeg.substr(0, frame == std::string::npos ? 20 : frame), true});
    pictures.push_back({"a few hundred bytes claiming 12000 x 12000", JpegClaiming(12000, 12000), true});
    pictures.push_back(
        {"a sound frame header, then a table running past the end", JpegWithTableRunningPastTheEnd(), true});
    pictures.push_back({"a PNG whose text chunk claims two gigabytes", PngWithTextClaiming(0x7FFFFF00UL), true});
    // The closing IEND chunk is 12 bytes long, so taking off 20 also removes 8 bytes of what
    // precedes it.
    pictures.push_back({"a PNG cut inside its pixel data", SmallPng().substr(0, SmallPng().size() - 20), true});
    pictures.push_back({"an empty file", std::string(), true});
    pictures.push_back({"text named as a JPEG", "这不是图片 (not a picture)\r\n"});
    return pictures;
}

} // namespace TestSupport
