#pragma once

// PDF files written on the fly: pages of vector drawing, each filled with its own colour, plus what the
// viewer's tests need around them (a password-protected document, one without pages, extra drawing).

#include <cstdint>
#include <string>
#include <vector>

namespace PdfFixture {

struct Page {
    double width = 200; // points
    double height = 150; // points
    uint32_t rgb = 0xFFFFFF; // fill of the whole page, 0xRRGGBB
    int rotate = 0;
    std::string drawing; // more content operators after the fill
};

struct Options {
    // An /Encrypt dictionary whose user password is not the empty one, so the document needs a password.
    bool needsPassword = false;
    // More font dictionaries, named /F2, /F3 ... in every page's resources.
    std::vector<std::string> moreFonts;
};

// A complete PDF file with a correct cross-reference table; fonts named /F1 are Helvetica. No font is
// embedded.
std::string Make(const std::vector<Page>& pages, const Options& options = {});

// `count` pages of size width x height points with the colours of Colour(i).
std::vector<Page> ColouredPages(int count, double width, double height);
// A colour per page index, distinct for the first 12 and far apart from grey and from one another.
uint32_t Colour(int index);

// Many stroked and filled curves, rectangles and a line of text over a page of that size: enough
// drawing for a renderer to spend real time on.
std::string BusyDrawing(double width, double height, int shapes, unsigned seed);

} // namespace PdfFixture
