#include "foundation/PictureSize.h"

#include <cstring>

namespace Utils {

namespace {

unsigned BigEndian16(const unsigned char* p)
{
    return static_cast<unsigned>(p[0]) << 8 | p[1];
}

unsigned long BigEndian32(const unsigned char* p)
{
    return static_cast<unsigned long>(p[0]) << 24 | static_cast<unsigned long>(p[1]) << 16 |
        static_cast<unsigned long>(p[2]) << 8 | p[3];
}

unsigned LittleEndian16(const unsigned char* p)
{
    return static_cast<unsigned>(p[1]) << 8 | p[0];
}

long LittleEndian32(const unsigned char* p)
{
    return static_cast<long>(static_cast<unsigned long>(p[3]) << 24 | static_cast<unsigned long>(p[2]) << 16 |
                             static_cast<unsigned long>(p[1]) << 8 | p[0]);
}

bool StartsWith(const unsigned char* data, size_t size, const char* magic, size_t length)
{
    return size >= length && std::memcmp(data, magic, length) == 0;
}

// Sizes beyond an int are refused as they are: stored as -1, which no check lets through.
int AsSide(unsigned long value)
{
    return value > 0x7FFFFFFFUL ? -1 : static_cast<int>(value);
}

bool IsJpeg(const unsigned char* data, size_t size)
{
    return size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

// Markers that stand alone, without a length: TEM, the restart markers RST0 to RST7 and SOI.
bool IsStandAloneMarker(unsigned char marker)
{
    return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8);
}

// The next marker at or after `at` that heads a segment or ends the picture, with `at` moved past it onto
// the segment's length; 0 once the bytes end. Bytes between markers (entropy-coded data, where a 0xFF is
// always followed by a stuffed 0x00 or a marker), fill bytes and stand-alone markers are passed over.
unsigned char NextJpegMarker(const unsigned char* data, size_t size, size_t& at)
{
    while (at + 1 < size) {
        if (data[at] != 0xFF) {
            ++at;
            continue;
        }
        const unsigned char marker = data[at + 1];
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        at += 2;
        if (marker != 0x00 && !IsStandAloneMarker(marker))
            return marker;
    }
    return 0;
}

// Walks the segments the way a decoder does: stray bytes between segments are skipped up to the next
// marker, markers without a length stand alone, and the first frame header (SOF0 to SOF15 but the
// table markers DHT, JPG and DAC) gives the size. The scan data starts after SOS: no frame header then.
bool ReadJpegSize(const unsigned char* data, size_t size, int& width, int& height)
{
    size_t at = 2;
    while (const unsigned char marker = NextJpegMarker(data, size, at)) {
        if (marker == 0xD9 || marker == 0xDA || at + 2 > size)
            return false;
        const size_t length = BigEndian16(data + at);
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (length < 7 || at + 7 > size)
                return false;
            height = static_cast<int>(BigEndian16(data + at + 3));
            width = static_cast<int>(BigEndian16(data + at + 5));
            return true;
        }
        if (length < 2)
            return false;
        at += length;
    }
    return false;
}

// Every segment of a JPEG lies within the file: the headers up to the first scan, then each segment
// between scans (a progressive JPEG's further tables and scan headers). The entropy-coded data between
// them may end early: a cut photo still shows its top, as in any viewer. A length past the end is what
// a decoder reads as its allocation or walks its stream by, whatever the bytes hold.
bool JpegSegmentsFit(const unsigned char* data, size_t size)
{
    // The walk passes over entropy-coded data, so it finds the segments between the scans too.
    size_t at = 2;
    while (const unsigned char marker = NextJpegMarker(data, size, at)) {
        if (marker == 0xD9)
            return true;
        if (at + 2 > size)
            return false;
        const size_t length = BigEndian16(data + at);
        if (length < 2 || at + length > size)
            return false;
        at += length;
    }
    return true;
}

// Every chunk of a PNG, with its length, name and check value, lies within the file up to IEND; a
// chunk's length beyond 2^31 - 1 is invalid whatever follows. Decoders take a chunk's length as the
// size to allocate and read: a 20 KB file whose text chunk claims two gigabytes cost that much memory
// before it was refused.
bool PngChunksFit(const unsigned char* data, size_t size)
{
    const size_t kChunkFrame = 12; // length, name and check value
    size_t at = 8;
    while (at + 8 <= size) {
        const unsigned long length = BigEndian32(data + at);
        if (length > 0x7FFFFFFFUL || size - at < kChunkFrame || length > size - at - kChunkFrame)
            return false;
        if (std::memcmp(data + at + 4, "IEND", 4) == 0)
            return true;
        at += kChunkFrame + length;
    }
    return true;
}

} // namespace

bool ReadClaimedPictureSize(const unsigned char* data, size_t size, int& width, int& height)
{
    if (data == nullptr)
        return false;
    if (IsJpeg(data, size))
        return ReadJpegSize(data, size, width, height);
    if (StartsWith(data, size, "\x89PNG\r\n\x1A\n", 8)) {
        // The first chunk is IHDR: its length, its name, then width and height.
        if (size < 24 || std::memcmp(data + 12, "IHDR", 4) != 0)
            return false;
        width = AsSide(BigEndian32(data + 16));
        height = AsSide(BigEndian32(data + 20));
        return true;
    }
    if (StartsWith(data, size, "GIF87a", 6) || StartsWith(data, size, "GIF89a", 6)) {
        if (size < 10)
            return false;
        width = static_cast<int>(LittleEndian16(data + 6));
        height = static_cast<int>(LittleEndian16(data + 8));
        return true;
    }
    if (StartsWith(data, size, "BM", 2)) {
        // The file header's 14 bytes, then the bitmap header, whose own size tells its kind: the old
        // core header has 16-bit sides, the others 32-bit ones (a negative height is a top-down bitmap).
        if (size < 26)
            return false;
        if (LittleEndian32(data + 14) == 12) {
            width = static_cast<int>(LittleEndian16(data + 18));
            height = static_cast<int>(LittleEndian16(data + 20));
            return true;
        }
        const long w = LittleEndian32(data + 18);
        const long h = LittleEndian32(data + 22);
        width = static_cast<int>(w);
        height = h == static_cast<long>(0x80000000UL) ? -1 : static_cast<int>(h < 0 ? -h : h);
        return true;
    }
    return false;
}

bool IsDecodableSize(int width, int height)
{
    return width > 0 && height > 0 && width <= kLongestPictureSide && height <= kLongestPictureSide &&
        static_cast<long long>(width) * height <= kLargestPicturePixels;
}

bool IsDecodablePicture(const unsigned char* data, size_t size)
{
    if (data == nullptr || size == 0)
        return false;
    if (IsJpeg(data, size) && !JpegSegmentsFit(data, size))
        return false;
    if (StartsWith(data, size, "\x89PNG\r\n\x1A\n", 8) && !PngChunksFit(data, size))
        return false;
    int width = 0;
    int height = 0;
    if (!ReadClaimedPictureSize(data, size, width, height))
        return !IsJpeg(data, size);
    return IsDecodableSize(width, height);
}

bool LacksJpegEndMarker(const unsigned char* data, size_t size)
{
    return data != nullptr && IsJpeg(data, size) && !(data[size - 2] == 0xFF && data[size - 1] == 0xD9);
}

} // namespace Utils
