#include "audio/VTAudioFormatManager.h"

#include "audio/FFmpegAudioFormat.h"
#include "audio/OggVorbisStreamReader.h"

void VTAudioFormatManager::registerBasicFormats()
{
    registerFormat (new juce::WavAudioFormat(), true);
    registerFormat (new juce::AiffAudioFormat(), false);
    registerFormat (new juce::FlacAudioFormat(), false);
    registerFormat (new juce::OggVorbisAudioFormat(), false);
    registerFormat (new FFmpegAudioFormat(), false);
    registerFormat (new juce::MP3AudioFormat(), false);
}

juce::AudioFormatReader* VTAudioFormatManager::createReaderFor (std::unique_ptr<juce::InputStream>& stream, const juce::String& extension,
                                                                juce::int64 lengthHint)
{
    if (stream == nullptr)
        return nullptr;

    const auto start = stream->getPosition();
    juce::AudioFormat* claimed = extension.isNotEmpty() ? findFormatForFileExtension (extension) : nullptr;

    if (claimed != nullptr)
    {
        if (extension.equalsIgnoreCase (".ogg"))
        {
            auto reader = std::make_unique<OggVorbisStreamReader> (stream.get(), lengthHint);

            if (reader->sampleRate > 0)
            {
                stream.release();
                return reader.release();
            }

            reader->detachStream();
            stream->setPosition (start);
        }

        if (auto* reader = claimed->createReaderFor (stream.get(), false))
        {
            stream.release();
            return reader;
        }

        stream->setPosition (start);
    }

    for (auto* format : *this)
    {
        if (format == claimed)
            continue;

        if (auto* reader = format->createReaderFor (stream.get(), false))
        {
            stream.release();
            return reader;
        }

        stream->setPosition (start);
    }

    return nullptr;
}
