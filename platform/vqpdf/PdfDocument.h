#pragma once

// One PDF file opened with poppler, and the pictures of its pages drawn by poppler's Splash renderer.
// Poppler stays behind this file: the rest of the viewer sees page sizes and 32-bit pixel rows.

#include "platform/vqpdf/PixelPool.h"

#include <memory>
#include <string>
#include <vector>

class PDFDoc;
class SplashOutputDev;

namespace vqpdf {

// A page's size in points, as it is shown (its own rotation applied).
struct PageSize {
    double width = 0;
    double height = 0;
};

// A drawn part of a page: top-down rows of 32-bit pixels (blue, green, red, unused), as a Windows DIB
// with a negative height expects them. Its buffer goes back to the pixel pool when it is dropped.
class PageImage {
public:
    PageImage(int width, int height, PixelBuffer pixels);
    ~PageImage();
    PageImage(const PageImage&) = delete;
    PageImage& operator=(const PageImage&) = delete;

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    const void* Bits() const { return m_pixels.get(); }
    size_t Bytes() const { return static_cast<size_t>(m_width) * m_height * 4; }

private:
    int m_width;
    int m_height;
    PixelBuffer m_pixels;
};

class PdfDocument {
public:
    // Sets up poppler's process-wide state once; later calls only report the result.
    static bool InitRenderer();

    // The document at path, or null when it is not a PDF file (no "%PDF-" near its start), cannot be
    // read, needs a password, or has no pages.
    static std::unique_ptr<PdfDocument> Open(const std::wstring& path);
    ~PdfDocument();

    // The sizes of the pages, in order. Until MeasurePages, every page is taken to be as large as the
    // first. A page poppler cannot read gets a sheet's size and is shown blank.
    const std::vector<PageSize>& Sizes() const { return m_sizes; }
    // Reads the size of every page, once; true when some page differs from the first-page estimate.
    // Poppler draws a document's first page markedly slower once all its pages are loaded, so the view
    // measures after its first picture.
    bool MeasurePages();
    bool Measured() const { return m_measured; }

    // Draws rows [top, top + height) of page index at scale pixels per point, width pixels wide
    // (white where the page has nothing). Null when the picture cannot be made. Poppler draws into a
    // bitmap of its own that it keeps from page to page; the picture is a copy in a pooled buffer.
    std::unique_ptr<PageImage> Render(int index, double scale, int width, int top, int height);

private:
    PdfDocument(std::unique_ptr<PDFDoc> doc, int pageCount);

    std::unique_ptr<PDFDoc> m_doc;
    std::unique_ptr<SplashOutputDev> m_output;
    std::vector<PageSize> m_sizes;
    bool m_measured = false;
};

} // namespace vqpdf
