#include "platform/vqpdf/PdfDocument.h"

#include "platform/vqpdf/FontChoice.h"
#include "platform/vqpdf/PopplerData.h"

#include <Error.h>
#include <GlobalParams.h>
#include <goo/GooString.h>
#include <PDFDoc.h>
#include <SplashOutputDev.h>
#include <splash/SplashBitmap.h>

#include <windows.h>

#include <cmath>
#include <cstring>
#include <mutex>

namespace vqpdf {

namespace {

// Shown for a page whose size cannot be read: an A4 sheet.
constexpr PageSize kFallbackSize = {595.0, 842.0};
// How far into the file the "%PDF-" mark may sit; poppler itself looks as far.
constexpr DWORD kHeaderWindow = 1024;

// Broken files are expected here; poppler's complaints would only fill the host's console.
void IgnorePopplerMessage(ErrorCategory, Goffset, const char*)
{
}

bool HasPdfHeader(const std::wstring& path)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    char head[kHeaderWindow];
    DWORD got = 0;
    BOOL read = ReadFile(file, head, sizeof head, &got, nullptr);
    CloseHandle(file);
    if (!read)
        return false;
    static const char kMark[] = "%PDF-";
    for (DWORD i = 0; i + sizeof kMark - 1 <= got; ++i) {
        if (memcmp(head + i, kMark, sizeof kMark - 1) == 0)
            return true;
    }
    return false;
}

PageSize ReadSize(PDFDoc& doc, int page)
{
    PageSize size = {doc.getPageCropWidth(page), doc.getPageCropHeight(page)};
    if (!std::isfinite(size.width) || !std::isfinite(size.height) || size.width <= 0 || size.height <= 0)
        return kFallbackSize;
    if (doc.getPageRotate(page) % 180 != 0)
        std::swap(size.width, size.height);
    return size;
}

} // namespace

PageImage::PageImage(int width, int height, PixelBuffer pixels)
    : m_width(width), m_height(height), m_pixels(std::move(pixels))
{
}

PageImage::~PageImage()
{
    PixelPool::Give(std::move(m_pixels), static_cast<size_t>(m_width) * m_height);
}

bool PdfDocument::InitRenderer()
{
    static std::once_flag once;
    std::call_once(once, [] {
        setErrorCallback(IgnorePopplerMessage);
        // Poppler keeps the pointer to the folder's name.
        static const std::string dataFolder = PopplerDataFolder();
        globalParams = std::make_unique<GlobalParams>(dataFolder.empty() ? nullptr : dataFolder.c_str());
        // Told before poppler first looks for a font, these files take the place of its own table.
        for (const FontFile& font : ChooseFontFiles(SystemFontsFolder())) {
            const GooString name(font.name), path(font.path);
            globalParams->addFontFile(&name, &path);
        }
    });
    return globalParams != nullptr;
}

std::unique_ptr<PdfDocument> PdfDocument::Open(const std::wstring& path)
{
    if (!globalParams || !HasPdfHeader(path))
        return nullptr;
    std::wstring name = path;
    auto doc = std::make_unique<PDFDoc>(name.data(), static_cast<int>(name.size()));
    // A document that needs a password reports errEncrypted here; one that opens without a password
    // is as readable as any other.
    if (!doc->isOk())
        return nullptr;
    int count = doc->getNumPages();
    if (count <= 0)
        return nullptr;
    return std::unique_ptr<PdfDocument>(new PdfDocument(std::move(doc), count));
}

PdfDocument::PdfDocument(std::unique_ptr<PDFDoc> doc, int pageCount)
    : m_doc(std::move(doc)), m_sizes(pageCount, ReadSize(*m_doc, 1))
{
    SplashColor paper = {0xFF, 0xFF, 0xFF, 0xFF};
    m_output = std::make_unique<SplashOutputDev>(splashModeXBGR8, 4, false, paper);
    m_output->startDoc(m_doc.get());
}

PdfDocument::~PdfDocument() = default;

bool PdfDocument::MeasurePages()
{
    if (m_measured)
        return false;
    m_measured = true;
    bool changed = false;
    for (size_t i = 1; i < m_sizes.size(); ++i) {
        PageSize size = ReadSize(*m_doc, static_cast<int>(i) + 1);
        changed |= size.width != m_sizes[i].width || size.height != m_sizes[i].height;
        m_sizes[i] = size;
    }
    return changed;
}

std::unique_ptr<PageImage> PdfDocument::Render(int index, double scale, int width, int top, int height)
{
    if (index < 0 || index >= static_cast<int>(m_sizes.size()) || width <= 0 || height <= 0)
        return nullptr;
    double dpi = scale * 72.0;
    // Poppler draws nothing for a page it cannot read, leaving its bitmap as the last page left it: that
    // picture must not be shown in this page's place.
    if (!m_doc->getPage(index + 1))
        return nullptr;
    m_doc->displayPageSlice(m_output.get(), index + 1, dpi, dpi, 0, false, true, false, 0, top, width, height);
    SplashBitmap* bitmap = m_output->getBitmap();
    if (!bitmap || !bitmap->getDataPtr() || bitmap->getWidth() != width || bitmap->getHeight() != height)
        return nullptr;
    const size_t pixels = static_cast<size_t>(width) * height;
    PixelBuffer buffer = PixelPool::Take(pixels);
    if (!buffer)
        return nullptr;
    const int rowSize = bitmap->getRowSize();
    const unsigned char* from = bitmap->getDataPtr();
    for (int row = 0; row < height; ++row)
        memcpy(buffer.get() + static_cast<size_t>(row) * width, from + static_cast<size_t>(row) * rowSize,
               static_cast<size_t>(width) * 4);
    return std::make_unique<PageImage>(width, height, std::move(buffer));
}

} // namespace vqpdf
