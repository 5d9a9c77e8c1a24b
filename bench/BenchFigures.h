#pragma once

// What the frame-timing benchmarks share: a steady clock in milliseconds, the median, 95th percentile and
// highest of a series of step times, and the JSON lines that report them.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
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

/** One JSON line: the measure, how many steps it took and the figures of their times. */
inline void printFigures (const char* measure, const std::vector<double>& times)
{
    const auto f = figuresOf (times);
    std::cout << "{\"measure\": \"" << measure << "\", \"steps\": " << times.size() << ", \"p50\": " << f.p50
              << ", \"p95\": " << f.p95 << ", \"max\": " << f.max << "}" << std::endl;
}

/** One JSON line: the measure, how many steps it took and the figures of ours beside the reference's. */
inline void printComparison (const char* measure, const std::vector<double>& ours, const std::vector<double>& reference)
{
    const auto a = figuresOf (ours);
    const auto b = figuresOf (reference);
    std::printf ("{\"measure\": \"%s\", \"steps\": %d, \"ours\": [%.3f, %.3f, %.3f], \"reference\": [%.3f, %.3f, %.3f]}\n",
                 measure, a.steps, a.p50, a.p95, a.max, b.p50, b.p95, b.max);
}
} // namespace bench
