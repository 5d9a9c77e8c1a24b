#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/** Reads the formats that JUCE has no reader for on this system (AAC and M4A, ALAC, CAF) through FFmpeg's
    libraries: the demuxer reads from the juce::InputStream, the decoder's output is converted to 32-bit
    float. Reading only; seeking goes through the demuxer. */
class FFmpegAudioFormat : public juce::AudioFormat
{
public:
    FFmpegAudioFormat();
    ~FFmpegAudioFormat() override;

    juce::Array<int> getPossibleSampleRates() override;
    juce::Array<int> getPossibleBitDepths() override;
    bool canDoStereo() override { return true; }
    bool canDoMono() override { return true; }
    bool isCompressed() override { return true; }

    juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails) override;

    juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int, const juce::StringPairArray&, int) override
    {
        return nullptr;
    }

    using juce::AudioFormat::createWriterFor;
};
