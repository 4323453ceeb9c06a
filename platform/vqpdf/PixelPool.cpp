#include "platform/vqpdf/PixelPool.h"

#include <mutex>
#include <vector>

namespace vqpdf {

namespace {

// About three full-screen pages at 1920 x 1080.
constexpr size_t kKeptPixels = 3 * 1920 * 1080;

struct Kept {
    PixelBuffer buffer;
    size_t pixels;
};

// Views on different threads share the pool.
std::mutex g_lock;
std::vector<Kept> g_kept;
size_t g_keptPixels = 0;

} // namespace

PixelBuffer PixelPool::Take(size_t pixels)
{
    {
        std::lock_guard<std::mutex> guard(g_lock);
        for (auto it = g_kept.begin(); it != g_kept.end(); ++it) {
            if (it->pixels == pixels) {
                PixelBuffer buffer = std::move(it->buffer);
                g_keptPixels -= pixels;
                g_kept.erase(it);
                return buffer;
            }
        }
    }
    return PixelBuffer(new (std::nothrow) uint32_t[pixels]);
}

void PixelPool::Give(PixelBuffer buffer, size_t pixels)
{
    if (!buffer)
        return;
    std::lock_guard<std::mutex> guard(g_lock);
    // The newest buffers are the likeliest to match the next request: older ones make room.
    while (!g_kept.empty() && g_keptPixels + pixels > kKeptPixels) {
        g_keptPixels -= g_kept.front().pixels;
        g_kept.erase(g_kept.begin());
    }
    if (pixels > kKeptPixels)
        return;
    g_kept.push_back(Kept{std::move(buffer), pixels});
    g_keptPixels += pixels;
}

} // namespace vqpdf
