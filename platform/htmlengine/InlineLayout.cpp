// Inline formatting: text cut into chunks where a line may break (Latin text at spaces, CJK text
// between characters, with the usual punctuation kept to its neighbour), lines filled greedily,
// aligned, and drawn with their inline boxes.
#include "platform/htmlengine/LayoutEngine.h"

#include <algorithm>
#include <cwchar>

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

float lineHeightOf(const ComputedStyle& s, const Font& f)
{
    if (s.lineHeight > 0)
        return s.lineHeight;
    if (s.lineHeight < 0)
        return -s.lineHeight * s.fontSize;
    return f.ascent + f.descent;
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

bool isSoftBreak(const Chunk& p)
{
    return p.kind == Chunk::Break && p.node && p.node->tag != "br";
}

} // namespace

void LayoutEngine::collectText(Node* t, std::vector<Chunk>& chunks, float shift)
{
    const ComputedStyle& s = t->style;
    const Font& f = fonts_.get(s);
    const std::wstring& text = t->text;
    const size_t n = text.size();
    advances_.emplace_back(new std::vector<int>);
    const std::vector<int>& adv = *advances_.back();
    fonts_.measure(f, text.c_str(), static_cast<int>(n), *advances_.back());
    auto widthOf = [&](size_t b, size_t e) { return static_cast<float>(adv[e - 1] - (b ? adv[b - 1] : 0)); };
    auto push = [&](size_t b, size_t e, bool breakAfter) {
        Chunk p;
        p.kind = Chunk::Word;
        p.node = t;
        p.style = &s;
        p.font = &f;
        p.begin = b;
        p.end = e;
        p.width = e > b ? widthOf(b, e) : 0;
        p.advances = &adv;
        p.breakAfter = breakAfter;
        p.shift = shift;
        chunks.push_back(p);
    };

    if (s.whiteSpace == WhiteSpace::Pre) {
        size_t b = 0;
        for (size_t i = 0; i <= n; ++i) {
            if (i < n && text[i] != L'\n')
                continue;
            size_t e = (i > b && text[i - 1] == L'\r') ? i - 1 : i;
            if (e > b)
                push(b, e, false);
            if (i < n) {
                Chunk br;
                br.kind = Chunk::Break;
                br.style = &s;
                br.font = &f;
                chunks.push_back(br);
            }
            b = i + 1;
        }
        return;
    }

    const bool wrap = s.whiteSpace == WhiteSpace::Normal;
    const size_t none = static_cast<size_t>(-1);
    size_t wordStart = none;
    bool glue = false; // the last CJK character may not end a line
    auto flush = [&](size_t end, bool breakAfter) {
        if (wordStart != none && end > wordStart)
            push(wordStart, end, breakAfter && wrap);
        wordStart = none;
    };
    for (size_t i = 0; i < n; ++i) {
        wchar_t c = text[i];
        if (isSpaceChar(c)) {
            flush(i, true);
            glue = false;
            Chunk* last = lastContent(chunks);
            if (last && last->spaceAfter == 0) {
                last->spaceAfter = f.spaceWidth;
                last->breakAfter = wrap;
            }
            continue;
        }
        bool cjk = isCjk(c);
        if (inSet(kNoBreakBefore, c)) {
            if (wordStart == none) {
                Chunk* last = chunks.empty() ? nullptr : &chunks.back();
                if (last && last->kind == Chunk::Word && last->node == t && last->end == i && last->spaceAfter == 0) {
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
    flush(n, false);
}

void LayoutEngine::addAtomic(Node* n, std::vector<Chunk>& chunks, float shift, float available, DisplayList& side,
                             bool measuring)
{
    Chunk p;
    p.kind = Chunk::Atomic;
    p.node = n;
    p.style = &n->style;
    p.font = &fonts_.get(n->style);
    p.shift = shift;
    bool wrap = !n->parent || n->parent->style.whiteSpace == WhiteSpace::Normal;
    p.breakAfter = wrap;
    if (wrap && !chunks.empty() && chunks.back().kind != Chunk::Open)
        chunks.back().breakAfter = true;
    if (measuring) {
        Intrinsic r = intrinsic(n);
        p.width = r.max;
        p.minWidth = r.min;
        chunks.push_back(p);
        return;
    }
    BoxEdges e = edgesOf(n->style, available);
    float forced = -1;
    if (n->tag != "img" && n->style.width.isAuto() && !isBlockLevel(n)) {
        Intrinsic r = intrinsic(n);
        float fit = std::min(std::max(r.min, available), r.max);
        forced = std::max(0.0f, fit - e.margin[Left] - e.margin[Right]);
    }
    LayoutEngine sub(fonts_, side);
    p.itemsBegin = side.items.size();
    float h = sub.layoutBlock(n, 0, e.margin[Top], available, forced);
    p.itemsEnd = side.items.size();
    p.width = e.margin[Left] + n->w + e.margin[Right];
    p.height = e.margin[Top] + h + e.margin[Bottom];
    chunks.push_back(p);
}

void LayoutEngine::collectChunks(Node* c, std::vector<Chunk>& chunks, float shift, float available, DisplayList& side,
                                 bool measuring)
{
    if (!c->isElement()) {
        collectText(c, chunks, shift);
        return;
    }
    const ComputedStyle& s = c->style;
    if (s.display == Display::None)
        return;
    Chunk marker;
    marker.node = c;
    marker.style = &s;
    marker.font = &fonts_.get(s);
    marker.shift = shift;
    if (c->tag == "br") {
        marker.kind = Chunk::Break;
        chunks.push_back(marker);
        return;
    }
    if (c->tag == "img" || s.display == Display::InlineBlock || isBlockLevel(c)) {
        // A block inside an inline element sits on a line of its own.
        bool block = isBlockLevel(c);
        marker.kind = Chunk::Break;
        if (block)
            chunks.push_back(marker);
        addAtomic(c, chunks, shift, available, side, measuring);
        if (block)
            chunks.push_back(marker);
        return;
    }
    float parentSize = c->parent ? c->parent->style.fontSize : s.fontSize;
    float own = s.verticalAlign == VerticalAlign::Sub ? parentSize * 0.25f
        : s.verticalAlign == VerticalAlign::Super     ? -parentSize * 0.45f
                                                      : 0.0f;
    BoxEdges e = edgesOf(s, available);
    marker.kind = Chunk::Open;
    marker.shift = shift + own;
    marker.width = e.margin[Left] + e.border[Left] + e.padding[Left];
    chunks.push_back(marker);
    for (Node* child : c->children)
        collectChunks(child, chunks, shift + own, available, side, measuring);
    marker.kind = Chunk::Close;
    marker.width = e.margin[Right] + e.border[Right] + e.padding[Right];
    chunks.push_back(marker);
}

Intrinsic LayoutEngine::intrinsicInline(Node* block, size_t first, size_t last)
{
    std::vector<Chunk> chunks;
    DisplayList side;
    for (size_t i = first; i < last; ++i)
        collectChunks(block->children[i], chunks, 0, 0, side, true);
    Intrinsic r;
    float line = 0;
    for (const Chunk& p : chunks) {
        if (p.kind == Chunk::Break) {
            r.max = std::max(r.max, line);
            line = 0;
            continue;
        }
        if (p.kind == Chunk::Word || p.kind == Chunk::Atomic)
            r.min = std::max(r.min, p.kind == Chunk::Atomic ? p.minWidth : p.width);
        line += p.width + p.spaceAfter;
    }
    r.max = std::max(r.max, line);
    r.min = std::min(r.min, r.max);
    return r;
}

float LayoutEngine::layoutInline(Node* block, size_t first, size_t last, float x, float y, float width)
{
    std::vector<Chunk> chunks;
    DisplayList side;
    for (size_t i = first; i < last; ++i)
        collectChunks(block->children[i], chunks, 0, width, side, false);
    firstBaseline = -1;
    bool hasContent = false;
    for (const Chunk& p : chunks)
        hasContent = hasContent || p.kind == Chunk::Word || p.kind == Chunk::Atomic ||
            (p.kind == Chunk::Break && !isSoftBreak(p));
    if (!hasContent)
        return 0;

    const ComputedStyle& bs = block->style;
    const Font& bf = fonts_.get(bs);
    const bool wrap = bs.whiteSpace == WhiteSpace::Normal;
    const float indent = bs.textIndent;

    // Fill the lines.
    struct Line {
        size_t begin, end;
    };
    std::vector<Line> lines;
    size_t start = 0;
    float cur = indent;
    long lastBreak = -1;
    bool lineContent = false;
    for (size_t i = 0; i < chunks.size(); ++i) {
        Chunk& p = chunks[i];
        if (p.kind == Chunk::Break) {
            if (isSoftBreak(p) && !lineContent)
                continue;
            lines.push_back({start, i + 1});
            start = i + 1;
            cur = 0;
            lastBreak = -1;
            lineContent = false;
            continue;
        }
        bool content = p.kind == Chunk::Word || p.kind == Chunk::Atomic;
        if (content && wrap && lastBreak >= 0 && cur + p.width > width + 0.01f) {
            size_t cut = static_cast<size_t>(lastBreak) + 1;
            while (cut < i && chunks[cut].kind == Chunk::Close)
                ++cut;
            lines.push_back({start, cut});
            start = cut;
            cur = 0;
            lastBreak = -1;
            lineContent = false;
            for (size_t k = start; k < i; ++k) {
                cur += chunks[k].width + chunks[k].spaceAfter;
                if (chunks[k].breakAfter)
                    lastBreak = static_cast<long>(k);
                lineContent = lineContent || chunks[k].kind == Chunk::Word || chunks[k].kind == Chunk::Atomic;
            }
        }
        cur += p.width + p.spaceAfter;
        lineContent = lineContent || content;
        if (p.breakAfter)
            lastBreak = static_cast<long>(i);
    }
    if (start < chunks.size())
        lines.push_back({start, chunks.size()});

    // Place and draw them.
    struct Fragment {
        Node* node;
        float x1;
        float shift;
    };
    std::vector<Fragment> open; // inline elements still open at the end of the line before
    float lineY = y;
    for (size_t li = 0; li < lines.size(); ++li) {
        const Line& line = lines[li];
        float strut = lineHeightOf(bs, bf);
        float half = (strut - (bf.ascent + bf.descent)) / 2;
        float top = -bf.ascent - half, bottom = bf.descent + half;
        float lineWidth = 0, trailing = 0;
        for (size_t k = line.begin; k < line.end; ++k) {
            const Chunk& p = chunks[k];
            if (p.kind == Chunk::Word) {
                const Font& f = *p.font;
                float hl = (lineHeightOf(*p.style, f) - (f.ascent + f.descent)) / 2;
                top = std::min(top, p.shift - f.ascent - hl);
                bottom = std::max(bottom, p.shift + f.descent + hl);
            } else if (p.kind == Chunk::Atomic) {
                float t = p.node->style.verticalAlign == VerticalAlign::Middle ? -bf.ascent * 0.25f - p.height / 2
                                                                               : p.shift - p.height;
                top = std::min(top, t);
                bottom = std::max(bottom, t + p.height);
            }
            if (p.kind == Chunk::Break)
                continue;
            lineWidth += p.width + p.spaceAfter;
            trailing = (p.kind == Chunk::Word || p.kind == Chunk::Atomic) ? p.spaceAfter : trailing;
        }
        lineWidth -= trailing;
        float lead = li == 0 ? indent : 0;
        float freeSpace = std::max(0.0f, width - lineWidth - lead);
        float offset = bs.textAlign == TextAlign::Center ? freeSpace / 2
            : bs.textAlign == TextAlign::Right           ? freeSpace
                                                         : 0.0f;
        float baseline = lineY - top;
        if (li == 0)
            firstBaseline = baseline;

        std::vector<PaintItem> decorations, content;
        float penX = x + offset + lead;
        for (Fragment& f : open)
            f.x1 = penX;
        auto finish = [&](const Fragment& frag, float x2) {
            Node* n = frag.node;
            const ComputedStyle& s = n->style;
            const Font& f = fonts_.get(s);
            BoxEdges e = edgesOf(s, width);
            RectF r{frag.x1, baseline + frag.shift - f.ascent - e.padding[Top] - e.border[Top], x2 - frag.x1,
                    f.ascent + f.descent + e.innerVertical()};
            if (n->lineBoxes.empty()) {
                n->x = r.x;
                n->y = r.y;
                n->w = r.w;
                n->h = r.h;
            } else {
                float right = std::max(n->x + n->w, r.x + r.w), bottomEdge = std::max(n->y + n->h, r.y + r.h);
                n->x = std::min(n->x, r.x);
                n->y = std::min(n->y, r.y);
                n->w = right - n->x;
                n->h = bottomEdge - n->y;
            }
            n->lineBoxes.push_back(r);
            if (s.hidden)
                return;
            if (s.background >> 24) {
                PaintItem fill;
                fill.rect = r;
                fill.color = s.background;
                decorations.push_back(fill);
            }
            PaintItem border;
            border.kind = PaintItem::Border;
            border.rect = r;
            bool any = false;
            for (int k = 0; k < 4; ++k) {
                border.widths[k] = s.borderWidth[k];
                border.styles[k] = s.borderStyle[k];
                border.colors[k] = s.borderColorSet[k] ? s.borderColor[k] : s.color;
                any = any || (s.borderStyle[k] != BorderStyle::None && s.borderWidth[k] > 0);
            }
            if (any)
                decorations.push_back(border);
        };

        PaintItem run;
        const Chunk* runChunk = nullptr;
        auto flushRun = [&]() {
            if (runChunk && !runChunk->style->hidden && !run.text.empty())
                content.push_back(run);
            runChunk = nullptr;
        };
        for (size_t k = line.begin; k < line.end; ++k) {
            const Chunk& p = chunks[k];
            bool lastOnLine = true;
            for (size_t m = k + 1; m < line.end && lastOnLine; ++m)
                lastOnLine = !(chunks[m].kind == Chunk::Word || chunks[m].kind == Chunk::Atomic);
            switch (p.kind) {
            case Chunk::Word:
                if (runChunk && (runChunk->node != p.node || runChunk->shift != p.shift))
                    flushRun();
                if (!runChunk) {
                    runChunk = &p;
                    run = PaintItem();
                    run.kind = PaintItem::Text;
                    run.font = p.font;
                    run.color = p.style->color;
                    run.underline = p.style->underline;
                    run.lineThrough = p.style->lineThrough;
                    run.rect = {penX, baseline + p.shift, 0, 0};
                }
                run.text.append(p.node->text, p.begin, p.end - p.begin);
                for (size_t c = p.begin; c < p.end; ++c) {
                    int base = p.begin ? (*p.advances)[p.begin - 1] : 0;
                    int at = c > p.begin ? (*p.advances)[c - 1] - base : 0;
                    run.positions.push_back(penX - run.rect.x + static_cast<float>(at));
                }
                penX += p.width;
                run.rect.w = penX - run.rect.x;
                if (p.spaceAfter > 0 && !lastOnLine) {
                    run.text += L' ';
                    run.positions.push_back(penX - run.rect.x);
                    penX += p.spaceAfter;
                }
                break;
            case Chunk::Atomic: {
                flushRun();
                float boxTop = p.node->style.verticalAlign == VerticalAlign::Middle
                    ? baseline - bf.ascent * 0.25f - p.height / 2
                    : baseline + p.shift - p.height;
                for (size_t m = p.itemsBegin; m < p.itemsEnd; ++m) {
                    PaintItem item = side.items[m];
                    item.rect.x += penX;
                    item.rect.y += boxTop;
                    content.push_back(item);
                }
                translateSubtree(p.node, penX, boxTop);
                penX += p.width + (lastOnLine ? 0 : p.spaceAfter);
                break;
            }
            case Chunk::Open:
                flushRun();
                open.push_back({p.node, penX + edgesOf(p.node->style, width).margin[Left], p.shift});
                penX += p.width;
                break;
            case Chunk::Close: {
                flushRun();
                float x2 = penX + p.width - edgesOf(p.node->style, width).margin[Right];
                for (auto it = open.rbegin(); it != open.rend(); ++it)
                    if (it->node == p.node) {
                        finish(*it, x2);
                        open.erase(std::next(it).base());
                        break;
                    }
                penX += p.width + (lastOnLine ? 0 : p.spaceAfter);
                break;
            }
            case Chunk::Break:
                break;
            }
        }
        flushRun();
        for (const Fragment& f : open)
            finish(f, penX);
        out_.items.insert(out_.items.end(), decorations.begin(), decorations.end());
        out_.items.insert(out_.items.end(), content.begin(), content.end());
        lineY += bottom - top;
    }
    return lineY - y;
}

} // namespace hl
