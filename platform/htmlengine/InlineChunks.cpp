// Inline content cut into chunks where a line may break: Latin text at spaces, CJK text between
// characters with the usual punctuation kept to its neighbour, atomic boxes (pictures, inline-blocks)
// whole, and the edges of inline elements; and the narrowest and widest widths of such content.
#include "platform/htmlengine/LayoutEngine.h"

#include <algorithm>
#include <cwchar>

namespace hl {

namespace {

// Turns a subtree of inline nodes into a flat vector of chunks that line layout can walk without
// recursion. collectChunks descends the tree: text goes through collectText into a WordCutter,
// boxes go to addAtomic, and other inline elements wrap their children's chunks in an Open and a
// Close. Spaces become no chunks of their own but widths on the chunk before them, so chunks must
// be appended in document order. Word chunks point into nodes, fonts and the engine's advance
// tables, which must stay in place while the chunks are used. intrinsicInline runs the same
// collection in measuring mode, where boxes are sized but not laid out.
bool isCjk(wchar_t character)
{
    // Full-width punctuation counts as CJK too: U+3001 falls in the first range and U+FF0C in the
    // last, so cutFlowing can allow a break right after them. U+201D lies outside, so it joins its
    // neighbour without opening a break.
    return (character >= 0x2E80 && character <= 0x9FFF) || (character >= 0xAC00 && character <= 0xD7AF) ||
        (character >= 0xF900 && character <= 0xFAFF) || (character >= 0xFE30 && character <= 0xFE4F) ||
        (character >= 0xFF00 && character <= 0xFFEF);
}

// Never at the start of a line: closing brackets and stops, full-width and ASCII.
const wchar_t kNoBreakBefore[] = L",.;:!?)]}%\u3001\u3002\uFF0C\uFF0E\uFF1A\uFF1B\uFF01\uFF1F\uFF09\u300B\u300D"
                                 L"\u300F\u3011\u3015\u3009\u201D\u2019\u2026\u00B7\uFF05\uFF3D\uFF5D";
// Never at the end of a line: opening brackets and quotes.
const wchar_t kNoBreakAfter[] = L"\uFF08\u300A\u300C\u300E\u3010\u3014\u3008\u201C\u2018\uFF3B\uFF5B";

bool isSpaceChar(wchar_t character)
{
    return character == L' ' || character == L'\t' || character == L'\n' || character == L'\r' || character == L'\f';
}
bool inSet(const wchar_t* set, wchar_t character)
{
    // wcschr also finds the terminator, so without the zero test a null character would count as a
    // member of either set.
    return character != 0 && std::wcschr(set, character) != nullptr;
}

// The chunk a following space belongs to; null at the start of the content or after a break.
Chunk* lastContent(std::vector<Chunk>& chunks)
{
    for (auto it = chunks.rbegin(); it != chunks.rend(); ++it) {
        // An opening tag is skipped, so in "a<b> b" the space lands on "a", ahead of the element's
        // left edge.
        if (it->kind == Chunk::Open)
            continue;
        return it->kind == Chunk::Break ? nullptr : &*it;
    }
    return nullptr;
}

// Cuts one text node into word chunks with its measured advances.
class WordCutter {
public:
    WordCutter(Node* textNode, const Font& font, const std::vector<int>& advances, float shift,
               std::vector<Chunk>& chunks)
        : m_node(textNode), m_font(font), m_advances(advances), m_shift(shift), m_chunks(chunks),
          m_wrap(textNode->style.whiteSpace == WhiteSpace::Normal)
    {
    }

    // Pre-formatted text: one chunk per line, a forced break at each line end.
    void cutPreformatted()
    {
        // The loop runs one step past the text to emit the last line, which gets no break.
        // "a\r\nb" gives the word [0,1), a break, then the word [3,4).
        const std::wstring& text = m_node->text;
        const size_t length = text.size();
        size_t lineStart = 0;
        for (size_t position = 0; position <= length; ++position) {
            if (position < length && text[position] != L'\n')
                continue;
            const size_t lineEnd = (position > lineStart && text[position - 1] == L'\r') ? position - 1 : position;
            if (lineEnd > lineStart)
                pushWord(lineStart, lineEnd, false);
            if (position < length) {
                Chunk lineBreak;
                lineBreak.kind = Chunk::Break;
                lineBreak.style = &m_node->style;
                // No node is assigned here. isSoftBreak calls a break soft only when it has a node
                // whose tag is not br, so a line end in the text stays a forced break even on an
                // empty line.
                lineBreak.font = &m_font;
                m_chunks.push_back(lineBreak);
            }
            lineStart = position + 1;
        }
    }

    // Flowing text: words end at spaces and around CJK characters, except before closing and after
    // opening punctuation.
    void cutFlowing()
    {
        const std::wstring& text = m_node->text;
        bool glue = false; // the last CJK character may not end a line
        for (size_t position = 0; position < text.size(); ++position) {
            const wchar_t character = text[position];
            if (isSpaceChar(character)) {
                flush(position, true);
                glue = false;
                Chunk* last = lastContent(m_chunks);
                // A run of spaces collapses here: the first one sets spaceAfter and later ones
                // find it set, even when they come from another text node. Spaces at the start or
                // after a break find no chunk and vanish.
                if (last && last->spaceAfter == 0) {
                    last->spaceAfter = m_font.spaceWidth;
                    last->breakAfter = m_wrap;
                }
                continue;
            }
            const bool cjk = isCjk(character);
            if (inSet(kNoBreakBefore, character)) {
                // With no word open, the mark may still belong to the chunk just pushed, as a full
                // stop after a CJK character does, since that character was flushed at once.
                // Inside an open word it simply extends the word.
                if (m_wordStart == kNone && joinPrevious(position, cjk))
                    continue;
                if (m_wordStart == kNone)
                    m_wordStart = position;
                if (cjk)
                    flush(position + 1, true);
                continue;
            }
            if (cjk) {
                if (!glue) {
                    flush(position, true);
                    // A CJK character may start a line, so the chunk before it gets a break even
                    // without a space between them. After an Open there is none, which keeps an
                    // element's left edge with its first character. Where a space was recorded,
                    // the break was already decided with it.
                    if (!m_chunks.empty() && m_chunks.back().kind != Chunk::Open && m_chunks.back().spaceAfter == 0)
                        m_chunks.back().breakAfter = m_wrap;
                    m_wordStart = position;
                }
                // After an opening bracket the word stays open, so the bracket and the character
                // that follows it come out as one chunk and cannot be separated by a line end.
                glue = inSet(kNoBreakAfter, character);
                if (!glue)
                    flush(position + 1, true);
                continue;
            }
            glue = false;
            if (m_wordStart == kNone)
                m_wordStart = position;
        }
        // No break is allowed after the node's last word, because the next node may continue it:
        // "foo<b>bar</b>" has to hold together. A following space or CJK character sets the break
        // later.
        flush(text.size(), false);
    }

private:
    static constexpr size_t kNone = static_cast<size_t>(-1);

    float widthOf(size_t begin, size_t end) const
    {
        // Advances are running totals, each entry covering the text up to and including that
        // character. With totals 7, 12, 20 the range [1,3) is 20 - 7 = 13 wide. The range must not
        // be empty, since end - 1 is read.
        return static_cast<float>(m_advances[end - 1] - (begin ? m_advances[begin - 1] : 0));
    }

    void pushWord(size_t begin, size_t end, bool breakAfter)
    {
        Chunk word;
        word.kind = Chunk::Word;
        word.node = m_node;
        word.style = &m_node->style;
        word.font = &m_font;
        word.begin = begin;
        word.end = end;
        word.width = end > begin ? widthOf(begin, end) : 0;
        word.advances = &m_advances;
        word.breakAfter = breakAfter;
        word.shift = m_shift;
        m_chunks.push_back(word);
    }

    void flush(size_t end, bool breakAfter)
    {
        // Does nothing when no word is open, so callers may flush at each boundary without
        // checking. The break request counts only where the text may wrap.
        if (m_wordStart != kNone && end > m_wordStart)
            pushWord(m_wordStart, end, breakAfter && m_wrap);
        m_wordStart = kNone;
    }

    // Closing punctuation right after a word of this node joins that word.
    bool joinPrevious(size_t position, bool cjk)
    {
        Chunk* last = m_chunks.empty() ? nullptr : &m_chunks.back();
        // The word has to be the very last chunk, from the same node, and end exactly at this
        // position with no space after it. The range can then grow by one character and still be
        // contiguous in the text and in the advances.
        if (!last || last->kind != Chunk::Word || last->node != m_node || last->end != position ||
            last->spaceAfter != 0)
            return false;
        last->end = position + 1;
        last->width = widthOf(last->begin, position + 1);
        last->breakAfter = cjk && m_wrap;
        return true;
    }

    Node* m_node;
    const Font& m_font;
    const std::vector<int>& m_advances;
    const float m_shift;
    std::vector<Chunk>& m_chunks;
    const bool m_wrap;
    size_t m_wordStart = kNone;
};

} // namespace

void LayoutEngine::collectText(Node* textNode, std::vector<Chunk>& chunks, float shift)
{
    const Font& font = m_fonts.get(textNode->style);
    // The advances live in the engine because chunks keep a pointer to them and are read when
    // lines are drawn, long after this call. Each table is allocated separately, so its address
    // survives growth of the outer vector.
    m_advances.emplace_back(new std::vector<int>);
    m_fonts.measure(font, textNode->text.c_str(), static_cast<int>(textNode->text.size()), *m_advances.back());
    WordCutter cutter(textNode, font, *m_advances.back(), shift, chunks);
    if (textNode->style.whiteSpace == WhiteSpace::Pre)
        cutter.cutPreformatted();
    else
        cutter.cutFlowing();
}

void LayoutEngine::addAtomic(Node* node, std::vector<Chunk>& chunks, float shift, float available, DisplayList& side,
                             bool measuring)
{
    Chunk atomic;
    atomic.kind = Chunk::Atomic;
    atomic.node = node;
    atomic.style = &node->style;
    atomic.font = &m_fonts.get(node->style);
    atomic.shift = shift;
    // The parent's white-space decides, since the breaks before and after the box belong to the
    // surrounding text and not to the box's own content.
    const bool wrap = !node->parent || node->parent->style.whiteSpace == WhiteSpace::Normal;
    atomic.breakAfter = wrap;
    if (wrap && !chunks.empty() && chunks.back().kind != Chunk::Open)
        chunks.back().breakAfter = true;
    // Measuring stops before any layout, so nothing is painted into the side list and the node's
    // geometry is not set here. The preferred width stands in for the width and the minimum is
    // kept for intrinsicInline.
    if (measuring) {
        Intrinsic widths = intrinsic(node);
        atomic.width = widths.max;
        atomic.minWidth = widths.min;
        chunks.push_back(atomic);
        return;
    }
    BoxEdges edges = edgesOf(node->style, available);
    // Shrink-to-fit for a box of automatic width: as wide as its content likes, within the
    // available width, but not below its minimum. With minimum 40, maximum 200 and 120 available,
    // fit is 120, and margins of 5 a side leave 110. The value -1 passes no forced width.
    float forced = -1;
    if (node->tag != "img" && node->style.width.isAuto() && !isBlockLevel(node)) {
        Intrinsic widths = intrinsic(node);
        float fit = std::min(std::max(widths.min, available), widths.max);
        forced = std::max(0.0f, fit - edges.margin[Left] - edges.margin[Right]);
    }
    // The box is laid out near the origin by its own engine, painting into the side list, because
    // its place on a line is not known yet. The item range recorded around the call lets
    // LinePlacer move exactly these items later.
    LayoutEngine sub(m_fonts, side);
    atomic.itemsBegin = side.items.size();
    Extent laid = sub.layoutBlock(node, 0, edges.margin[Top], available, forced);
    atomic.itemsEnd = side.items.size();
    atomic.width = edges.margin[Left] + node->width + edges.margin[Right];
    atomic.height = edges.margin[Top] + laid.height + edges.margin[Bottom];
    chunks.push_back(atomic);
}

void LayoutEngine::collectChunks(Node* node, std::vector<Chunk>& chunks, float shift, float available,
                                 DisplayList& side, bool measuring)
{
    if (!node->isElement()) {
        collectText(node, chunks, shift);
        return;
    }
    const ComputedStyle& style = node->style;
    if (style.display == Display::None)
        return;
    Chunk marker;
    marker.node = node;
    marker.style = &style;
    marker.font = &m_fonts.get(style);
    marker.shift = shift;
    if (node->tag == "br") {
        marker.kind = Chunk::Break;
        chunks.push_back(marker);
        return;
    }
    // The breaks around a block carry the block's node, which makes them soft. Between two
    // adjacent blocks the second break finds an empty line and is dropped, so no blank line
    // appears between them.
    if (node->tag == "img" || style.display == Display::InlineBlock || isBlockLevel(node)) {
        // A block inside an inline element sits on a line of its own.
        const bool block = isBlockLevel(node);
        marker.kind = Chunk::Break;
        if (block)
            chunks.push_back(marker);
        addAtomic(node, chunks, shift, available, side, measuring);
        if (block)
            chunks.push_back(marker);
        return;
    }
    const float parentSize = node->parent ? node->parent->style.fontSize : style.fontSize;
    // Positive shifts go down. In a parent of font size 16, sub moves text down by 4 and super up
    // by 7.2; nested elements add their shifts together.
    const float own = style.verticalAlign == VerticalAlign::Sub ? parentSize * 0.25f
        : style.verticalAlign == VerticalAlign::Super           ? -parentSize * 0.45f
                                                                : 0.0f;
    BoxEdges edges = edgesOf(style, available);
    marker.kind = Chunk::Open;
    marker.shift = shift + own;
    marker.width = edges.margin[Left] + edges.border[Left] + edges.padding[Left];
    chunks.push_back(marker);
    for (Node* child : node->children)
        collectChunks(child, chunks, shift + own, available, side, measuring);
    marker.kind = Chunk::Close;
    marker.width = edges.margin[Right] + edges.border[Right] + edges.padding[Right];
    chunks.push_back(marker);
}

Intrinsic LayoutEngine::intrinsicInline(Node* block, size_t first, size_t last)
{
    std::vector<Chunk> chunks;
    DisplayList side;
    // An available width of 0 does no harm here because measuring mode does not fit boxes to it,
    // and the side list stays empty.
    for (size_t index = first; index < last; ++index)
        collectChunks(block->children[index], chunks, 0, 0, side, true);
    Intrinsic widths;
    float line = 0;
    for (const Chunk& chunk : chunks) {
        if (chunk.kind == Chunk::Break) {
            widths.max = std::max(widths.max, line);
            line = 0;
            continue;
        }
        // The minimum is the widest single word or box, the maximum the longest line if only
        // forced breaks apply. Words of 20 and 30 with a space of 5 between them give 30 and 55.
        if (chunk.kind == Chunk::Word || chunk.kind == Chunk::Atomic)
            widths.min = std::max(widths.min, chunk.kind == Chunk::Atomic ? chunk.minWidth : chunk.width);
        line += chunk.width + chunk.spaceAfter;
    }
    widths.max = std::max(widths.max, line);
    // Keeps min <= max, which negative edge widths on a line could otherwise upset.
    widths.min = std::min(widths.min, widths.max);
    return widths;
}

} // namespace hl
