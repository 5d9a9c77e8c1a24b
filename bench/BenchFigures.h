#pragma once

// What the frame-timing benchmarks share: a steady clock in milliseconds and the median, 95th percentile and
// highest of a series of step times.
#include <algorithm>
#include <chrono>
#include <vector>

namespace bench
{
/** Milliseconds of a steady clock. */
inline double nowMs()
{
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now().time_since_epoch()).count();
}

/** The median, 95th percentile and highest of a series of step times, and how many steps it holds. */
struct Figures
{
    double p50 = 0, p95 = 0, max = 0;
    int steps = 0;
};

inline Figures figuresOf (std::vector<double> v)
{
    std::sort (v.begin(), v.end());
    Figures f;
    f.steps = (int)v.size();
    if (v.empty())
        return f;
    f.p50 = v[v.size() / 2];
    f.p95 = v[std::min (v.size() - 1, (size_t)((double)v.size() * 0.95))];
    f.max = v.back();
    return f;
}
} // namespace bench
