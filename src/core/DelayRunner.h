#pragma once

#include <juce_events/juce_events.h>

#include <functional>

/** Calls a function once after a fixed delay unless it is cancelled first. Lives on the message thread. */
class DelayRunner : public juce::Timer
{
public:
    /** A runner whose calls wait delayMs milliseconds. */
    explicit DelayRunner (int delayMs);

    /** Drops the pending function and stops the timer. */
    ~DelayRunner() override;

    /** True while a call is scheduled. */
    bool isPending() const;

    /** Schedules the function, replacing a pending one and restarting the delay. */
    void run (std::function<void()> function);

    /** Stops the timer and drops the pending function. */
    void cancel();

    /** Stops the timer and calls the pending function, if any. */
    void timerCallback() override;

private:
    const int m_delayMs;
    std::function<void()> m_function;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DelayRunner)
};
