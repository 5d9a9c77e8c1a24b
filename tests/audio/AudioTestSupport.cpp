/*
 * Makes the sounds, the output and the surroundings that the audio tests need. Tones are written
 * either with JUCE's own formats or with FFmpeg's encoders and muxers, and both writers report
 * failure by returning false. PullOutput stands in for a sound card: its puller asks the current
 * source for blocks and notes which were audible, with a lock guarding the switch of source. The
 * remaining helpers give a test its own user folders and build preview descriptions for a file or
 * an address.
 */
#include "AudioTestSupport.h"

#include "core/FoldersManager.h"
#include "support/TestEnvironment.h"

// FFmpeg's headers are plain C and do not declare C linkage themselves, so without this the linker
// would not find the functions.
extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
}

#include <cmath>
#include <vector>

namespace vt::test
{
// Writes the same 440 Hz sine at half amplitude to every channel. An unknown format name returns
// false before the file is touched.
bool writeTone (const juce::File& file, const juce::String& format, double seconds, double sampleRate, int channels)
{
    std::unique_ptr<juce::AudioFormat> writerFormat;

    if (format == "wav")
        writerFormat = std::make_unique<juce::WavAudioFormat>();
    else if (format == "aiff")
        writerFormat = std::make_unique<juce::AiffAudioFormat>();
    else if (format == "flac")
        writerFormat = std::make_unique<juce::FlacAudioFormat>();
    else if (format == "ogg")
        writerFormat = std::make_unique<juce::OggVorbisAudioFormat>();
    else
        return false;

    // A JUCE output stream on an existing file appends to it, so an old file has to go first.
    file.deleteFile();
    auto out = file.createOutputStream();

    if (out == nullptr)
        return false;

    const int bits = format == "ogg" ? 16 : 16;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        writerFormat->createWriterFor (out.get(), sampleRate, (unsigned int)channels, bits, {}, format == "ogg" ? 4 : 0));

    if (writer == nullptr)
        return false;

    // The writer owns the stream once it has been created. Before that, `out` still does, so the
    // early return above frees it.
    out.release();
    const int frames = (int)(seconds * sampleRate);
    juce::AudioBuffer<float> buffer (channels, frames);

    for (int i = 0; i < frames; ++i)
        for (int ch = 0; ch < channels; ++ch)
            buffer.setSample (ch, i, 0.5f * (float)std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * i / sampleRate));

    // The writer is destroyed on return, which completes the file, so callers can open it as soon
    // as this function is done.
    return writer->writeFromAudioSampleBuffer (buffer, 0, frames);
}

// Follows FFmpeg's usual order: open the encoder, write the header, send frames and collect
// packets, flush, then write the trailer.
bool encodeTone (const juce::File& file, const char* container, const char* codecName, double seconds, int sampleRate)
{
    const AVCodec* codec = avcodec_find_encoder_by_name (codecName);

    if (codec == nullptr)
        return false;

    file.deleteFile();
    AVFormatContext* format = nullptr;

    if (avformat_alloc_output_context2 (&format, nullptr, container, file.getFullPathName().toRawUTF8()) < 0)
        return false;

    bool ok = false;
    AVCodecContext* context = avcodec_alloc_context3 (codec);
    AVStream* stream = avformat_new_stream (format, nullptr);
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    SwrContext* resampler = nullptr;

    // A lambda so that any failing step can return early and still reach the cleanup below, with
    // `ok` left false.
    [&]
    {
        context->sample_rate = sampleRate;
        av_channel_layout_default (&context->ch_layout, 2);
        // Takes the first sample format the encoder lists, since encoders differ in what they
        // accept. The resampler converts the float tone to it.
        context->sample_fmt = codec->sample_fmts != nullptr ? codec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
        context->bit_rate = 128000;
        // One tick is one sample, so timestamps can simply count samples.
        context->time_base = AVRational { 1, sampleRate };

        // Some containers keep the codec's setup data in the file header rather than in the
        // packets. The flag only works if it is set before the encoder is opened.
        if (format->oformat->flags & AVFMT_GLOBALHEADER)
            context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

        if (avcodec_open2 (context, codec, nullptr) < 0 || avcodec_parameters_from_context (stream->codecpar, context) < 0)
            return;

        stream->time_base = context->time_base;

        if (avio_open (&format->pb, file.getFullPathName().toRawUTF8(), AVIO_FLAG_WRITE) < 0)
            return;

        if (avformat_write_header (format, nullptr) < 0)
            return;

        // Input and output have the same rate and layout. Only the sample format changes, so n
        // samples in give n samples out.
        if (swr_alloc_set_opts2 (&resampler, &context->ch_layout, context->sample_fmt, sampleRate, &context->ch_layout, AV_SAMPLE_FMT_FLTP,
                                 sampleRate, 0, nullptr)
                < 0
            || swr_init (resampler) < 0)
            return;

        // Encoders that take frames of any length, such as PCM, report 0 here.
        const int frameSize = context->frame_size > 0 ? context->frame_size : 1024;
        const int total = (int)(seconds * sampleRate);
        std::vector<float> left ((size_t)frameSize), right ((size_t)frameSize);
        juce::int64 pts = 0;

        auto drain = [&]
        {
            while (avcodec_receive_packet (context, packet) == 0)
            {
                // Writing the header may have changed the stream's time base, so packet times are
                // converted from the encoder's.
                av_packet_rescale_ts (packet, context->time_base, stream->time_base);
                packet->stream_index = stream->index;
                av_interleaved_write_frame (format, packet);
            }
        };

        for (int done = 0; done < total; done += frameSize)
        {
            // The last frame may be short: one second at 44100 in frames of 1024 gives 43 full
            // frames and one of 68.
            const int n = std::min (frameSize, total - done);

            for (int i = 0; i < n; ++i)
                left[(size_t)i] = right[(size_t)i]
                    = 0.5f * (float)std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * (done + i) / sampleRate);

            // The unref at the end of each round clears these fields, and the buffer allocation
            // below needs them, so they are set every time.
            frame->nb_samples = n;
            frame->format = context->sample_fmt;
            frame->sample_rate = sampleRate;
            av_channel_layout_copy (&frame->ch_layout, &context->ch_layout);

            if (av_frame_get_buffer (frame, 0) < 0)
                return;

            const uint8_t* in[2] = { reinterpret_cast<const uint8_t*> (left.data()), reinterpret_cast<const uint8_t*> (right.data()) };
            swr_convert (resampler, frame->data, n, in, n);
            frame->pts = pts;
            pts += n;

            if (avcodec_send_frame (context, frame) < 0)
                return;

            av_frame_unref (frame);
            // Packets are collected after every frame, because an encoder with full output refuses
            // further input.
            drain();
        }

        // A null frame tells the encoder that the input is over, and the drain then fetches the
        // packets it was holding back.
        avcodec_send_frame (context, nullptr);
        drain();
        ok = av_write_trailer (format) == 0;
    }();

    swr_free (&resampler);
    av_packet_free (&packet);
    av_frame_free (&frame);
    avcodec_free_context (&context);

    // Freeing the format context does not close the file. It is closed here first, so buffered
    // data is written before the size is checked.
    if (format->pb != nullptr)
        avio_closep (&format->pb);

    avformat_free_context (format);
    return ok && file.getSize() > 0;
}

PullOutput::PullOutput (double speed, int blockSize, double sampleRate)
    : m_puller ("Test audio output", [this] (auto& b) { pull (b); }), m_blockSize (blockSize), m_sampleRate (sampleRate)
{
    // Started in the body, when all members are initialised, because pulling uses the lock, the
    // source and the counters.
    m_puller.start (2, blockSize, sampleRate, speed);
}

PullOutput::~PullOutput()
{
    // Pulling stops first, then the last source is detached and gets its releaseResources call.
    m_puller.stop();
    setSource (nullptr);
}

// The new source is prepared before the swap and the old one released after it, so pull meets
// neither in the wrong state. Both calls are made outside the lock, which keeps pulling from
// waiting on them. Setting the same source again prepares it but does not release it.
void PullOutput::setSource (juce::AudioSource* source)
{
    juce::AudioSource* previous = nullptr;

    if (source != nullptr)
        source->prepareToPlay (m_blockSize, m_sampleRate);

    {
        const juce::ScopedLock sl (m_lock);
        previous = m_source;
        m_source = source;
    }

    if (previous != nullptr && previous != source)
        previous->releaseResources();
}

void PullOutput::pull (juce::AudioBuffer<float>& buffer)
{
    const juce::ScopedLock sl (m_lock);

    // Without a source the buffer is left as it came and nothing is counted as audible.
    if (m_source == nullptr)
        return;

    m_source->getNextAudioBlock (juce::AudioSourceChannelInfo (buffer));

    if (buffer.getMagnitude (0, buffer.getNumSamples()) > 0.0f)
    {
        // The time is taken only when the count leaves 0, so resetCounts makes the next audible
        // block the first again.
        if (m_audible++ == 0)
            m_firstAudibleAt = juce::Time::getMillisecondCounterHiRes();
    }
}

// Each instance uses a temporary root, so the cache files of one test do not serve another.
ScopedUserFolders::ScopedUserFolders()
{
    const auto root = makeTempFolder ("library");
    FoldersManager::getInstance()->setUserFolders ("previews@velkora.example", "DefaultEnvironment", root.getFullPathName());
}

ScopedUserFolders::~ScopedUserFolders()
{
    FoldersManager::deleteInstance();
}

juce::File ScopedUserFolders::cacheFolder() const
{
    return FoldersManager::getFolder (FoldersManager::FolderType::PLAYER_CACHE, true);
}

VTPrelistenEntity entityForFile (const juce::File& file, const juce::String& name)
{
    VTPrelistenEntity entity;
    // An empty name falls back to the file's own. Address, hash and extension stay empty, and -1
    // stands for no length hint.
    entity.setData (name.isNotEmpty() ? name : file.getFileName(), {}, file, {}, {}, nullptr, nullptr, nullptr, -1);
    return entity;
}

VTPrelistenEntity entityForUrl (const juce::String& url, const juce::String& extension, const juce::String& hash, juce::int64 lengthHint)
{
    VTPrelistenEntity entity;
    // The shown name is built from the extension, so ".ogg" gives "streamed.ogg". The file stays
    // empty, which leaves the address as the source.
    entity.setData ("streamed" + extension, url, {}, hash, extension, nullptr, nullptr, nullptr, lengthHint);
    return entity;
}
} // namespace vt::test
