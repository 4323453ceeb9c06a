#pragma once

// Timing shared by the benchmarks: a stopwatch on the high-resolution counter, and the median of
// repeated runs, so one figure is not a single noisy sample.

#include <algorithm>
#include <chrono>
#include <vector>

namespace Bench {

class Stopwatch {
public:
    Stopwatch() : m_start(std::chrono::steady_clock::now()) { }

    double ElapsedMs() const
    {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - m_start).count();
    }

    void Restart() { m_start = std::chrono::steady_clock::now(); }

private:
    std::chrono::steady_clock::time_point m_start;
};

// The median of the samples (the mean of the two middle ones for an even count); 0 for none.
inline double Median(std::vector<double> samples)
{
    if (samples.empty())
        return 0.0;
    std::sort(samples.begin(), samples.end());
    const size_t middle = samples.size() / 2;
    return samples.size() % 2 ? samples[middle] : (samples[middle - 1] + samples[middle]) / 2.0;
}

// Runs `work` `runs` times and returns the median of its durations in milliseconds.
template<typename Work> double MedianMs(int runs, Work&& work)
{
    std::vector<double> samples;
    for (int i = 0; i < runs; ++i) {
        Stopwatch watch;
        work();
        samples.push_back(watch.ElapsedMs());
    }
    return Median(samples);
}

} // namespace Bench
