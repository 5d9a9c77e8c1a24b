#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

/** Reads another reader ahead on a time-slice thread, in small blocks, into a ring of decoded frames, so that a
    reader that may wait for its bytes (a preview that still downloads) never holds up the thread that plays it.

    Unlike juce::BufferingAudioReader, which decodes blocks of 32,768 frames before the first can be read, this
    reader hands out the first frames as soon as one small block is decoded: a streamed preview starts to
    sound after its first block rather than its first second. Reads follow the player front to back; a read
    elsewhere (a seek) starts the ring again from there. What is not decoded within the read time-out is given
    as silence, and the read says so by returning false. The ring lives while the reader does. */
class ReadAheadAudioReader : public juce::AudioFormatReader, private juce::TimeSliceClient
{
public:
    /** Takes the source (owned), to read it ahead on the thread from the first read or prime() on: at most
        framesAhead frames past the last read, blockFrames at a time. */
    ReadAheadAudioReader (juce::AudioFormatReader* source, juce::TimeSliceThread& thread, int framesAhead,
                          int blockFrames = 2048);
    ~ReadAheadAudioReader() override;

    /** How long a read may wait for frames not yet decoded, in milliseconds (0: not at all). */
    void setReadTimeout (int milliseconds) noexcept;

    /** Reads the first block on the calling thread (which may wait for the source's bytes), so that the first
        read finds it without waiting for the read-ahead thread, then starts reading ahead. */
    void prime();

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer, juce::int64 startSampleInFile,
                      int numSamples) override;

private:
    int useTimeSlice() override;
    void startReadingAhead();

    /** Decodes the next block into the ring (with onlyFirst, only when the ring is empty); false when there was
        nothing to decode. */
    bool fillOneBlock (bool onlyFirst);

    /** Copies what the ring holds of [start, start + count) into the channels at offset; the frames copied. */
    int copyHeld (int* const* destChannels, int numDestChannels, int offset, juce::int64 start, int count);

    std::unique_ptr<juce::AudioFormatReader> m_source;
    juce::TimeSliceThread& m_thread;
    const int m_blockFrames;
    juce::AudioBuffer<float> m_ring;
    juce::AudioBuffer<float> m_block;

    // Held while the source is read (before m_mutex when both are): the thread and prime() never read at once.
    std::mutex m_sourceMutex;
    std::mutex m_mutex;
    std::condition_variable m_decoded;
    // Under m_mutex: the ring holds m_held frames from m_heldStart; the player reads at m_readPosition; a seek
    // raises m_generation so that a block decoded for the old place is dropped.
    juce::int64 m_heldStart = 0;
    int m_held = 0;
    juce::int64 m_readPosition = 0;
    juce::uint64 m_generation = 0;
    int m_timeoutMs = 0;
    std::atomic<bool> m_started { false };

    JUCE_DECLARE_NON_COPYABLE (ReadAheadAudioReader)
};
