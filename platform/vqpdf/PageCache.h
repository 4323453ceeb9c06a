#pragma once

// The drawn parts of pages, most recently used first, kept within a byte budget. A page is drawn in
// bands of rows (a short page is one band), so a very long page never needs one huge picture.

#include "platform/vqpdf/PdfDocument.h"

#include <list>
#include <memory>

namespace vqpdf {

class PageCache {
public:
    explicit PageCache(size_t budget) : m_budget(budget) { }

    // The picture of band of page, or null when it is not kept.
    std::shared_ptr<PageImage> Find(int page, int band);
    // Keeps a picture, dropping the least recently used ones beyond the budget (never the new one).
    void Add(int page, int band, std::shared_ptr<PageImage> image);
    void Clear();

    size_t Bytes() const { return m_bytes; }

private:
    struct Entry {
        int page;
        int band;
        std::shared_ptr<PageImage> image;
    };
    std::list<Entry> m_entries;
    size_t m_budget;
    size_t m_bytes = 0;
};

} // namespace vqpdf
