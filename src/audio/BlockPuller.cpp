/*
 * Calls the pull function on its own thread, pacing the calls against a running due time; start
 * ends any earlier run before changing the settings, which run reads without a lock.
 */
#include "audio/BlockPuller.h"

BlockPuller::BlockPuller (const juce::String& threadName, PullFunction pull) : juce::Thread (threadName), m_pull (std::move (pull))
{
}

BlockPuller::~BlockPuller()
{
    // The thread must have ended before the members that run uses are destroyed.
    stop();
}

void BlockPuller::start (int numChannels, int blockSize, double sampleRate, double speed)
{
    stop();
    m_numChannels = juce::jmax (1, numChannels);
    m_blockSize = juce::jmax (1, blockSize);
    m_sampleRate = sampleRate > 0 ? sampleRate : 44100.0;
    m_speed = speed;
    m_blocks = 0;
    startThread();
}

void BlockPuller::stop()
{
    signalThreadShouldExit();
    notify();
    // -1 waits without a time limit, so a pull function that never returns blocks here.
    stopThread (-1);
}

void BlockPuller::run()
{
    juce::AudioBuffer<float> buffer (m_numChannels, m_blockSize);
    // 512 frames at 44100 Hz and speed 2 give about 5.8 ms; 0 means no pacing.
    const double blockMs = m_speed > 0 ? 1000.0 * m_blockSize / m_sampleRate / m_speed : 0.0;
    double due = juce::Time::getMillisecondCounterHiRes();

    while (!threadShouldExit())
    {
        buffer.clear();
        m_pull (buffer);
        ++m_blocks;

        if (blockMs <= 0)
        {
            juce::Thread::yield();
            continue;
        }

        // Keeps the pace over time rather than per block, as a device's clock does.
        due += blockMs;
        const double now = juce::Time::getMillisecondCounterHiRes();

        if (due > now)
            wait ((int)std::ceil (due - now));
        else if (now - due > 100 * blockMs)
            due = now; // far behind (a stopped debugger, a loaded machine): start the pace again
    }
}
