// The read-ahead reader of streamed previews: the same frames as its source in every order the player reads
// them, silence (and false) for what is not decoded in time, nothing past the end.
#include "audio/ReadAheadAudioReader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <limits>
#include <thread>

namespace
{
/** Frame f of channel c holds (f + 1) / 100000 + c: every frame of every channel differs. Frames at or past
    `available` are waited for (as bytes of a download are), for at most two seconds. */
class RampReader : public juce::AudioFormatReader
{
public:
    explicit RampReader (juce::int64 length) : juce::AudioFormatReader (nullptr, "ramp")
    {
        sampleRate = 44100.0;
        lengthInSamples = length;
        numChannels = 2;
        bitsPerSample = 32;
        usesFloatingPointData = true;
    }

    static float valueAt (juce::int64 frame, int channel) { return (float)(frame + 1) / 100000.0f + (float)channel; }

    bool readSamples (int* const* dest, int numDest, int offset, juce::int64 start, int count) override
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds (2);

        while (start + count > available.load() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for (std::chrono::microseconds (200));

        ++reads;

        for (int ch = 0; ch < numDest; ++ch)
            if (dest[ch] != nullptr)
                for (int i = 0; i < count; ++i)
                    reinterpret_cast<float*> (dest[ch])[offset + i]
                        = start + i < lengthInSamples ? valueAt (start + i, ch) : 0.0f;

        return true;
    }

    std::atomic<juce::int64> available { std::numeric_limits<juce::int64>::max() };
    std::atomic<int> reads { 0 };
};

/** Reads [start, start + count) through the reader; the frames that differ from the ramp (0 past the end). */
int wrongFrames (juce::AudioFormatReader& reader, juce::int64 start, int count, juce::int64 length, bool* complete = nullptr)
{
    juce::AudioBuffer<float> buffer (2, count);
    buffer.clear();
    const bool ok = reader.read (&buffer, 0, count, start, true, true);

    if (complete != nullptr)
        *complete = ok;

    int wrong = 0;

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < count; ++i)
        {
            const auto expected = start + i < length ? RampReader::valueAt (start + i, ch) : 0.0f;
            wrong += buffer.getSample (ch, i) != expected ? 1 : 0;
        }

    return wrong;
}
} // namespace

TEST (ReadAheadAudioReader, GivesTheSourcesFramesInEveryOrderThePlayerReadsThem)
{
    juce::TimeSliceThread thread ("read ahead test");
    thread.startThread();
    constexpr juce::int64 length = 30000;
    auto* source = new RampReader (length);
    // A small ring (5,000 frames, blocks of 700) so that reads wrap around it many times.
    ReadAheadAudioReader reader (source, thread, 5000, 700);
    reader.setReadTimeout (2000);
    EXPECT_EQ (reader.lengthInSamples, length);
    EXPECT_EQ (reader.numChannels, 2u);
    EXPECT_EQ (reader.sampleRate, 44100.0);
    reader.prime();

    struct Read
    {
        juce::int64 start;
        int count;
    };

    std::vector<Read> reads;
    for (juce::int64 start = 0; start < 12000; start += 512)
        reads.push_back ({ start, 512 });
    // A seek forward past the ring, one back to the start, one to the end, past the end, a block larger than
    // the ring.
    for (const auto& read : { Read { 20000, 300 }, Read { 20300, 4000 }, Read { 0, 100 }, Read { 100, 7000 }, Read { 29800, 512 },
                              Read { 31000, 64 }, Read { 2000, 9000 } })
        reads.push_back (read);

    for (const auto& read : reads)
    {
        bool complete = false;
        EXPECT_EQ (wrongFrames (reader, read.start, read.count, length, &complete), 0) << read.start << " +" << read.count;
        EXPECT_TRUE (complete) << read.start;
    }

    thread.stopThread (2000);
}

TEST (ReadAheadAudioReader, WhatIsNotThereInTimeIsSilenceAndTheFirstBlockComesAlone)
{
    juce::TimeSliceThread thread ("read ahead test");
    thread.startThread();
    auto* source = new RampReader (441000);
    // Only the first 600 frames have "arrived".
    source->available = 600;
    ReadAheadAudioReader reader (source, thread, 176400, 512);
    reader.setReadTimeout (2000);

    // The first block plays as soon as it is decoded, without waiting for the frames behind it.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ (wrongFrames (reader, 0, 512, 441000), 0);
    EXPECT_LT (std::chrono::steady_clock::now() - start, std::chrono::milliseconds (1000));

    // Frames that do not arrive within the time-out are silence, and the read says it was not complete.
    reader.setReadTimeout (20);
    juce::AudioBuffer<float> buffer (2, 512);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.5f, 512);
    const auto waited = std::chrono::steady_clock::now();
    EXPECT_FALSE (reader.read (&buffer, 0, 512, 1024, true, true));
    EXPECT_LT (std::chrono::steady_clock::now() - waited, std::chrono::milliseconds (1000));
    EXPECT_EQ (buffer.getMagnitude (0, 512), 0.0f);

    // Once they arrive they play.
    source->available = 441000;
    reader.setReadTimeout (2000);
    bool complete = false;
    EXPECT_EQ (wrongFrames (reader, 1024, 512, 441000, &complete), 0);
    EXPECT_TRUE (complete);
    thread.stopThread (2000);
}
