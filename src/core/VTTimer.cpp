/*
 * Wraps juce::Timer so that two atomic flags decide, at each tick, whether the timer goes on after
 * calling the stored function. Starting, stopping and reading the state pass through one lock,
 * which timerCallback takes only by way of stopTimer.
 */
#include "core/VTTimer.h"

VTTimer::VTTimer (bool stopEnabled, bool stopOnSuccess) : m_stopEnabled (stopEnabled), m_stopOnSuccess (stopOnSuccess)
{
}

VTTimer::~VTTimer()
{
    // The base destructor runs after m_function and the lock are gone, so the timer must stop
    // here.
    stopTimer();
    m_function = nullptr;
}

void VTTimer::setFunction (std::function<bool()> function)
{
    m_function = std::move (function);
}

void VTTimer::arm (int intervalMs)
{
    m_stopEnabled = true;
    startTimer (intervalMs);
}

int VTTimer::getTimerInterval() const
{
    const std::lock_guard<std::mutex> lock (m_stateLock);
    return juce::Timer::getTimerInterval();
}

bool VTTimer::isTimerRunning() const
{
    const std::lock_guard<std::mutex> lock (m_stateLock);
    return juce::Timer::isTimerRunning();
}

void VTTimer::startTimer (int intervalMs)
{
    const std::lock_guard<std::mutex> lock (m_stateLock);
    juce::Timer::startTimer (intervalMs);
}

void VTTimer::stopTimer()
{
    const std::lock_guard<std::mutex> lock (m_stateLock);
    juce::Timer::stopTimer();
}

void VTTimer::timerCallback()
{
    const bool stopEnabled = m_stopEnabled;
    const bool stopOnSuccess = m_stopOnSuccess;

    // A one-shot stops before the call, so that the function can arm the timer again and that
    // start survives.
    if (stopEnabled && !stopOnSuccess)
        stopTimer();

    // An empty function is the holder's mistake: std::function throws std::bad_function_call.
    const bool done = m_function();

    if (done && stopEnabled && stopOnSuccess)
        stopTimer();
}
