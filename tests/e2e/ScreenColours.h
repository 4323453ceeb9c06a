#pragma once

// Pictures of one flat colour and where such colours are on the screen: what the end-to-end tests
// send as photos and answers, and how they see the program show them without reading its memory.

#include <windows.h>

#include <string>
#include <vector>

namespace E2E {

// Per channel: layered surfaces reach the screen as drawn, apart from rounding where they blend.
constexpr int kColourTolerance = 6;

// The stand-in service's face of a student: stripes of a colour that follows the uid
// (tools/service/payloads.py).
COLORREF StandInFaceColour(const std::string& uid);

// A 24-bit BMP of one colour; the program decodes pictures by their contents, whatever the name says.
std::string FlatBmp(int width, int height, COLORREF colour);

// The pixels of one colour on the screen: how many, and their centre (0, 0 when none).
struct ColourSpot {
    int count = 0;
    POINT centre = {0, 0};
};

// One spot per colour, each pixel within kColourTolerance of it counted.
std::vector<ColourSpot> FindScreenColours(const std::vector<COLORREF>& colours);

} // namespace E2E
