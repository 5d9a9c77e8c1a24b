#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

/** The preview engine's formats: WAV, AIFF, FLAC, Ogg Vorbis, the FFmpeg reader (AAC/M4A, ALAC, CAF) and
    MP3, in this order, and a reader that picks the format by the extension first. Every reader it hands on
    lies within sane bounds of channels, rate and length (see isWithinBounds): a header is outside input. */
class VTAudioFormatManager : public juce::AudioFormatManager
{
public:
    VTAudioFormatManager() = default;

    /** The most channels a reader may declare. */
    static constexpr unsigned int maxChannels = 64;
    /** The lowest and highest sample rates a reader may declare. */
    static constexpr double minSampleRate = 1000.0;
    static constexpr double maxSampleRate = 768000.0;
    /** The longest a reader may declare, in seconds (a day). */
    static constexpr double maxLengthSeconds = 24.0 * 3600.0;

    /** Registers the formats above (the first is the default). */
    void registerBasicFormats();

    /** A reader for the stream, or null. The format that claims the extension is tried first (an Ogg stream
        through OggVorbisStreamReader with the given length in frames, so that it may start before the whole
        stream is there; a negative length reads the length from the stream), then every other format in
        order. A reader outside the bounds is refused with a log line (null, not another format). On success
        the reader owns the stream; on failure the caller keeps it. */
    juce::AudioFormatReader* createReaderFor (std::unique_ptr<juce::InputStream>& stream, const juce::String& extension,
                                              juce::int64 lengthHint);

    /** A bounded reader for the file, picked by its extension first; null when none. */
    juce::AudioFormatReader* createReaderFor (const juce::File& file);

    /** A bounded reader for the stream, without an extension; null when none (the stream is deleted then). */
    juce::AudioFormatReader* createReaderFor (std::unique_ptr<juce::InputStream> stream);

    /** True when the declared channels, rate and length are ones a player can take. */
    static bool isWithinBounds (const juce::AudioFormatReader& reader);
};
