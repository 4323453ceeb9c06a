/*
 * Turns page sizes into a stack of slots and answers which of them a range of rows meets. Build
 * fills the slots in rising order of top, and Visible relies on that order for its binary
 * searches.
 */
#include "platform/vqpdf/PageLayout.h"

#include <algorithm>
#include <cmath>

namespace vqpdf {

void PageLayout::Build(const std::vector<PageSize>& sizes, int viewWidth)
{
    m_viewWidth = std::max(viewWidth, 1);
    m_slots.clear();
    m_slots.reserve(sizes.size());
    long long top = 0;
    for (const PageSize& size : sizes) {
        PageSlot slot;
        // The smaller ratio wins: a 595 x 842 page in a view 1190 wide gets min(2, 1245.3) = 2, so
        // its slot is 1190 x 1684 and the next page starts 1692 rows lower.
        slot.scale = std::min(m_viewWidth / size.width, kMaxPageHeight / size.height);
        slot.width = std::clamp(static_cast<int>(std::lround(size.width * slot.scale)), 1, m_viewWidth);
        slot.height = std::clamp(static_cast<int>(std::lround(size.height * slot.scale)), 1, kMaxPageHeight);
        slot.left = (m_viewWidth - slot.width) / 2;
        slot.top = top;
        top += slot.height + kGap;
        m_slots.push_back(slot);
    }
}

long long PageLayout::Height() const
{
    if (m_slots.empty())
        return 0;
    return m_slots.back().top + m_slots.back().height;
}

// Both edges are exclusive: a page ending exactly at top or starting exactly at bottom is left
// out, and a range inside a gap gives first == end.
void PageLayout::Visible(long long top, int height, int& first, int& end) const
{
    long long bottom = top + height;
    auto firstIt = std::partition_point(m_slots.begin(), m_slots.end(),
                                        [top](const PageSlot& s) { return s.top + s.height <= top; });
    auto endIt = std::partition_point(firstIt, m_slots.end(), [bottom](const PageSlot& s) { return s.top < bottom; });
    first = static_cast<int>(firstIt - m_slots.begin());
    end = static_cast<int>(endIt - m_slots.begin());
}

} // namespace vqpdf
