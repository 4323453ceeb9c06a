#pragma once

// What the test process holds in memory, for tests that repeat a piece of work many times and look for
// what each repetition keeps. The heaps' busy bytes count every block that the program's code, the C
// runtime, SQLite and the system's libraries (GDI, GDI+ and the window manager under Wine) allocated and
// did not free, to the byte. The private bytes are the address space's committed private memory, as
// Windows counts a process's private bytes: the heaps' pages, those a heap keeps after a free included,
// and what is allocated outside them (pictures' bits, thread stacks), so they move in steps.

#include <cstddef>
#include <vector>

namespace TestSupport {

struct MemoryUse {
    std::size_t heapBytes = 0;
    std::size_t privateBytes = 0;
};

MemoryUse MeasureMemory();

// The least-squares line through values taken one step apart: its slope per step, and the slope's
// standard error (0 for fewer than three values).
struct Slope {
    double perStep = 0;
    double standardError = 0;
};
Slope FitSlope(const std::vector<double>& values);

} // namespace TestSupport
