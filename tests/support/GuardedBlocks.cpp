#include "GuardedBlocks.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// Enough pages for every block a test program guards (each takes at least one), since released pages
// are never reused: 16 MB of address space on 4 KB pages.
const std::size_t kRangePages = 4096;

std::atomic<int> g_faults{0};

// Sees each fault first, before any handler that might swallow it.
LONG CALLBACK CountFaultOnGuardedPage(EXCEPTION_POINTERS* exception)
{
    const EXCEPTION_RECORD* record = exception->ExceptionRecord;
    if (record->ExceptionCode == EXCEPTION_ACCESS_VIOLATION && record->NumberParameters >= 2 &&
        TestSupport::GuardedBlocks::Holds(reinterpret_cast<const void*>(record->ExceptionInformation[1])))
        ++g_faults;
    return EXCEPTION_CONTINUE_SEARCH;
}

// The reserved range, its page size, and the size of the block that starts at each page.
struct Range {
    Range()
    {
        SYSTEM_INFO system = {};
        ::GetSystemInfo(&system);
        pageSize = system.dwPageSize;
        base = static_cast<char*>(::VirtualAlloc(nullptr, kRangePages * pageSize, MEM_RESERVE, PAGE_NOACCESS));
        if (base == nullptr)
            std::abort();
        ::AddVectoredExceptionHandler(1, CountFaultOnGuardedPage);
    }

    std::size_t PageOf(const void* block) const
    {
        return static_cast<std::size_t>(static_cast<const char*>(block) - base) / pageSize;
    }

    char* base = nullptr;
    std::size_t pageSize = 0;
    std::atomic<std::size_t> nextPage{0};
    std::atomic<std::size_t> blockSizes[kRangePages] = {};
};

// Set up on the first allocation; the handler only reads it once it is complete.
std::atomic<Range*> g_range{nullptr};

Range& TheRange()
{
    static Range range;
    g_range = &range;
    return range;
}

} // namespace

namespace TestSupport {
namespace GuardedBlocks {

void* Allocate(std::size_t size)
{
    Range& range = TheRange();
    const std::size_t pages = size == 0 ? 1 : (size + range.pageSize - 1) / range.pageSize;
    const std::size_t first = range.nextPage.fetch_add(pages);
    if (first + pages > kRangePages) {
        std::fprintf(stderr, "guarded blocks: all %zu pages are used\n", kRangePages);
        std::abort();
    }
    char* block = range.base + first * range.pageSize;
    if (::VirtualAlloc(block, pages * range.pageSize, MEM_COMMIT, PAGE_READWRITE) == nullptr)
        std::abort();
    range.blockSizes[first] = size == 0 ? 1 : size;
    return block;
}

void Release(void* block)
{
    Range& range = TheRange();
    DWORD previous = 0;
    ::VirtualProtect(block, range.blockSizes[range.PageOf(block)], PAGE_NOACCESS, &previous);
}

bool Holds(const void* block)
{
    const Range* range = g_range;
    const char* address = static_cast<const char*>(block);
    return range != nullptr && address >= range->base && address < range->base + kRangePages * range->pageSize;
}

bool IsReleased(const void* block)
{
    MEMORY_BASIC_INFORMATION info = {};
    return Holds(block) && ::VirtualQuery(block, &info, sizeof(info)) != 0 && info.State == MEM_COMMIT &&
        info.Protect == PAGE_NOACCESS;
}

int FaultCount()
{
    return g_faults;
}

} // namespace GuardedBlocks
} // namespace TestSupport
