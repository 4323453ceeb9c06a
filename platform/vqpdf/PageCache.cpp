/*
 * Keeps drawn bands in a list ordered by last use: a hit moves its entry to the front, and an
 * insertion trims from the back while the byte total is over the budget.
 */
#include "platform/vqpdf/PageCache.h"

namespace vqpdf {

std::shared_ptr<PageImage> PageCache::Find(int page, int band)
{
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->page == page && it->band == band) {
            m_entries.splice(m_entries.begin(), m_entries, it);
            return m_entries.front().image;
        }
    }
    return nullptr;
}

// Does not look for an entry with the same page and band, so call it only after Find has missed.
void PageCache::Add(int page, int band, std::shared_ptr<PageImage> image)
{
    m_bytes += image->Bytes();
    m_entries.push_front(Entry{page, band, std::move(image)});
    while (m_bytes > m_budget && m_entries.size() > 1) {
        m_bytes -= m_entries.back().image->Bytes();
        m_entries.pop_back();
    }
}

void PageCache::Clear()
{
    m_entries.clear();
    m_bytes = 0;
}

} // namespace vqpdf
