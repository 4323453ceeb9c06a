/*
 * Replaces the program's global operator new and delete so that one chosen block can be watched
 * after its deletion. GuardNextBlock stores a size; the next allocation of exactly that size gets
 * its own pages from VirtualAlloc and clears the stored size, and deleting that block makes the
 * pages inaccessible. A vectored handler then counts access violations inside it. The atomics hold
 * this shared state.
 */
#include "GuardedHeap.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::size_t> g_armedSize{0};
std::atomic<void*> g_block{nullptr};
std::atomic<std::size_t> g_blockSize{0};
std::atomic<bool> g_released{false};
std::atomic<int> g_faults{0};

// Sees each fault first, before any handler that might swallow it.
LONG CALLBACK CountFaultOnBlock(EXCEPTION_POINTERS* exception)
{
    const EXCEPTION_RECORD* record = exception->ExceptionRecord;
    if (record->ExceptionCode == EXCEPTION_ACCESS_VIOLATION && record->NumberParameters >= 2) {
        const auto address = static_cast<std::uintptr_t>(record->ExceptionInformation[1]);
        const auto block = reinterpret_cast<std::uintptr_t>(g_block.load());
        if (block != 0 && address >= block && address < block + g_blockSize)
            ++g_faults;
    }
    // The fault is counted but not handled, so the search goes on to the other handlers.
    return EXCEPTION_CONTINUE_SEARCH;
}

} // namespace

namespace SkinTest {
namespace GuardedHeap {

void GuardNextBlock(std::size_t size)
{
    static void* const handler = ::AddVectoredExceptionHandler(1, CountFaultOnBlock);
    static_cast<void>(handler);
    g_block = nullptr;
    g_released = false;
    g_faults = 0;
    g_armedSize = size;
}

void* Block()
{
    return g_block;
}

bool IsReleased()
{
    MEMORY_BASIC_INFORMATION info = {};
    void* block = g_block;
    return g_released && block != nullptr && ::VirtualQuery(block, &info, sizeof(info)) != 0 &&
        info.Protect == PAGE_NOACCESS;
}

int FaultsAfterRelease()
{
    return g_faults;
}

} // namespace GuardedHeap
} // namespace SkinTest

void* operator new(std::size_t size)
{
    std::size_t armed = size;
    // 0 means not armed, so a request for 0 bytes must not match it. The exchange resets the size
    // in one step, so one arming guards one block even if threads allocate at once.
    if (size != 0 && g_armedSize.compare_exchange_strong(armed, 0)) {
        void* block = ::VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
        if (block == nullptr)
            std::abort();
        g_blockSize = size;
        g_block = block;
        return block;
    }
    // malloc(0) may return null, which would look like a lack of memory.
    if (void* block = std::malloc(size != 0 ? size : 1))
        return block;
    throw std::bad_alloc();
}

void operator delete(void* block) noexcept
{
    if (block != nullptr && block == g_block.load()) {
        DWORD previous = 0;
        ::VirtualProtect(block, g_blockSize, PAGE_NOACCESS, &previous);
        g_released = true;
        return;
    }
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    ::operator delete(block);
}
