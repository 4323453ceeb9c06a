// Inline formatting: the chunks of a run of inline content broken into lines (filled greedily, a
// word wider than its line overflowing it), each line aligned and drawn with the boxes of its inline
// elements, and the baseline of the first line returned to the block.
#include "platform/htmlengine/LayoutEngine.h"

#include <algorithm>

namespace hl {

namespace {

// Places collected chunks on lines in three passes driven by layoutInline: breakLines turns them
// into index ranges, measureLine finds each line's height and content width, and a LinePlacer made
// for that line emits paint items and node geometry. Since ranges and the current text run refer
// into the chunk vector, it must not change after breaking. Lines have to be placed in order: the
// list of inline elements still open passes from one placer to the next, so an element spanning
// lines gets one box on each. Boxes laid out earlier wait in a side list and are copied to their
// final place.
float lineHeightOf(const ComputedStyle& style, const Font& font)
{
    // The sign encodes the unit: a positive value is a length, a negative one a multiple of the
    // font size, so -1.5 at size 16 gives 24. Zero falls back to the font's own height.
    if (style.lineHeight > 0)
        return style.lineHeight;
    if (style.lineHeight < 0)
        return -style.lineHeight * style.fontSize;
    return font.ascent + font.descent;
}

bool isSoftBreak(const Chunk& chunk)
{
    // Soft breaks are those collectChunks puts around a block. A br, or a line end in
    // pre-formatted text, whose break has no node assigned, is forced and counts even on an empty
    // line.
    return chunk.kind == Chunk::Break && chunk.node && chunk.node->tag != "br";
}

bool isContent(const Chunk& chunk)
{
    return chunk.kind == Chunk::Word || chunk.kind == Chunk::Atomic;
}

struct LineRange {
    size_t begin, end; // chunks [begin, end)
};

// Fills lines greedily: a line ends at a forced break, or before the first chunk that does not fit when
// an earlier one allows a break after it. A soft break on an empty line is dropped.
std::vector<LineRange> breakLines(const std::vector<Chunk>& chunks, float width, bool wrap, float indent)
{
    std::vector<LineRange> lines;
    size_t start = 0;
    // The indent narrows the first line only, so used restarts at 0 for later lines.
    float used = indent;
    long lastBreak = -1;
    bool lineContent = false;
    for (size_t index = 0; index < chunks.size(); ++index) {
        const Chunk& chunk = chunks[index];
        if (chunk.kind == Chunk::Break) {
            if (isSoftBreak(chunk) && !lineContent)
                continue;
            // The break belongs to the line it ends. Two br in a row therefore give a second range
            // holding just a break, which still gets a line's height from measureLine.
            lines.push_back({start, index + 1});
            start = index + 1;
            used = 0;
            lastBreak = -1;
            lineContent = false;
            continue;
        }
        const bool content = isContent(chunk);
        // The chunk's own trailing space is left out of the test, as it may hang past the edge.
        // For width 100, words of 40, 40 and 30 with spaces of 5 reach 90 before the third; 120
        // does not fit, so the line ends after the second. The 0.01 absorbs rounding when a box
        // was sized to exactly its content.
        if (content && wrap && lastBreak >= 0 && used + chunk.width > width + 0.01f) {
            size_t cut = static_cast<size_t>(lastBreak) + 1;
            // Closing edges stay on the line with the content they close; otherwise the next line
            // would begin with the right edge of an element that ended above.
            while (cut < index && chunks[cut].kind == Chunk::Close)
                ++cut;
            lines.push_back({start, cut});
            start = cut;
            used = 0;
            lastBreak = -1;
            lineContent = false;
            // Chunks between the cut and the current one move down too, such as "foo" when the
            // "bar" of "foo<b>bar</b>" does not fit, so their widths count towards the new line.
            // The current chunk is then added without a second test, which lets an oversized word
            // overflow.
            for (size_t carried = start; carried < index; ++carried) {
                used += chunks[carried].width + chunks[carried].spaceAfter;
                if (chunks[carried].breakAfter)
                    lastBreak = static_cast<long>(carried);
                lineContent = lineContent || isContent(chunks[carried]);
            }
        }
        used += chunk.width + chunk.spaceAfter;
        lineContent = lineContent || content;
        if (chunk.breakAfter)
            lastBreak = static_cast<long>(index);
    }
    if (start < chunks.size())
        lines.push_back({start, chunks.size()});
    return lines;
}

struct LineMetrics {
    float top, bottom; // above and below the baseline (top is negative)
    float contentWidth; // without the space after the last word
};

// The top of an atomic box relative to the baseline.
float atomicTop(const Chunk& chunk, const Font& blockFont)
{
    // A middle-aligned box is centred a quarter of the block font's ascent above the baseline:
    // ascent 16 and height 20 give -4 - 10 = -14. Other boxes stand with their bottom edge on the
    // baseline, moved by the shift.
    return chunk.node->style.verticalAlign == VerticalAlign::Middle ? -blockFont.ascent * 0.25f - chunk.height / 2
                                                                    : chunk.shift - chunk.height;
}

LineMetrics measureLine(const std::vector<Chunk>& chunks, const LineRange& line, const ComputedStyle& blockStyle,
                        const Font& blockFont)
{
    // The block's own font sets a minimum, so a line with only a break or small text keeps full
    // height. With line height 24, ascent 12 and descent 4, half-leading is 4, the top -16 and the
    // bottom 8. Half-leading turns negative when the line height is less than the font's.
    const float strut = lineHeightOf(blockStyle, blockFont);
    const float halfLeading = (strut - (blockFont.ascent + blockFont.descent)) / 2;
    LineMetrics metrics{-blockFont.ascent - halfLeading, blockFont.descent + halfLeading, 0};
    float trailing = 0;
    for (size_t index = line.begin; index < line.end; ++index) {
        const Chunk& chunk = chunks[index];
        if (chunk.kind == Chunk::Word) {
            const Font& font = *chunk.font;
            const float leading = (lineHeightOf(*chunk.style, font) - (font.ascent + font.descent)) / 2;
            metrics.top = std::min(metrics.top, chunk.shift - font.ascent - leading);
            metrics.bottom = std::max(metrics.bottom, chunk.shift + font.descent + leading);
        } else if (chunk.kind == Chunk::Atomic) {
            const float top = atomicTop(chunk, blockFont);
            metrics.top = std::min(metrics.top, top);
            metrics.bottom = std::max(metrics.bottom, top + chunk.height);
        }
        if (chunk.kind == Chunk::Break)
            continue;
        metrics.contentWidth += chunk.width + chunk.spaceAfter;
        trailing = isContent(chunk) ? chunk.spaceAfter : trailing;
    }
    // The space after the last word takes no part in alignment. Words of 40 and 30, each followed
    // by a space of 5, sum to 80 and count as 75.
    metrics.contentWidth -= trailing;
    return metrics;
}

// The part of an inline element on the current line, from where it starts.
struct Fragment {
    Node* node;
    float left;
    float shift;
};

// Places the chunks of one line at a baseline: text runs, atomic boxes moved from the side list, and the
// boxes of the inline elements, whose backgrounds and borders paint under the line's content.
class LinePlacer {
public:
    LinePlacer(LayoutEngine& engine, const DisplayList& side, const Font& blockFont, float width,
               std::vector<Fragment>& open)
        : m_engine(engine), m_side(side), m_blockFont(blockFont), m_width(width), m_open(open)
    {
    }

    void place(const std::vector<Chunk>& chunks, const LineRange& line, float penX, float baseline)
    {
        m_penX = penX;
        m_baseline = baseline;
        // Elements left open by the previous line start again at this line's left edge, without
        // their left margin, border or padding, which were spent where they opened.
        for (Fragment& fragment : m_open)
            fragment.left = m_penX;
        for (size_t index = line.begin; index < line.end; ++index) {
            // True when no word or box follows on this line, even if closing tags do. The space
            // after such a chunk is then not advanced over, so the right edge of an enclosing
            // element sits against the text.
            bool lastOnLine = true;
            for (size_t later = index + 1; later < line.end && lastOnLine; ++later)
                lastOnLine = !isContent(chunks[later]);
            const Chunk& chunk = chunks[index];
            switch (chunk.kind) {
            case Chunk::Word:
                addWord(chunk, lastOnLine);
                break;
            case Chunk::Atomic:
                addAtomic(chunk, lastOnLine);
                break;
            case Chunk::Open:
                flushRun();
                // The fragment starts at the border edge, so only the margin is added, while the
                // pen moves past margin, border and padding to where content begins.
                m_open.push_back({chunk.node, m_penX + edgesOf(chunk.node->style, m_width).margin[Left], chunk.shift});
                m_penX += chunk.width;
                break;
            case Chunk::Close:
                closeElement(chunk, lastOnLine);
                break;
            case Chunk::Break:
                break;
            }
        }
        flushRun();
        // Elements not closed on this line get a box up to the pen but remain in m_open, so the
        // next line continues them.
        for (const Fragment& fragment : m_open)
            finishFragment(fragment, m_penX);
        DisplayList& out = m_engine.out();
        out.items.insert(out.items.end(), m_decorations.begin(), m_decorations.end());
        out.items.insert(out.items.end(), m_content.begin(), m_content.end());
    }

private:
    void addWord(const Chunk& chunk, bool lastOnLine)
    {
        // Neighbouring words of one text node share a single paint item. A different node may
        // differ in font or colour, and a different shift means another baseline, so either starts
        // a new run.
        if (m_runChunk && (m_runChunk->node != chunk.node || m_runChunk->shift != chunk.shift))
            flushRun();
        if (!m_runChunk) {
            m_runChunk = &chunk;
            m_run = PaintItem();
            m_run.kind = PaintItem::Text;
            m_run.font = chunk.font;
            m_run.color = chunk.style->color;
            m_run.underline = chunk.style->underline;
            m_run.lineThrough = chunk.style->lineThrough;
            // The y stored here is the text's baseline, not its top, and the height stays 0.
            m_run.rect = {m_penX, m_baseline + chunk.shift, 0, 0};
        }
        m_run.text.append(chunk.node->text, chunk.begin, chunk.end - chunk.begin);
        const std::vector<int>& advances = *chunk.advances;
        const int wordStart = chunk.begin ? advances[chunk.begin - 1] : 0;
        for (size_t character = chunk.begin; character < chunk.end; ++character) {
            // Positions are relative to the run's left edge and come from the node's running
            // totals. With totals 7, 12, 20 and a word starting at 1, wordStart is 7, the first
            // character sits at 0 and the second at 12 - 7 = 5.
            const int offset = character > chunk.begin ? advances[character - 1] - wordStart : 0;
            m_run.positions.push_back(m_penX - m_run.rect.x + static_cast<float>(offset));
        }
        m_penX += chunk.width;
        m_run.rect.width = m_penX - m_run.rect.x;
        if (chunk.spaceAfter > 0 && !lastOnLine) {
            // The space gets a position as well, because text and positions must keep one entry
            // per character.
            m_run.text += L' ';
            m_run.positions.push_back(m_penX - m_run.rect.x);
            m_penX += chunk.spaceAfter;
        }
    }

    void addAtomic(const Chunk& chunk, bool lastOnLine)
    {
        flushRun();
        const float boxTop = m_baseline + atomicTop(chunk, m_blockFont);
        for (size_t item = chunk.itemsBegin; item < chunk.itemsEnd; ++item) {
            // Items are copied and shifted, since the side list is read-only here and holds
            // coordinates near the origin. translateSubtree moves the nodes' own boxes by the same
            // amount, so painted output and geometry agree.
            PaintItem moved = m_side.items[item];
            moved.rect.x += m_penX;
            moved.rect.y += boxTop;
            m_content.push_back(moved);
        }
        m_engine.translateSubtree(chunk.node, m_penX, boxTop);
        m_penX += chunk.width + (lastOnLine ? 0 : chunk.spaceAfter);
    }

    void closeElement(const Chunk& chunk, bool lastOnLine)
    {
        flushRun();
        const float right = m_penX + chunk.width - edgesOf(chunk.node->style, m_width).margin[Right];
        // Searching from the back finds the innermost open entry first, matching the nesting of
        // tags.
        for (auto it = m_open.rbegin(); it != m_open.rend(); ++it)
            if (it->node == chunk.node) {
                finishFragment(*it, right);
                // A reverse iterator's base points one element further on, so it is advanced once
                // before conversion to erase the entry it refers to.
                m_open.erase(std::next(it).base());
                break;
            }
        m_penX += chunk.width + (lastOnLine ? 0 : chunk.spaceAfter);
    }

    void flushRun()
    {
        // Hidden text is dropped only here, after the pen has moved, so it still takes up its
        // space. Clearing m_runChunk is what makes the next word start a fresh item.
        if (m_runChunk && !m_runChunk->style->hidden && !m_run.text.empty())
            m_content.push_back(m_run);
        m_runChunk = nullptr;
    }

    // The element's box on this line: added to its line boxes and its border box, and drawn.
    void finishFragment(const Fragment& fragment, float right)
    {
        Node* node = fragment.node;
        const ComputedStyle& style = node->style;
        const Font& font = m_engine.fonts().get(style);
        const BoxEdges edges = edgesOf(style, m_width);
        const RectF box{fragment.left,
                        m_baseline + fragment.shift - font.ascent - edges.padding[Top] - edges.border[Top],
                        right - fragment.left, font.ascent + font.descent + edges.innerVertical()};
        // The first box replaces the node's rectangle and later ones widen it to the union, so
        // lineBoxes has to be empty when a layout starts. Boxes spanning 60 to 100 and then 0 to
        // 30 give x 0 and width 100.
        if (node->lineBoxes.empty()) {
            node->x = box.x;
            node->y = box.y;
            node->width = box.width;
            node->height = box.height;
        } else {
            // The right and bottom edges are taken before x and y change, as they are computed
            // from the old origin.
            const float boxRight = std::max(node->x + node->width, box.x + box.width);
            const float boxBottom = std::max(node->y + node->height, box.y + box.height);
            node->x = std::min(node->x, box.x);
            node->y = std::min(node->y, box.y);
            node->width = boxRight - node->x;
            node->height = boxBottom - node->y;
        }
        node->lineBoxes.push_back(box);
        // Geometry is recorded before this return, so a hidden element still has boxes and only
        // its painting is skipped.
        if (style.hidden)
            return;
        // The top byte is the alpha, so a fully transparent background adds no item.
        if (style.background >> 24) {
            PaintItem fill;
            fill.rect = box;
            fill.color = style.background;
            m_decorations.push_back(fill);
        }
        PaintItem border;
        border.kind = PaintItem::Border;
        border.rect = box;
        bool any = false;
        for (int side = 0; side < 4; ++side) {
            border.widths[side] = style.borderWidth[side];
            border.styles[side] = style.borderStyle[side];
            // A side without a colour of its own takes the element's text colour.
            border.colors[side] = style.borderColorSet[side] ? style.borderColor[side] : style.color;
            any = any || (style.borderStyle[side] != BorderStyle::None && style.borderWidth[side] > 0);
        }
        if (any)
            m_decorations.push_back(border);
    }

    LayoutEngine& m_engine;
    const DisplayList& m_side;
    const Font& m_blockFont;
    const float m_width;
    std::vector<Fragment>& m_open; // inline elements still open, carried from line to line
    std::vector<PaintItem> m_decorations, m_content;
    PaintItem m_run;
    const Chunk* m_runChunk = nullptr;
    float m_penX = 0;
    float m_baseline = 0;
};

} // namespace

Extent LayoutEngine::layoutInline(Node* block, size_t first, size_t last, float x, float y, float width)
{
    std::vector<Chunk> chunks;
    DisplayList side;
    for (size_t index = first; index < last; ++index)
        collectChunks(block->children[index], chunks, 0, width, side, false);
    // Spaces and empty inline elements alone make no line, so a run of white space between blocks
    // adds no height. A br does count.
    const bool hasContent = std::any_of(chunks.begin(), chunks.end(), [](const Chunk& chunk) {
        return isContent(chunk) || (chunk.kind == Chunk::Break && !isSoftBreak(chunk));
    });
    if (!hasContent)
        return {};

    const ComputedStyle& blockStyle = block->style;
    const Font& blockFont = m_fonts.get(blockStyle);
    const float indent = blockStyle.textIndent;
    const std::vector<LineRange> lines = breakLines(chunks, width, blockStyle.whiteSpace == WhiteSpace::Normal, indent);

    Extent extent;
    std::vector<Fragment> open;
    float lineY = y;
    for (size_t index = 0; index < lines.size(); ++index) {
        const LineMetrics metrics = measureLine(chunks, lines[index], blockStyle, blockFont);
        const float lead = index == 0 ? indent : 0;
        // Clamped at 0 so that an overflowing line starts at the left edge under centre or right
        // alignment too. With width 200, content 120 and indent 20, 60 is free, and centring
        // starts the text at x + 30 + 20.
        const float freeSpace = std::max(0.0f, width - metrics.contentWidth - lead);
        const float offset = blockStyle.textAlign == TextAlign::Center ? freeSpace / 2
            : blockStyle.textAlign == TextAlign::Right                 ? freeSpace
                                                                       : 0.0f;
        // The top is negative, so this moves down from the line's upper edge: lineY 100 and top
        // -16 put the baseline at 116. With bottom 8 the next line starts at 124.
        const float baseline = lineY - metrics.top;
        if (index == 0)
            extent.firstBaseline = baseline;
        LinePlacer(*this, side, blockFont, width, open).place(chunks, lines[index], x + offset + lead, baseline);
        lineY += metrics.bottom - metrics.top;
    }
    extent.height = lineY - y;
    return extent;
}

} // namespace hl
