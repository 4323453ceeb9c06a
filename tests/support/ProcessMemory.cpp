#include "tests/support/ProcessMemory.h"

#include <windows.h>

#include <cmath>

namespace TestSupport {

namespace {

std::size_t HeapBytesInUse()
{
    // Made before any heap is locked: the walk allocates nothing.
    std::vector<HANDLE> heaps(256);
    const DWORD count = ::GetProcessHeaps(static_cast<DWORD>(heaps.size()), heaps.data());
    std::size_t busy = 0;
    for (DWORD i = 0; i < count && i < heaps.size(); ++i) {
        // Other threads allocate meanwhile: each heap is walked while it is still.
        if (!::HeapLock(heaps[i]))
            continue;
        PROCESS_HEAP_ENTRY entry = {};
        while (::HeapWalk(heaps[i], &entry)) {
            if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY)
                busy += entry.cbData;
        }
        ::HeapUnlock(heaps[i]);
    }
    return busy;
}

// Wine leaves the private bytes of GetProcessMemoryInfo at 0: the address space's committed private
// regions are what Windows counts there.
std::size_t CommittedPrivateBytes()
{
    std::size_t committed = 0;
    MEMORY_BASIC_INFORMATION region = {};
    for (const char* at = nullptr; ::VirtualQuery(at, &region, sizeof(region)) == sizeof(region);) {
        if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE)
            committed += region.RegionSize;
        const char* next = static_cast<const char*>(region.BaseAddress) + region.RegionSize;
        if (next <= at)
            break;
        at = next;
    }
    return committed;
}

} // namespace

MemoryUse MeasureMemory()
{
    MemoryUse use;
    use.heapBytes = HeapBytesInUse();
    use.privateBytes = CommittedPrivateBytes();
    return use;
}

Slope FitSlope(const std::vector<double>& values)
{
    Slope fit;
    const double n = static_cast<double>(values.size());
    if (values.size() < 2)
        return fit;
    double meanX = (n - 1) / 2, meanY = 0;
    for (double value : values)
        meanY += value / n;
    double sxx = 0, sxy = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        sxx += (i - meanX) * (i - meanX);
        sxy += (i - meanX) * (values[i] - meanY);
    }
    fit.perStep = sxy / sxx;
    if (values.size() < 3)
        return fit;
    double residuals = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const double off = values[i] - (meanY + fit.perStep * (i - meanX));
        residuals += off * off;
    }
    fit.standardError = std::sqrt(residuals / (n - 2) / sxx);
    return fit;
}

} // namespace TestSupport
