#pragma once

// Where the pages sit in the view: stacked top to bottom with a gap, each as wide as the view (fit
// width). A page so long that fitting its width would make it taller than kMaxPageHeight pixels is shown
// smaller, centred. Positions are in document pixels from the top of the first page.

#include "platform/vqpdf/PdfDocument.h"

#include <vector>

namespace vqpdf {

struct PageSlot {
    long long top = 0;
    int left = 0;
    int width = 0;
    int height = 0;
    double scale = 0; // pixels per point
};

class PageLayout {
public:
    static constexpr int kGap = 8;
    static constexpr int kMaxPageHeight = 1 << 20;

    void Build(const std::vector<PageSize>& sizes, int viewWidth);

    int Count() const { return static_cast<int>(m_slots.size()); }
    const PageSlot& Slot(int index) const { return m_slots[index]; }
    int ViewWidth() const { return m_viewWidth; }
    // From the top of the first page to the bottom of the last.
    long long Height() const;
    // The pages that rows [top, top + height) of the document meet: first and one past the last.
    void Visible(long long top, int height, int& first, int& end) const;

private:
    std::vector<PageSlot> m_slots;
    int m_viewWidth = 0;
};

} // namespace vqpdf
