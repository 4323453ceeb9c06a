// Fixtures of the engine's tests: pictures made on the fly, pages laid out without a view, DIB sections.
#include "tests/htmlengine/HtmlTestSupport.h"

#include "platform/htmlengine/Bitmaps.h"
#include "platform/htmlengine/Css.h"
#include "platform/htmlengine/HtmlParser.h"
#include "platform/htmlengine/Layout.h"

#include <gdiplus.h>

namespace HtmlTest {

// Supplies the engine's tests with input and reads back what the engine made of it. MakePng
// encodes a picture in memory with GDI+, LaidOut runs parsing, cascade and layout in its
// constructor, and Dib gives access to drawn pixels. LaidOut owns the node tree, the sheets and
// the display list, so whatever Find and Texts return is valid only while it lives.
std::vector<unsigned char> MakePng(int width, int height, uint32_t argb)
{
    hl::ensureGdiplus();
    std::vector<unsigned char> out;
    Gdiplus::Bitmap bitmap(width, height, PixelFormat32bppARGB);
    {
        // The inner scope ends the Graphics object before the bitmap is saved.
        Gdiplus::Graphics g(&bitmap);
        g.Clear(Gdiplus::Color(argb));
    }
    UINT count = 0, size = 0;
    Gdiplus::GetImageEncodersSize(&count, &size);
    // The size is in bytes and exceeds count x sizeof(ImageCodecInfo), since the strings the
    // entries point to lie in the same buffer.
    std::vector<unsigned char> buffer(size);
    auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
    Gdiplus::GetImageEncoders(count, size, codecs);
    for (UINT i = 0; i < count; ++i) {
        if (wcscmp(codecs[i].MimeType, L"image/png") != 0)
            continue;
        IStream* stream = nullptr;
        // TRUE makes the stream free its memory on Release, so the bytes must be copied out first.
        CreateStreamOnHGlobal(nullptr, TRUE, &stream);
        bitmap.Save(stream, &codecs[i].Clsid, nullptr);
        HGLOBAL mem = nullptr;
        GetHGlobalFromStream(stream, &mem);
        // The length is taken from the stream, as the memory block behind it may be larger than
        // the data.
        STATSTG stat = {};
        stream->Stat(&stat, STATFLAG_NONAME);
        auto* p = static_cast<unsigned char*>(GlobalLock(mem));
        out.assign(p, p + stat.cbSize.QuadPart);
        GlobalUnlock(mem);
        stream->Release();
    }
    return out;
}

LaidOut::LaidOut(const std::string& html, float width)
{
    hl::ParsedHtml parsed = hl::parseHtml(reinterpret_cast<const unsigned char*>(html.data()), html.size());
    root = parsed.root;
    std::vector<const hl::StyleSheet*> sheets;
    // One counter runs through all sheets, so rules keep their document order across them.
    int order = 0;
    for (const hl::SheetSource& s : parsed.sheets) {
        // Each sheet is allocated separately, so the raw pointers collected here stay valid when
        // m_sheets grows.
        m_sheets.emplace_back(new hl::StyleSheet);
        hl::parseStyleSheet(s.text, "screen", *m_sheets.back(), order);
        sheets.push_back(m_sheets.back().get());
    }
    hl::cascade(root, sheets, "screen");
    hl::layoutDocument(root, width, fonts, list);
}

LaidOut::~LaidOut()
{
    hl::releaseTree(root);
}

hl::Node* LaidOut::Find(const std::string& key) const
{
    hl::Node* byId = nullptr;
    hl::Node* byTag = nullptr;
    hl::walk(root, [&](hl::Node* n) {
        const std::wstring* id = n->attr("id");
        if (!byId && id && hl::narrow(*id) == key)
            byId = n;
        if (!byTag && n->isElement() && n->tag == key)
            byTag = n;
        return true;
    });
    // An id wins over a tag wherever it stands, so the walk cannot stop at the first matching tag.
    return byId ? byId : byTag;
}

std::vector<const hl::PaintItem*> LaidOut::Texts() const
{
    std::vector<const hl::PaintItem*> out;
    for (const hl::PaintItem& item : list.items)
        if (item.kind == hl::PaintItem::Text)
            out.push_back(&item);
    return out;
}

Dib::Dib(int w, int h, uint32_t fill, Rows rows) : width(w), height(h), m_rows(rows)
{
    // A negative height asks Windows for a top-down bitmap.
    const BITMAPINFO bi = hl::dibInfo(w, rows == Rows::TopDown ? -h : h);
    void* bits = nullptr;
    m_bitmap = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    m_bits = static_cast<uint32_t*>(bits);
    for (int i = 0; i < w * h; ++i)
        m_bits[i] = fill;
}

Dib::~Dib()
{
    DeleteObject(m_bitmap);
}

uint32_t Dib::Pixel(int x, int y) const
{
    // GDI may batch its drawing; the bits are only up to date after a flush.
    GdiFlush();
    // In a bottom-up bitmap the top line is stored last: with height 300, y = 0 is row 299.
    const int row = m_rows == Rows::TopDown ? y : height - 1 - y;
    return m_bits[row * width + x];
}

int Dib::CountNot(int x, int y, int w, int h, uint32_t argb) const
{
    int n = 0;
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i)
            n += Pixel(i, j) != argb;
    return n;
}

bool IsDark(uint32_t argb)
{
    // All three channels must be below half; alpha is ignored.
    return ((argb >> 16) & 0xFF) < 0x80 && ((argb >> 8) & 0xFF) < 0x80 && (argb & 0xFF) < 0x80;
}

} // namespace HtmlTest
