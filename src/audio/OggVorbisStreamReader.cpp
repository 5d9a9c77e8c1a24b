/*
 * Decodes Ogg Vorbis to float through vorbisfile, either front to back or with free seeking, as
 * m_sequential says. The constructor opens the decoder on the stream through the callbacks and
 * fills in the format fields. readSamples then gets to the wanted frame by seeking, by reopening
 * from m_streamStart or by decoding and dropping, and copies frames out. m_decodedPosition is the
 * frame the decoder gives next, so it has to follow each decode, seek and reopening.
 */
#include "audio/OggVorbisStreamReader.h"

#include <vorbis/vorbisfile.h>

struct OggVorbisStreamReader::Decoder
{
    OggVorbis_File file {};
    bool isOpen = false;
    int bitstream = 0;
};

namespace
{
// Works like fread and returns whole items, not bytes. One read asks for at most 1 MiB, which
// keeps the size within an int.
size_t readCallback (void* destination, size_t size, size_t count, void* source)
{
    auto* stream = static_cast<juce::InputStream*> (source);
    const auto wanted = size * count;
    size_t done = 0;

    // The stream may hand out less than asked while it downloads; vorbisfile takes a short read for the end.
    while (done < wanted)
    {
        const int got = stream->read (static_cast<char*> (destination) + done, (int)juce::jmin<size_t> (wanted - done, 1 << 20));

        if (got <= 0)
            break;

        done += (size_t)got;
    }

    return size > 0 ? done / size : 0;
}

int seekCallback (void* source, ogg_int64_t offset, int whence)
{
    auto* stream = static_cast<juce::InputStream*> (source);

    if (whence == SEEK_CUR)
        offset += stream->getPosition();
    else if (whence == SEEK_END)
        offset += stream->getTotalLength();

    return stream->setPosition (offset) ? 0 : -1;
}

long tellCallback (void* source)
{
    return (long)static_cast<juce::InputStream*> (source)->getPosition();
}
} // namespace

OggVorbisStreamReader::OggVorbisStreamReader (juce::InputStream* stream, juce::int64 lengthInFrames)
    : juce::AudioFormatReader (stream, "Ogg-Vorbis file"), m_decoder (std::make_unique<Decoder>()), m_sequential (lengthInFrames >= 0)
{
    usesFloatingPointData = true;
    bitsPerSample = 16;

    if (stream == nullptr)
        return;

    m_streamStart = stream->getPosition();

    if (!open())
        return;

    auto* info = ov_info (&m_decoder->file, -1);

    if (info == nullptr || info->rate <= 0 || info->channels <= 0)
    {
        close();
        return;
    }

    numChannels = (unsigned int)info->channels;
    sampleRate = (double)info->rate;
    lengthInSamples = m_sequential ? lengthInFrames : (juce::int64)ov_pcm_total (&m_decoder->file, -1);

    if (lengthInSamples < 0)
        lengthInSamples = 0;
}

OggVorbisStreamReader::~OggVorbisStreamReader()
{
    close();
}

bool OggVorbisStreamReader::open()
{
    close();
    // Without a seek callback vorbisfile treats the stream as unseekable and does not look at its
    // end. The null close callback leaves the stream to the reader, so ov_clear does not touch its
    // lifetime.
    ov_callbacks callbacks { readCallback, m_sequential ? nullptr : seekCallback, nullptr, tellCallback };

    if (ov_open_callbacks (input, &m_decoder->file, nullptr, 0, callbacks) != 0)
        return false;

    m_decoder->isOpen = true;
    m_decodedPosition = 0;
    return true;
}

void OggVorbisStreamReader::close()
{
    if (m_decoder != nullptr && m_decoder->isOpen)
    {
        ov_clear (&m_decoder->file);
        m_decoder->isOpen = false;
    }
}

juce::InputStream* OggVorbisStreamReader::detachStream() noexcept
{
    // Leaves isOpen false, so a later readSamples only clears its buffers and returns false, and
    // the destructor does not clear the decoder again.
    close();
    auto* stream = input;
    input = nullptr;
    return stream;
}

bool OggVorbisStreamReader::readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                                         juce::int64 startSampleInFile, int numSamples)
{
    auto clearRest = [&] (int from)
    {
        for (int ch = 0; ch < numDestChannels; ++ch)
            if (destChannels[ch] != nullptr)
                juce::zeromem (destChannels[ch] + startOffsetInDestBuffer + from, sizeof (float) * (size_t)(numSamples - from));
    };

    if (!m_decoder->isOpen)
    {
        clearRest (0);
        return false;
    }

    if (startSampleInFile != m_decodedPosition)
    {
        if (!m_sequential)
        {
            if (ov_pcm_seek (&m_decoder->file, startSampleInFile) == 0)
                m_decodedPosition = startSampleInFile;
        }
        else if (startSampleInFile < m_decodedPosition)
        {
            // Only the bytes already there can be read again: start over from the first one.
            if (!input->setPosition (m_streamStart) || !open())
            {
                clearRest (0);
                return false;
            }
        }
    }

    int done = 0;

    while (done < numSamples)
    {
        // Decode and drop what lies before the wanted position (a forward jump in a stream).
        const auto skip = startSampleInFile + done - m_decodedPosition;
        // With the decoder at 1000 and a read at 9000, skip is 8000: at most 4096 frames are asked
        // for, and the loop repeats until skip is 0. A decode gives no more than was asked, so the
        // wanted frame is not overrun.
        const int want = skip > 0 ? (int)juce::jmin<juce::int64> (skip, 4096) : numSamples - done;
        float** pcm = nullptr;
        const long got = ov_read_float (&m_decoder->file, &pcm, want, &m_decoder->bitstream);

        // A hole is a gap in the data, not the end: decoding goes on after it and the position
        // does not move.
        if (got == OV_HOLE)
            continue;

        if (got <= 0)
        {
            // Only a clean end in front-to-back mode records the end frame; a decode error also
            // stops the loop but does not tell where the audio ends.
            if (got == 0 && m_sequential)
                m_endFrame = m_decodedPosition;
            break;
        }

        if (skip > 0)
        {
            m_decodedPosition += got;
            continue;
        }

        for (int ch = 0; ch < numDestChannels; ++ch)
        {
            if (destChannels[ch] == nullptr)
                continue;

            auto* out = reinterpret_cast<float*> (destChannels[ch]) + startOffsetInDestBuffer + done;
            // A mono file fills each destination from channel 0. The decoded buffers belong to
            // vorbisfile and hold only until the next decode, so they are copied at once.
            const int sourceChannel = juce::jmin (ch, (int)numChannels - 1);
            memcpy (out, pcm[sourceChannel], sizeof (float) * (size_t)got);
        }

        done += (int)got;
        m_decodedPosition += got;
    }

    if (done < numSamples)
        clearRest (done);

    return true;
}
