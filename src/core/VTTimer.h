#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <mutex>

/** A timer that calls a function on the message thread: once, repeatedly, or repeatedly until the function
    answers true.

    | stop enabled | stop on success | behaviour                                  |
    |--------------|-----------------|--------------------------------------------|
    | false        | any             | repeats at its interval until stopped      |
    | true         | false           | fires once                                 |
    | true         | true            | repeats until the function answers true    |

    The holder sets the function before the first start. The flags may be set from any thread; starting,
    stopping and asking whether it runs may be called from any thread too: juce::Timer starts and stops under
    its own lock but reads its state without it, so all four go through a lock of this timer's. */
class VTTimer : private juce::Timer
{
public:
    /** An empty function, stop enabled and stop on success as given. */
    explicit VTTimer (bool stopEnabled = false, bool stopOnSuccess = true);

    /** Stops the timer, then destroys the function. */
    ~VTTimer() override;

    /** Replaces the function; call before the timer first starts. */
    void setFunction (std::function<bool()> function);

    /** Sets stop enabled and (re)starts the timer with the interval: with stop on success set, the function
        then runs every interval until it answers true. Starting a running timer restarts its interval. */
    void arm (int intervalMs);

    void setStopEnabled (bool enabled) noexcept { m_stopEnabled = enabled; }
    bool isStopEnabled() const noexcept { return m_stopEnabled; }
    void setStopOnSuccess (bool onSuccess) noexcept { m_stopOnSuccess = onSuccess; }
    bool isStopOnSuccess() const noexcept { return m_stopOnSuccess; }

    int getTimerInterval() const;
    bool isTimerRunning() const;
    void startTimer (int intervalMs);
    void stopTimer();

    /** One tick: stops first when it fires only once, calls the function, and stops after a true answer when
        both flags are set. */
    void timerCallback() override;

private:
    std::function<bool()> m_function;
    std::atomic<bool> m_stopEnabled;
    std::atomic<bool> m_stopOnSuccess;
    /** Held around every start, stop and reading of juce::Timer's state, never while the function runs. */
    mutable std::mutex m_stateLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VTTimer)
};
