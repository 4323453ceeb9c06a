/*
 * Computes a soft shadow in memory as premultiplied pixels. ComputeShadowBitmap turns the owner's
 * rows into anchors, the positions at which a round kernel may be centred, and shrinks them so
 * that the blur stays within the bitmap. StampBorder then blurs along the anchors' outline, and
 * FillAndCutOut paints the inside solid and clears what the owner covers. That order matters,
 * since the last step overwrites blurred pixels that would otherwise lie over the owner.
 */
#include "foundation/ShadowBitmap.h"

#include <algorithm>
#include <cmath>

namespace Utils {

namespace {

using Row = ShadowShape::Row;

// The anchors of every shadow row, with empty rows beyond both ends so that erosion and the border runs
// can look at a row's neighbours without bounds checks.
class AnchorRows {
public:
    // Owner row i becomes shadow row i + size and lies at index i + m_pad + 1. With size 5 and 3
    // owner rows there are 3 + 10 + 2 = 15 entries, and owner row 0 is entry 6.
    AnchorRows(const ShadowShape& shape, int size)
        : m_size(size), m_pad(std::max(size, 0)), m_empty{shape.width, 0},
          m_rows(static_cast<size_t>(shape.height + 2 * m_pad + 2), m_empty)
    {
        for (int i = 0; i < shape.height; ++i) {
            const Row& row = shape.rows[static_cast<size_t>(i)];
            if (row.start < row.end)
                m_rows[Index(i + size)] = Row{row.start + size, row.end + size};
        }
    }

    // Each row's start becomes the largest start of itself and its neighbours plus one, its end the
    // smallest end minus one; the outermost rows stay empty.
    void Erode(int times)
    {
        // Each pass reads the old rows and writes new ones, since a row needs its neighbours as
        // they were before the pass. A run 5 to 15 between equal neighbours becomes 6 to 14; a row
        // beside an empty one becomes empty.
        std::vector<Row> next(m_rows.size(), m_empty);
        for (int t = 0; t < times; ++t) {
            for (size_t k = 1; k + 1 < m_rows.size(); ++k) {
                next[k].start = std::max({m_rows[k - 1].start, m_rows[k].start, m_rows[k + 1].start}) + 1;
                next[k].end = std::min({m_rows[k - 1].end, m_rows[k].end, m_rows[k + 1].end}) - 1;
            }
            next.front() = m_empty;
            next.back() = m_empty;
            m_rows.swap(next);
        }
    }

    // The anchors of shadow row `r`; rows outside the stored range are empty.
    Row At(int r) const
    {
        const long index = static_cast<long>(r) - m_size + m_pad + 1;
        if (index < 0 || index >= static_cast<long>(m_rows.size()))
            return m_empty;
        return m_rows[static_cast<size_t>(index)];
    }

private:
    size_t Index(int shadowRow) const { return static_cast<size_t>(shadowRow - m_size + m_pad + 1); }

    // Members are initialised in this order: m_rows needs both m_pad and m_empty.
    int m_size;
    int m_pad;
    Row m_empty;
    std::vector<Row> m_rows;
};

class Canvas {
public:
    Canvas(uint32_t* bits, int width, int height) : m_bits(bits), m_width(width), m_height(height) { }

    // Row 0 is the top row of the picture, which a bottom-up DIB stores last.
    uint32_t* Pixel(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= m_width || y >= m_height)
            return nullptr;
        return m_bits + static_cast<size_t>(m_height - 1 - y) * static_cast<size_t>(m_width) + static_cast<size_t>(x);
    }

    void Set(int x, int y, uint32_t value) const
    {
        if (uint32_t* pixel = Pixel(x, y))
            *pixel = value;
    }

    void FillRun(int y, int from, int to, uint32_t value) const
    {
        for (int x = std::max(from, 0); x < std::min(to, m_width); ++x)
            Set(x, y, value);
    }

    int Width() const { return m_width; }
    int Height() const { return m_height; }

private:
    uint32_t* m_bits;
    int m_width;
    int m_height;
};

// A round brush worked out once per shadow: full darkness up to `inner`, then a fade to the rim,
// and zero in the corners beyond the radius.
class Kernel {
public:
    Kernel(const ShadowLook& look)
        : m_radius(std::max(look.size, look.sharpness)), m_side(2 * m_radius + 1),
          m_pixels(static_cast<size_t>(m_side) * static_cast<size_t>(m_side), 0)
    {
        const int inner = look.size > look.sharpness ? look.size - look.sharpness : 0;
        for (int dy = -m_radius; dy <= m_radius; ++dy) {
            for (int dx = -m_radius; dx <= m_radius; ++dx) {
                const double distance = std::sqrt(static_cast<double>(dx * dx + dy * dy));
                uint32_t value = 0;
                if (distance < inner) {
                    value = ShadowPixel(look.color, look.darkness);
                } else if (distance <= m_radius) {
                    // Dividing by sharpness + 1 keeps the factor above zero at the rim and allows
                    // a sharpness of 0. With size 5, sharpness 10 and darkness 150, `inner` is 0
                    // and distance 5 gives 150 * (1 - 5/11), cut to 81.
                    const double factor = 1.0 - (distance - inner) / (look.sharpness + 1);
                    value = ShadowPixel(look.color, static_cast<int>(factor * look.darkness));
                }
                m_pixels[Offset(dx, dy)] = value;
            }
        }
    }

    int Radius() const { return m_radius; }

    // Every pixel under the kernel centred at (x, y) keeps the larger value of itself and the kernel's.
    void Stamp(const Canvas& canvas, int x, int y) const
    {
        for (int dy = -m_radius; dy <= m_radius; ++dy) {
            for (int dx = -m_radius; dx <= m_radius; ++dx) {
                uint32_t* pixel = canvas.Pixel(x + dx, y + dy);
                const uint32_t value = m_pixels[Offset(dx, dy)];
                // All stamps share one colour and alpha sits in the top byte, so the larger value
                // is the darker pixel; overlapping stamps don't add up.
                if (pixel != nullptr && *pixel < value)
                    *pixel = value;
            }
        }
    }

private:
    size_t Offset(int dx, int dy) const
    {
        return static_cast<size_t>(dy + m_radius) * static_cast<size_t>(m_side) + static_cast<size_t>(dx + m_radius);
    }

    int m_radius;
    int m_side;
    std::vector<uint32_t> m_pixels;
};

// The blurred border: the kernel stamped along the left and right border runs of every row it fits on.
void StampBorder(const Canvas& canvas, const AnchorRows& anchors, const Kernel& kernel)
{
    const int radius = kernel.Radius();
    for (int r = radius; r < canvas.Height() - radius; ++r) {
        const Row row = anchors.At(r);
        if (row.start >= row.end)
            continue;
        const Row above = anchors.At(r - 1);
        const Row below = anchors.At(r + 1);
        int x = row.start;
        // With all starts at 10 just column 10 is stamped; if the row above starts at 14, columns
        // 10 to 14 are, which closes the step between the rows. Beside an empty row the two loops
        // together stamp the whole run.
        const int leftStop = std::min(std::max(above.start, below.start) + 1, row.end);
        for (; x < leftStop; ++x)
            kernel.Stamp(canvas, x, r);
        for (x = std::max(x, std::min(above.end, below.end) - 1); x < row.end; ++x)
            kernel.Stamp(canvas, x, r);
    }
}

// Fills the inside of the shadow at full darkness and clears what the owner covers.
void FillAndCutOut(const Canvas& canvas, const ShadowShape& shape, const AnchorRows& anchors, const ShadowLook& look,
                   int radius)
{
    const uint32_t solid = ShadowPixel(look.color, look.darkness);
    // Takes in both the rows where the kernel fits and those the owner covers. For 100 owner rows
    // with size 5, radius 10 and no offset, the rows run from 5 to 104.
    const int first = std::min(radius, std::max(look.size - look.yOffset, 0));
    const int last = std::max(canvas.Height() - radius,
                              std::min(shape.height + look.size - look.yOffset, shape.height + 2 * look.size));
    for (int r = first; r < last; ++r) {
        const Row row = anchors.At(r);
        const int ownerRow = r - look.size + look.yOffset;
        if (ownerRow < 0 || ownerRow >= shape.height) {
            canvas.FillRun(r, row.start, row.end, solid);
            continue;
        }
        // In an owner row without points the end does not exceed the start, so the two solid runs
        // meet and nothing is cleared.
        const Row& owner = shape.rows[static_cast<size_t>(ownerRow)];
        const int ownerStart = owner.start + look.size - look.xOffset;
        const int ownerEnd = owner.end + look.size - look.xOffset;
        canvas.FillRun(r, row.start, std::min(ownerStart, row.end), solid);
        canvas.FillRun(r, std::max(ownerStart, 0), std::min(ownerEnd, canvas.Width()), 0);
        canvas.FillRun(r, std::max(ownerEnd, row.start), row.end, solid);
    }
}

} // namespace

uint32_t ShadowPixel(COLORREF color, int alpha)
{
    const uint32_t a = static_cast<uint32_t>(std::min(std::max(alpha, 0), 255));
    // Grey 150 at alpha 150 becomes 150 * 150 / 255 = 88; a premultiplied channel must not exceed
    // its alpha.
    const uint32_t red = GetRValue(color) * a / 255;
    const uint32_t green = GetGValue(color) * a / 255;
    const uint32_t blue = GetBValue(color) * a / 255;
    return a << 24 | red << 16 | green << 8 | blue;
}

void ComputeShadowBitmap(const ShadowShape& shape, const ShadowLook& look, uint32_t* bits)
{
    const int width = shape.width + 2 * look.size;
    const int height = shape.height + 2 * look.size;
    if (bits == nullptr || width <= 0 || height <= 0 || static_cast<int>(shape.rows.size()) < shape.height)
        return;
    const Canvas canvas(bits, width, height);
    AnchorRows anchors(shape, look.size);
    // A kernel wider than the margin would spill out. With size 5 and sharpness 10, five passes
    // move the first anchor from column 5 to 10, where radius 10 just reaches column 0.
    anchors.Erode(look.sharpness - look.size);
    const Kernel kernel(look);
    StampBorder(canvas, anchors, kernel);
    FillAndCutOut(canvas, shape, anchors, look, kernel.Radius());
}

} // namespace Utils
