#include "core/DelayRunner.h"

#include <cmath>

DelayRunner::DelayRunner (int delayMs) : m_delayMs (delayMs)
{
}

DelayRunner::~DelayRunner()
{
    m_function = nullptr;
    stopTimer();
}

bool DelayRunner::isPending() const
{
    return isTimerRunning();
}

void DelayRunner::run (std::function<void()> function)
{
    m_function = std::move (function);
    m_dueAt = juce::Time::getMillisecondCounterHiRes() + m_delayMs;
    startTimer (m_delayMs);
}

void DelayRunner::cancel()
{
    stopTimer();
    m_function = nullptr;
}

void DelayRunner::timerCallback()
{
    // JUCE's timer thread counts a new period from its own last pass, which a busy message thread or a loaded
    // machine can hold up for hundreds of milliseconds: a call that comes before the delay has passed since the
    // last run() waits for the rest of it.
    if (const auto left = m_dueAt - juce::Time::getMillisecondCounterHiRes(); left > 0.0)
    {
        startTimer (juce::jmax (1, (int)std::ceil (left)));
        return;
    }

    stopTimer();

    // The function may schedule the next call on this runner, so it is moved out before it runs.
    if (auto function = std::exchange (m_function, nullptr))
        function();
}
