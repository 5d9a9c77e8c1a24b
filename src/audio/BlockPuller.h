#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <functional>

/** A thread that pulls blocks of audio at a steady pace, as a sound card's callback does: every
    blockSize / sampleRate seconds (divided by the speed) it calls the pull function with one block. The
    stand-in output where there is no sound card, and a device that tests and benchmarks can drive faster
    than real time. */
class BlockPuller : private juce::Thread
{
public:
    /** Called on the puller's thread with the block to fill (cleared before each call). */
    using PullFunction = std::function<void (juce::AudioBuffer<float>&)>;

    BlockPuller (const juce::String& threadName, PullFunction pull);
    ~BlockPuller() override;

    /** Starts pulling blocks of the size at the rate; speed 2 pulls twice as fast as real time, 0 pulls
        without pause. A running puller is stopped first. */
    void start (int numChannels, int blockSize, double sampleRate, double speed = 1.0);

    /** Stops pulling; returns once the current block (if any) has been pulled. */
    void stop();

    bool isPulling() const noexcept { return isThreadRunning(); }

    /** Blocks pulled since the last start. */
    juce::int64 getBlocksPulled() const noexcept { return m_blocks; }

private:
    void run() override;

    PullFunction m_pull;
    int m_numChannels = 2;
    int m_blockSize = 512;
    double m_sampleRate = 44100.0;
    double m_speed = 1.0;
    std::atomic<juce::int64> m_blocks { 0 };
};
