/*
 * Builds small PDF files in memory as plain text objects, so tests need no sample documents. Make
 * fixes the object numbers first, because the page tree and the pages refer to objects written
 * later, then hands the bodies to a Writer in that order. The Writer notes the byte offset of each
 * object as it appends it, and Finish turns those offsets into the cross-reference table and
 * trailer. ColouredPages and BusyDrawing supply the page descriptions and content operators that
 * go in.
 */
#include "tests/vqpdf/PdfFixtures.h"

#include <cstdio>
#include <random>

namespace PdfFixture {

namespace {

// Formats with fewer than three places pass 0 for the rest, which snprintf ignores. The buffer has
// room for two sizes of 1e30 at %.4f, 36 characters each; longer output would be cut off.
std::string Format(const char* format, double a, double b, double c)
{
    char text[128];
    snprintf(text, sizeof text, format, a, b, c);
    return text;
}

// PDF colour components run from 0 to 1: 0xFF8000 becomes "1.000 0.502 0.000".
std::string Rgb(uint32_t rgb)
{
    return Format("%.3f %.3f %.3f", ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
}

class Writer {
public:
    Writer() { m_out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n"; }
    // Adds object number `number` (numbers must come in order from 1).
    void Object(int number, const std::string& body)
    {
        // A skipped number would leave an offset of 0 in the table, and a lower number would
        // shrink it and lose later entries. The offset is taken before appending, so it points at
        // the object's own number.
        m_offsets.resize(number);
        m_offsets[number - 1] = m_out.size();
        m_out += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
    }
    static std::string Stream(const std::string& data)
    {
        // /Length counts the data alone, not the line end before endstream.
        return "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
    }
    std::string Finish(const std::string& trailerExtra)
    {
        size_t xref = m_out.size();
        // The count is one more than the objects written, for entry 0, the head of the free list.
        // Entries must be exactly 20 bytes each, hence the space before the line end.
        m_out += "xref\n0 " + std::to_string(m_offsets.size() + 1) + "\n0000000000 65535 f \n";
        for (size_t offset : m_offsets) {
            char line[32];
            snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
            m_out += line;
        }
        m_out += "trailer\n<< /Size " + std::to_string(m_offsets.size() + 1) + " /Root 1 0 R" + trailerExtra +
            " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
        return m_out;
    }

private:
    std::string m_out;
    std::vector<size_t> m_offsets;
};

} // namespace

std::string Make(const std::vector<Page>& pages, const Options& options)
{
    Writer w;
    const int count = static_cast<int>(pages.size());
    // 1 catalog, 2 page tree, 3 font, then a page and its content per page, then the more fonts, then the
    // /Encrypt dictionary.
    const int firstMoreFont = 4 + 2 * count;
    std::string kids, fonts = "/F1 3 0 R";
    for (int i = 0; i < count; ++i)
        kids += std::to_string(4 + 2 * i) + " 0 R ";
    for (size_t i = 0; i < options.moreFonts.size(); ++i)
        fonts += " /F" + std::to_string(i + 2) + " " + std::to_string(firstMoreFont + i) + " 0 R";
    w.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    w.Object(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(count) + " >>");
    w.Object(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    for (int i = 0; i < count; ++i) {
        const Page& p = pages[i];
        std::string box = Format("[0 0 %.4f %.4f]", p.width, p.height, 0);
        w.Object(4 + 2 * i,
                 "<< /Type /Page /Parent 2 0 R /MediaBox " + box + " /Rotate " + std::to_string(p.rotate) +
                     " /Resources << /Font << " + fonts + " >> >> /Contents " + std::to_string(5 + 2 * i) + " 0 R >>");
        // The fill colour stays in force after the rectangle, so a drawing that sets none paints
        // in the page's colour.
        std::string content = Rgb(p.rgb) + " rg\n" + Format("0 0 %.4f %.4f re f\n", p.width, p.height, 0) + p.drawing;
        w.Object(5 + 2 * i, Writer::Stream(content));
    }
    for (size_t i = 0; i < options.moreFonts.size(); ++i)
        w.Object(firstMoreFont + static_cast<int>(i), options.moreFonts[i]);
    std::string trailer;
    // Only the dictionary is added; the page streams stay unencrypted. Its number follows the last
    // font, keeping the Writer's order.
    if (options.needsPassword) {
        int number = firstMoreFont + static_cast<int>(options.moreFonts.size());
        w.Object(number,
                 "<< /Filter /Standard /V 1 /R 2 /P -44"
                 " /O <8F3A1B2C4D5E6F708192A3B4C5D6E7F8091A2B3C4D5E6F708192A3B4C5D6E7F8>"
                 " /U <1B2C3D4E5F60718293A4B5C6D7E8F90A1B2C3D4E5F60718293A4B5C6D7E8F90A> >>");
        trailer = " /Encrypt " + std::to_string(number) +
            " 0 R /ID [<0123456789ABCDEF0123456789ABCDEF> <0123456789ABCDEF0123456789ABCDEF>]";
    }
    return w.Finish(trailer);
}

uint32_t Colour(int index)
{
    static const uint32_t kColours[] = {0xFF0000, 0x00C000, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,
                                        0x800000, 0x008080, 0xFF8000, 0x000080, 0x80FF00, 0x8000FF};
    // Index 12 starts again at red.
    return kColours[index % (sizeof kColours / sizeof kColours[0])];
}

std::vector<Page> ColouredPages(int count, double width, double height)
{
    std::vector<Page> pages(count);
    for (int i = 0; i < count; ++i) {
        pages[i].width = width;
        pages[i].height = height;
        pages[i].rgb = Colour(i);
    }
    return pages;
}

std::string BusyDrawing(double width, double height, int shapes, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> x(0, width), y(0, height), unit(0, 1), offset(-60, 60);
    std::string out;
    for (int i = 0; i < shapes; ++i) {
        // Curves around a point, as on a drawn slide: small, some filled and some stroked.
        double cx = x(random), cy = y(random);
        out += Format("%.3f %.3f %.3f", unit(random), unit(random), unit(random)) + (i % 2 ? " rg\n" : " RG\n");
        // Format takes three numbers, so one curve is spread over three calls: width and start
        // point, then x1 y1 x2, then y2 x3 y3.
        out += Format("%.1f w %.1f %.1f m ", 0.5 + unit(random) * 3, cx + offset(random), cy + offset(random));
        out += Format("%.1f %.1f %.1f ", cx + offset(random), cy + offset(random), cx + offset(random));
        out += Format("%.1f %.1f %.1f c ", cy + offset(random), cx + offset(random), cy + offset(random));
        // Must match the colour operator above: odd shapes set rg and fill, even ones set RG and
        // stroke.
        out += i % 2 ? "f\n" : "S\n";
        if (i % 10 == 0)
            out += Format("%.1f %.1f %.1f 40 re f\n", cx, cy, 60);
    }
    out += "BT /F1 24 Tf 0 0 0 rg 30 30 Td (Page drawing 0123456789) Tj ET\n";
    return out;
}

} // namespace PdfFixture
