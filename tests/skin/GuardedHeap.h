#pragma once

// The skin test program's operator new and delete: a test can have the next block of a given size put on
// pages of its own, made inaccessible when the block is deleted (they are never handed back), so that code
// that uses the block after it was freed faults instead of passing by chance. The system may swallow a
// fault inside a window procedure, so every fault on the block is also counted for the test to check.
// Every other block comes from malloc and goes back to free.

#include <cstddef>

namespace SkinTest {
namespace GuardedHeap {

// The next allocation of exactly `size` bytes is the guarded block.
void GuardNextBlock(std::size_t size);

// The guarded block once allocated, else nullptr.
void* Block();

// True when the guarded block has been deleted and its pages made inaccessible.
bool IsReleased();

// How many times code has touched the guarded block since it was deleted.
int FaultsAfterRelease();

} // namespace GuardedHeap
} // namespace SkinTest
