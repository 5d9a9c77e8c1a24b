#include "core/DelayRunner.h"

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
    startTimer (m_delayMs);
}

void DelayRunner::cancel()
{
    stopTimer();
    m_function = nullptr;
}

void DelayRunner::timerCallback()
{
    stopTimer();

    // The function may schedule the next call on this runner, so it is moved out before it runs.
    if (auto function = std::exchange (m_function, nullptr))
        function();
}
