#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <memory>

/** An Ogg Vorbis reader that can start before the whole stream is there.

    Given a total length in sample frames (zero or more), it reads the stream front to back and never looks
    at its end, so a preview can play while it downloads; reading from an earlier position opens the stream
    again from its start, and reading ahead decodes and drops what lies between. Without a length (negative)
    it is an ordinary seekable reader that takes the length from the stream itself, which needs the whole
    stream. */
class OggVorbisStreamReader : public juce::AudioFormatReader
{
public:
    /** Reads the stream's headers; on failure the sample rate stays 0 (see detachStream). The reader owns
        the stream. */
    OggVorbisStreamReader (juce::InputStream* stream, juce::int64 lengthInFrames);
    ~OggVorbisStreamReader() override;

    /** Gives the stream back (the reader no longer deletes it); for a caller whose reader failed to open. */
    juce::InputStream* detachStream() noexcept;

    /** Where the stream's audio ended, in frames, once a front-to-back read has reached it; -1 before. */
    juce::int64 getEndFrame() const noexcept { return m_endFrame; }

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer, juce::int64 startSampleInFile,
                      int numSamples) override;

private:
    struct Decoder;

    bool open();
    void close();

    std::unique_ptr<Decoder> m_decoder;
    const bool m_sequential;
    juce::int64 m_streamStart = 0;
    juce::int64 m_decodedPosition = 0;
    std::atomic<juce::int64> m_endFrame { -1 };

    JUCE_DECLARE_NON_COPYABLE (OggVorbisStreamReader)
};
