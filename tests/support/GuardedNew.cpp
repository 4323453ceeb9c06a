/*
 * Gives the next allocation of the armed size guarded pages and sends the rest to malloc; delete
 * tells them apart by address.
 */
#include "GuardedNew.h"

#include "GuardedBlocks.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::size_t> g_armedSize{0};
std::atomic<void*> g_block{nullptr};

} // namespace

namespace TestSupport {
namespace GuardedNew {

void GuardNextBlock(std::size_t size)
{
    g_block = nullptr;
    g_armedSize = size;
}

void* Block()
{
    return g_block;
}

} // namespace GuardedNew
} // namespace TestSupport

void* operator new(std::size_t size)
{
    std::size_t armed = size;
    // The exchange disarms as it matches, so one allocation alone takes the guard, even among
    // threads. A mismatch overwrites armed, hence the use of size below.
    if (size != 0 && g_armedSize.compare_exchange_strong(armed, 0)) {
        void* block = TestSupport::GuardedBlocks::Allocate(size);
        g_block = block;
        return block;
    }
    if (void* block = std::malloc(size != 0 ? size : 1))
        return block;
    throw std::bad_alloc();
}

void operator delete(void* block) noexcept
{
    if (TestSupport::GuardedBlocks::Holds(block))
        TestSupport::GuardedBlocks::Release(block);
    else
        std::free(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    ::operator delete(block);
}
