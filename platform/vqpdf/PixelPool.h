#pragma once

// Pixel buffers of drawn pages, handed back and reused. A page picture at full-screen size is several
// megabytes; fresh memory of that size costs page faults on every use (and many more under Wine), while
// a reused buffer is already there. A few buffers are kept across views, so a newly opened document draws
// into warm memory too.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace vqpdf {

using PixelBuffer = std::unique_ptr<uint32_t[]>;

class PixelPool {
public:
    // A buffer of exactly `pixels` pixels, reused when one of that size was handed back.
    static PixelBuffer Take(size_t pixels);
    // Keeps the buffer for reuse unless the pool already holds enough.
    static void Give(PixelBuffer buffer, size_t pixels);
};

} // namespace vqpdf
