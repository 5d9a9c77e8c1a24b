#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

/** The preview engine's formats: WAV, AIFF, FLAC, Ogg Vorbis, the FFmpeg reader (AAC/M4A, ALAC, CAF) and
    MP3, in this order, and a reader that picks the format by the extension first. */
class VTAudioFormatManager : public juce::AudioFormatManager
{
public:
    VTAudioFormatManager() = default;

    /** Registers the formats above (the first is the default). */
    void registerBasicFormats();

    /** A reader for the stream, or null. The format that claims the extension is tried first (an Ogg stream
        through OggVorbisStreamReader with the given length in frames, so that it may start before the whole
        stream is there; a negative length reads the length from the stream), then every other format in
        order. On success the reader owns the stream; on failure the caller keeps it. */
    juce::AudioFormatReader* createReaderFor (std::unique_ptr<juce::InputStream>& stream, const juce::String& extension,
                                              juce::int64 lengthHint);

    using juce::AudioFormatManager::createReaderFor;
};
