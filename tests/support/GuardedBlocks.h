#pragma once

// Blocks on pages of their own, for tests that must see a use after free: a released block's pages are
// made inaccessible and never handed back, so code that touches the block afterwards faults instead of
// passing by chance. The system swallows some faults inside window procedures (those of the messages it
// sends itself, such as WM_DESTROY from DestroyWindow), so every fault on a guarded page is also counted,
// before any handler sees it, for the test to check.

#include <cstddef>

namespace TestSupport {
namespace GuardedBlocks {

// A new block of `size` bytes at the start of pages of its own; ends the program when the range that
// guarded blocks come from is used up.
void* Allocate(std::size_t size);

// Makes the pages of `block`, which Allocate returned, inaccessible.
void Release(void* block);

// True when `block` lies in the range that guarded blocks come from.
bool Holds(const void* block);

// True when `block` has been released and its pages are inaccessible.
bool IsReleased(const void* block);

// How many times code touched a guarded page that was inaccessible, since the program started.
int FaultCount();

} // namespace GuardedBlocks
} // namespace TestSupport
