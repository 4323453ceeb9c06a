#pragma once

// Every kind of bad picture a phone can post, as the bytes of its file, for the tests that take them
// through the program's real decoding paths. GDI+ must have been started (the small real JPEG the
// truncated and the oversized ones start from is encoded with it).

#include <string>
#include <vector>

namespace TestSupport {

struct BadPicture {
    const char* kind;
    std::string bytes;
    // Its header alone shows it cannot be decoded (a JPEG without a readable size, or too large a one): no
    // decoder ever reads it. The others go to the decoder, which refuses them.
    bool refusedByItsHeader = false;
};

// A 16 x 12 JPEG of a gradient, encoded by GDI+: a few hundred bytes.
std::string SmallJpeg();

// The same picture with its frame header claiming `width` x `height`: a small file that decodes to a huge
// picture.
std::string JpegClaiming(int width, int height);

// A 16 x 12 PNG of a gradient, encoded by GDI+.
std::string SmallPng();

// The same picture with a text chunk after its header whose length field claims `length` bytes.
std::string PngWithTextClaiming(unsigned long length);

// 41 bytes: a JPEG's start and a sound 16 x 16 frame header, then a quantisation table claiming 65535
// bytes of which 16 follow.
std::string JpegWithTableRunningPastTheEnd();

// Seeded bytes between a JPEG's start and end markers, as the phone simulator posts them.
std::string RandomJpeg(unsigned seed, size_t size = 2048);

// One of each kind: random bytes inside JPEG markers (several seeds: a crash on such bytes is a matter
// of where their segment lengths point), a JPEG cut inside its headers, a 12000 x 12000 claim in a
// few hundred bytes, segments and chunks claiming more than the file holds, an empty file and text.
std::vector<BadPicture> BadPictures();

} // namespace TestSupport
