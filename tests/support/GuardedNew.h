#pragma once

// A test program's own operator new and delete, for tests that must guard an object which the code under
// test allocates itself: the next block of a given size comes from GuardedBlocks, and deleting it
// releases its pages. Every other block comes from malloc and goes back to free. Replacing operator new
// is program-wide, so only the programs that link the olvix_test_guarded_new library have it.

#include <cstddef>

namespace TestSupport {
namespace GuardedNew {

// The next allocation of exactly `size` bytes is a guarded block.
void GuardNextBlock(std::size_t size);

// The last guarded block allocated, else nullptr.
void* Block();

} // namespace GuardedNew
} // namespace TestSupport
