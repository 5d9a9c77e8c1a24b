#pragma once

#include <juce_events/juce_events.h>

#include <functional>

/** Calls a function once after a fixed delay unless it is cancelled first; never before the whole delay has
    passed since the last run(). Lives on the message thread. */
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

    /** Once the delay has passed, stops the timer and calls the pending function, if any; earlier, waits for
        the rest of the delay. */
    void timerCallback() override;

private:
    const int m_delayMs;
    /** When the pending call is due, on juce::Time::getMillisecondCounterHiRes()'s clock. */
    double m_dueAt = 0.0;
    std::function<void()> m_function;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DelayRunner)
};
