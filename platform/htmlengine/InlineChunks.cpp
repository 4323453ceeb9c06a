// Inline content cut into chunks where a line may break: Latin text at spaces, CJK text between
// characters with the usual punctuation kept to its neighbour, atomic boxes (pictures, inline-blocks)
// whole, and the edges of inline elements; and the narrowest and widest widths of such content.
#include "platform/htmlengine/LayoutEngine.h"

#include <algorithm>
#include <cwchar>
#include <functional>

namespace hl {

namespace {

bool isCjk(wchar_t c)
{
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
        (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF);
}

// Never at the start of a line: closing brackets and stops, full-width and ASCII.
const wchar_t kNoBreakBefore[] = L",.;:!?)]}%\u3001\u3002\uFF0C\uFF0E\uFF1A\uFF1B\uFF01\uFF1F\uFF09\u300B\u300D"
                                 L"\u300F\u3011\u3015\u3009\u201D\u2019\u2026\u00B7\uFF05\uFF3D\uFF5D";
// Never at the end of a line: opening brackets and quotes.
const wchar_t kNoBreakAfter[] = L"\uFF08\u300A\u300C\u300E\u3010\u3014\u3008\u201C\u2018\uFF3B\uFF5B";

bool isSpaceChar(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r' || c == L'\f';
}
bool inSet(const wchar_t* set, wchar_t c)
{
    return c != 0 && std::wcschr(set, c) != nullptr;
}

// The chunk a following space belongs to; null at the start of the content or after a break.
Chunk* lastContent(std::vector<Chunk>& chunks)
{
    for (auto it = chunks.rbegin(); it != chunks.rend(); ++it) {
        if (it->kind == Chunk::Open)
            continue;
        return it->kind == Chunk::Break ? nullptr : &*it;
    }
    return nullptr;
}

// Pre-formatted text: one chunk per line, a forced break at each line end.
void collectPreformatted(Node* textNode, const Font& font, std::vector<Chunk>& chunks,
                         const std::function<void(size_t, size_t, bool)>& pushWord)
{
    const std::wstring& text = textNode->text;
    const size_t length = text.size();
    size_t lineStart = 0;
    for (size_t i = 0; i <= length; ++i) {
        if (i < length && text[i] != L'\n')
            continue;
        size_t lineEnd = (i > lineStart && text[i - 1] == L'\r') ? i - 1 : i;
        if (lineEnd > lineStart)
            pushWord(lineStart, lineEnd, false);
        if (i < length) {
            Chunk lineBreak;
            lineBreak.kind = Chunk::Break;
            lineBreak.style = &textNode->style;
            lineBreak.font = &font;
            chunks.push_back(lineBreak);
        }
        lineStart = i + 1;
    }
}

} // namespace

void LayoutEngine::collectText(Node* textNode, std::vector<Chunk>& chunks, float shift)
{
    const ComputedStyle& style = textNode->style;
    const Font& font = fonts_.get(style);
    const std::wstring& text = textNode->text;
    const size_t length = text.size();
    advances_.emplace_back(new std::vector<int>);
    const std::vector<int>& advances = *advances_.back();
    fonts_.measure(font, text.c_str(), static_cast<int>(length), *advances_.back());
    auto widthOf = [&](size_t begin, size_t end) {
        return static_cast<float>(advances[end - 1] - (begin ? advances[begin - 1] : 0));
    };
    auto pushWord = [&](size_t begin, size_t end, bool breakAfter) {
        Chunk word;
        word.kind = Chunk::Word;
        word.node = textNode;
        word.style = &style;
        word.font = &font;
        word.begin = begin;
        word.end = end;
        word.width = end > begin ? widthOf(begin, end) : 0;
        word.advances = &advances;
        word.breakAfter = breakAfter;
        word.shift = shift;
        chunks.push_back(word);
    };
    if (style.whiteSpace == WhiteSpace::Pre) {
        collectPreformatted(textNode, font, chunks, pushWord);
        return;
    }

    const bool wrap = style.whiteSpace == WhiteSpace::Normal;
    const size_t none = static_cast<size_t>(-1);
    size_t wordStart = none;
    bool glue = false; // the last CJK character may not end a line
    auto flush = [&](size_t end, bool breakAfter) {
        if (wordStart != none && end > wordStart)
            pushWord(wordStart, end, breakAfter && wrap);
        wordStart = none;
    };
    for (size_t i = 0; i < length; ++i) {
        const wchar_t c = text[i];
        if (isSpaceChar(c)) {
            flush(i, true);
            glue = false;
            Chunk* last = lastContent(chunks);
            if (last && last->spaceAfter == 0) {
                last->spaceAfter = font.spaceWidth;
                last->breakAfter = wrap;
            }
            continue;
        }
        const bool cjk = isCjk(c);
        if (inSet(kNoBreakBefore, c)) {
            if (wordStart == none) {
                Chunk* last = chunks.empty() ? nullptr : &chunks.back();
                if (last && last->kind == Chunk::Word && last->node == textNode && last->end == i &&
                    last->spaceAfter == 0) {
                    last->end = i + 1;
                    last->width = widthOf(last->begin, i + 1);
                    last->breakAfter = cjk && wrap;
                    continue;
                }
                wordStart = i;
            }
            if (cjk)
                flush(i + 1, true);
            continue;
        }
        if (cjk) {
            if (!glue) {
                flush(i, true);
                if (!chunks.empty() && chunks.back().kind != Chunk::Open && chunks.back().spaceAfter == 0)
                    chunks.back().breakAfter = wrap;
                wordStart = i;
            }
            glue = inSet(kNoBreakAfter, c);
            if (!glue)
                flush(i + 1, true);
            continue;
        }
        glue = false;
        if (wordStart == none)
            wordStart = i;
    }
    flush(length, false);
}

void LayoutEngine::addAtomic(Node* node, std::vector<Chunk>& chunks, float shift, float available, DisplayList& side,
                             bool measuring)
{
    Chunk atomic;
    atomic.kind = Chunk::Atomic;
    atomic.node = node;
    atomic.style = &node->style;
    atomic.font = &fonts_.get(node->style);
    atomic.shift = shift;
    const bool wrap = !node->parent || node->parent->style.whiteSpace == WhiteSpace::Normal;
    atomic.breakAfter = wrap;
    if (wrap && !chunks.empty() && chunks.back().kind != Chunk::Open)
        chunks.back().breakAfter = true;
    if (measuring) {
        Intrinsic widths = intrinsic(node);
        atomic.width = widths.max;
        atomic.minWidth = widths.min;
        chunks.push_back(atomic);
        return;
    }
    BoxEdges edges = edgesOf(node->style, available);
    float forced = -1;
    if (node->tag != "img" && node->style.width.isAuto() && !isBlockLevel(node)) {
        Intrinsic widths = intrinsic(node);
        float fit = std::min(std::max(widths.min, available), widths.max);
        forced = std::max(0.0f, fit - edges.margin[Left] - edges.margin[Right]);
    }
    LayoutEngine sub(fonts_, side);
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
    marker.font = &fonts_.get(style);
    marker.shift = shift;
    if (node->tag == "br") {
        marker.kind = Chunk::Break;
        chunks.push_back(marker);
        return;
    }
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
        if (chunk.kind == Chunk::Word || chunk.kind == Chunk::Atomic)
            widths.min = std::max(widths.min, chunk.kind == Chunk::Atomic ? chunk.minWidth : chunk.width);
        line += chunk.width + chunk.spaceAfter;
    }
    widths.max = std::max(widths.max, line);
    widths.min = std::min(widths.min, widths.max);
    return widths;
}

} // namespace hl
