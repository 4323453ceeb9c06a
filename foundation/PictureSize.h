#pragma once

// What a picture's header says about its size, read before any decoder sees the bytes. A phone's photo
// is whatever the phone sent: a few hundred bytes can claim a picture of gigabytes, which a decoder
// would then fill in for seconds and the process could not hold. Nothing here allocates or reads past
// `size`; the program's own HTML engine uses it too, so it stands on nothing but the standard library.

#include <cstddef>

namespace Utils {

// The largest picture the program decodes: 8192 x 4096 and its like. Its premultiplied copy alone
// takes 128 MB, and a 32-bit process needs room for its rendering at a zoom step too.
const long long kLargestPicturePixels = 32LL * 1024 * 1024;
// No side may be longer, whatever the area: GDI+ bitmaps and GDI surfaces give up beyond it.
const int kLongestPictureSide = 16384;

// The width and height a JPEG, PNG, GIF or BMP header claims. False when the bytes are none of these,
// or are one of them without a readable size (a JPEG whose segments end before its frame header).
bool ReadClaimedPictureSize(const unsigned char* data, size_t size, int& width, int& height);

// Sides of 1 to kLongestPictureSide and at most kLargestPicturePixels pixels.
bool IsDecodableSize(int width, int height);

// Whether the bytes may go to a decoder: not empty, every JPEG segment and PNG chunk within the bytes
// (decoders allocate and seek by the lengths they claim), and when the header's size can be read, a
// decodable size. A JPEG without a readable frame header is refused too: no decoder could show it.
// Other formats go on to the decoder, which checks its own.
bool IsDecodablePicture(const unsigned char* data, size_t size);

// A JPEG whose bytes do not end with its end marker: one cut short (an upload that broke off) ends inside
// its scan data, where GDI+ gives up on the whole picture. Given the marker, it decodes the rows the data
// holds and fills the rest, as viewers show such a photo: loaders append these bytes to it.
bool LacksJpegEndMarker(const unsigned char* data, size_t size);
const unsigned char kJpegEndMarker[] = {0xFF, 0xD9};

} // namespace Utils
