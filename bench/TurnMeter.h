#pragma once

// What the benchmarks that measure the message thread's stalls share: the longest turn of the message loop while
// it runs for a while, as the longest gap between the ticks of a 1 ms timer.
#include "BenchFigures.h"

#include <juce_events/juce_events.h>

#include <algorithm>

namespace bench
{
/** Runs the message loop for about `ms` milliseconds. */
inline void pump (int ms)
{
    const auto end = nowMs() + ms;
    while (nowMs() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
}

/** The longest gap between the ticks of a 1 ms timer while the message loop runs for a while. */
struct TurnMeter : juce::Timer
{
    void timerCallback() override
    {
        const auto now = nowMs();
        longest = std::max (longest, now - last);
        last = now;
    }

    double measure (int ms)
    {
        longest = 0;
        last = nowMs();
        startTimer (1);
        pump (ms);
        stopTimer();
        return longest;
    }

    double last = 0, longest = 0;
};
} // namespace bench
