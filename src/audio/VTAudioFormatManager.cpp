/*
 * Finds a reader for an audio stream by trying formats in turn, and refuses readers whose declared
 * figures are out of bounds. The file and plain-stream overloads both end in the one that takes a
 * stream by reference, where the search happens. Until a reader is accepted the caller's pointer
 * owns the stream, so each failed attempt must leave it alive and back at its starting position.
 */
#include "audio/VTAudioFormatManager.h"

#include "audio/FFmpegAudioFormat.h"
#include "audio/OggVorbisStreamReader.h"
#include "core/VTLogger.h"

#include <cmath>

namespace
{
/** Deletes a refused reader but leaves its stream to the caller. */
void dropKeepingStream (juce::AudioFormatReader* reader)
{
    // A reader deletes its input stream when destroyed, so the stream must be taken from it before
    // the delete below.
    if (auto* ogg = dynamic_cast<OggVorbisStreamReader*> (reader))
        ogg->detachStream();
    else
        reader->input = nullptr;

    delete reader;
}
} // namespace

void VTAudioFormatManager::registerBasicFormats()
{
    // Registration order is also the order of the search, and decides which format gets an
    // extension that several claim.
    registerFormat (new juce::WavAudioFormat(), true);
    registerFormat (new juce::AiffAudioFormat(), false);
    registerFormat (new juce::FlacAudioFormat(), false);
    registerFormat (new juce::OggVorbisAudioFormat(), false);
    registerFormat (new FFmpegAudioFormat(), false);
    registerFormat (new juce::MP3AudioFormat(), false);
}

bool VTAudioFormatManager::isWithinBounds (const juce::AudioFormatReader& reader)
{
    const auto rate = reader.sampleRate;

    if (reader.numChannels < 1 || reader.numChannels > maxChannels)
        return false;

    // The finite check is needed because NaN would pass both comparisons.
    if (!std::isfinite (rate) || rate < minSampleRate || rate > maxSampleRate)
        return false;

    // At 48000 Hz the limit is 86400 * 48000 = 4,147,200,000 frames; exactly that many still pass.
    return reader.lengthInSamples >= 0 && (double)reader.lengthInSamples <= maxLengthSeconds * rate;
}

juce::AudioFormatReader* VTAudioFormatManager::createReaderFor (std::unique_ptr<juce::InputStream>& stream, const juce::String& extension,
                                                                juce::int64 lengthHint)
{
    if (stream == nullptr)
        return nullptr;

    // The stream may not be at 0 when it arrives, so rewinding means returning here.
    const auto start = stream->getPosition();
    juce::AudioFormat* claimed = extension.isNotEmpty() ? findFormatForFileExtension (extension) : nullptr;

    // Hands a reader on when it is within bounds; otherwise the stream goes back to the caller.
    auto accept = [&stream, start] (juce::AudioFormatReader* reader) -> juce::AudioFormatReader*
    {
        if (isWithinBounds (*reader))
        {
            // The reader already holds the raw pointer; releasing makes it the sole owner and
            // leaves the caller's pointer null.
            stream.release();
            return reader;
        }

        VTLogger::writeToLog ("Audio: refused a " + reader->getFormatName() + " reader declaring "
                                  + juce::String (reader->numChannels) + " channels, " + juce::String (reader->sampleRate)
                                  + " Hz, " + juce::String (reader->lengthInSamples) + " frames",
                              LogLevel::Error);
        dropKeepingStream (reader);
        stream->setPosition (start);
        return nullptr;
    };

    if (claimed != nullptr)
    {
        if (extension.equalsIgnoreCase (".ogg"))
        {
            auto reader = std::make_unique<OggVorbisStreamReader> (stream.get(), lengthHint);

            if (reader->sampleRate > 0)
                return accept (reader.release());

            // The reader is destroyed at the end of this block and must not take the stream along;
            // the claimed format then gets its own try.
            reader->detachStream();
            stream->setPosition (start);
        }

        // The false keeps the stream alive when opening fails, so that the next format can use it.
        if (auto* reader = claimed->createReaderFor (stream.get(), false))
            return accept (reader);

        stream->setPosition (start);
    }

    for (auto* format : *this)
    {
        if (format == claimed)
            continue;

        if (auto* reader = format->createReaderFor (stream.get(), false))
            return accept (reader);

        stream->setPosition (start);
    }

    return nullptr;
}

juce::AudioFormatReader* VTAudioFormatManager::createReaderFor (const juce::File& file)
{
    std::unique_ptr<juce::InputStream> stream = std::make_unique<juce::FileInputStream> (file);

    // The local pointer still owns the stream, so returning here closes the file.
    if (!static_cast<juce::FileInputStream&> (*stream).openedOk())
        return nullptr;

    return createReaderFor (stream, file.getFileExtension(), -1);
}

juce::AudioFormatReader* VTAudioFormatManager::createReaderFor (std::unique_ptr<juce::InputStream> stream)
{
    // With no extension no format is claimed, so the search runs through all of them in order.
    return createReaderFor (stream, {}, -1);
}
