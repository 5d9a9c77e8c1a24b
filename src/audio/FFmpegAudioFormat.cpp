/*
 * Decodes compressed audio through FFmpeg to 32-bit float and serves it as a JUCE reader.
 * createReaderFor builds an FFmpegReader, whose open() sets up demuxer, decoder and resampler in
 * turn, with the input stream reached through callbacks. readSamples then pulls packets through
 * decodeMore and append into m_reservoir, a window of decoded samples per channel, and copies the
 * requested range out of it. m_reservoirStart is the file position of the window's first sample,
 * so whatever trims or empties the window must move it too.
 */
#include "audio/FFmpegAudioFormat.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <vector>

namespace
{
constexpr int ioBufferSize = 32768;

/** The demuxers of the containers the product reads through FFmpeg (MPEG-4/QuickTime, ADTS AAC, CAF): a file
    that probes as anything else (a playlist, a manifest, a concatenation list) is not opened. */
constexpr const char* allowedDemuxers = "mov,mp4,m4a,3gp,3g2,mj2,aac,caf";

/** Every other resource a demuxer would open (a URL in a playlist, a data reference) is refused: the only
    input is the stream handed in. */
int refuseNestedOpen (AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**)
{
    return AVERROR (EPERM);
}

// FFmpeg expects an explicit AVERROR_EOF at the end of the data, so a result of zero or less is
// turned into it; a short positive read is passed on.
int readPacket (void* opaque, uint8_t* buffer, int size)
{
    const int got = static_cast<juce::InputStream*> (opaque)->read (buffer, size);
    return got > 0 ? got : AVERROR_EOF;
}

// Answers with the new absolute position, or -1 when the stream cannot go there. AVSEEK_SIZE only
// asks for the length and moves nothing; SEEK_SET falls to the default because its offset is
// already absolute. SEEK_END with offset -128 on a 1000-byte stream gives 872.
int64_t seekStream (void* opaque, int64_t offset, int whence)
{
    auto* stream = static_cast<juce::InputStream*> (opaque);

    switch (whence & ~AVSEEK_FORCE)
    {
        case AVSEEK_SIZE: return stream->getTotalLength();
        case SEEK_CUR: offset += stream->getPosition(); break;
        case SEEK_END: offset += stream->getTotalLength(); break;
        default: break;
    }

    return stream->setPosition (offset) ? offset : -1;
}

class FFmpegReader : public juce::AudioFormatReader
{
public:
    explicit FFmpegReader (juce::InputStream* stream) : juce::AudioFormatReader (stream, "FFmpeg audio file")
    {
        usesFloatingPointData = true;
        bitsPerSample = 32;
    }

    ~FFmpegReader() override { close(); }

    /** True when the stream holds audio that a decoder reads. */
    bool open()
    {
        // FFmpeg may replace this buffer with another, so once m_io exists the buffer is freed
        // through m_io and not through this pointer.
        auto* buffer = static_cast<uint8_t*> (av_malloc (ioBufferSize));
        m_io = avio_alloc_context (buffer, ioBufferSize, 0, input, readPacket, nullptr, seekStream);

        if (m_io == nullptr)
        {
            av_free (buffer);
            return false;
        }

        m_format = avformat_alloc_context();

        if (m_format == nullptr)
            return false;

        m_format->pb = m_io;
        m_format->flags |= AVFMT_FLAG_CUSTOM_IO;
        m_format->io_open = refuseNestedOpen;
        m_format->format_whitelist = av_strdup (allowedDemuxers);
        m_format->protocol_whitelist = av_strdup ("none");

        if (avformat_open_input (&m_format, nullptr, nullptr, nullptr) < 0)
        {
            m_format = nullptr; // freed by the failed open
            return false;
        }

        if (avformat_find_stream_info (m_format, nullptr) < 0)
            return false;

        const AVCodec* codec = nullptr;
        m_streamIndex = av_find_best_stream (m_format, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);

        if (m_streamIndex < 0 || codec == nullptr)
            return false;

        auto* stream = m_format->streams[m_streamIndex];
        m_codec = avcodec_alloc_context3 (codec);

        if (m_codec == nullptr || avcodec_parameters_to_context (m_codec, stream->codecpar) < 0
            || avcodec_open2 (m_codec, codec, nullptr) < 0)
            return false;

        const int channels = m_codec->ch_layout.nb_channels;

        // Later code relies on both: m_reservoir[0] needs at least one channel, and the rate is
        // the denominator in the time conversions.
        if (channels <= 0 || m_codec->sample_rate <= 0)
            return false;

        AVChannelLayout layout {};
        av_channel_layout_default (&layout, channels);

        if (swr_alloc_set_opts2 (&m_resampler, &layout, AV_SAMPLE_FMT_FLTP, m_codec->sample_rate, &m_codec->ch_layout, m_codec->sample_fmt,
                                 m_codec->sample_rate, 0, nullptr)
                < 0
            || swr_init (m_resampler) < 0)
            return false;

        m_packet = av_packet_alloc();
        m_frame = av_frame_alloc();

        if (m_packet == nullptr || m_frame == nullptr)
            return false;

        numChannels = (unsigned int)channels;
        sampleRate = m_codec->sample_rate;
        m_timeBase = stream->time_base;

        // The stream's own duration comes first, in time-base units: 900000 at 1/90000 s is 10 s,
        // or 480000 samples at 48 kHz. The container's duration, in AV_TIME_BASE units, is the
        // fallback; with neither, the length stays 0.
        if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
            lengthInSamples = av_rescale_q (stream->duration, stream->time_base, AVRational { 1, m_codec->sample_rate });
        else if (m_format->duration != AV_NOPTS_VALUE && m_format->duration > 0)
            lengthInSamples = av_rescale (m_format->duration, m_codec->sample_rate, AV_TIME_BASE);

        m_reservoir.assign (numChannels, {});
        return true;
    }

    /** Gives the stream back without deleting it. */
    void release()
    {
        close();
        input = nullptr;
    }

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer, juce::int64 startSampleInFile,
                      int numSamples) override
    {
        const auto reservoirEnd = m_reservoirStart + (juce::int64)m_reservoir[0].size();

        // A gap of up to one second past the window is decoded through instead of sought. At 44100
        // Hz with the window ending at 100000, a read at 144100 decodes on and one at 144101
        // seeks.
        if (startSampleInFile < m_reservoirStart || startSampleInFile > reservoirEnd + sampleRate)
            seekTo (startSampleInFile);

        while (!m_ended && m_reservoirStart + (juce::int64)m_reservoir[0].size() < startSampleInFile + numSamples)
            decodeMore();

        for (int ch = 0; ch < numDestChannels; ++ch)
        {
            if (destChannels[ch] == nullptr)
                continue;

            auto* out = reinterpret_cast<float*> (destChannels[ch]) + startOffsetInDestBuffer;
            // Destinations beyond the file's channels repeat the last one, so mono reaches both
            // sides of a stereo buffer.
            const auto& source = m_reservoir[(size_t)juce::jmin (ch, (int)numChannels - 1)];

            for (int i = 0; i < numSamples; ++i)
            {
                const auto index = startSampleInFile + i - m_reservoirStart;
                out[i] = index >= 0 && index < (juce::int64)source.size() ? source[(size_t)index] : 0.0f;
            }
        }

        // What lies before this read is not wanted again unless the player seeks back.
        const auto drop = juce::jlimit<juce::int64> (0, (juce::int64)m_reservoir[0].size(), startSampleInFile - m_reservoirStart);

        // Erasing shifts the samples that remain, so it waits for a large enough piece. With the
        // window starting at 30000, a read at 100000 drops 70000 samples, while a read at 90000
        // keeps them all.
        if (drop > 65536)
        {
            for (auto& channel : m_reservoir)
                channel.erase (channel.begin(), channel.begin() + (long)drop);

            m_reservoirStart += drop;
        }

        return true;
    }

private:
    void seekTo (juce::int64 sample)
    {
        for (auto& channel : m_reservoir)
            channel.clear();

        const auto target = av_rescale_q (sample, AVRational { 1, (int)sampleRate }, m_timeBase);
        av_seek_frame (m_format, m_streamIndex, target, AVSEEK_FLAG_BACKWARD);
        // The decoder and the resampler still hold state from the old position, which could
        // otherwise leak into the first samples after the seek.
        avcodec_flush_buffers (m_codec);
        swr_init (m_resampler);
        m_ended = m_flushed = false;
        m_reservoirStart = sample;
        m_positionUnknown = true;
    }

    void decodeMore()
    {
        if (!m_flushed)
        {
            const int read = av_read_frame (m_format, m_packet);

            if (read < 0)
            {
                // A null packet puts the decoder into draining mode, so the frames it holds back
                // still come out; m_flushed keeps it from being sent twice.
                avcodec_send_packet (m_codec, nullptr);
                m_flushed = true;
            }
            else
            {
                if (m_packet->stream_index == m_streamIndex)
                    avcodec_send_packet (m_codec, m_packet);

                av_packet_unref (m_packet);
            }
        }

        for (;;)
        {
            const int received = avcodec_receive_frame (m_codec, m_frame);

            if (received == AVERROR (EAGAIN))
                return;

            if (received < 0)
            {
                // Before the flush an error only ends this pass and the next call tries another
                // packet; after it, the audio is over.
                if (m_flushed)
                    m_ended = true;
                return;
            }

            append();
            av_frame_unref (m_frame);
        }
    }

    void append()
    {
        // A backward seek can land early. If 100000 was wanted and the first frame is stamped
        // 99328, the window starts there and readSamples finds its first sample at index 672.
        // Without a timestamp the wanted position stands.
        if (m_positionUnknown)
        {
            m_positionUnknown = false;
            const auto pts = m_frame->best_effort_timestamp;

            if (pts != AV_NOPTS_VALUE)
                m_reservoirStart = juce::jmax<juce::int64> (0, av_rescale_q (pts, m_timeBase, AVRational { 1, (int)sampleRate }));
        }

        // This is an upper bound: the channels grow by it and are then cut to what was converted.
        // From 2048 samples, with room for 1056 and 1024 converted, they end at 3072; a failed
        // conversion takes them back to 2048.
        const int capacity = swr_get_out_samples (m_resampler, m_frame->nb_samples);

        if (capacity <= 0)
            return;

        std::vector<float*> planes (numChannels);
        const auto offset = m_reservoir[0].size();

        for (unsigned int ch = 0; ch < numChannels; ++ch)
        {
            m_reservoir[ch].resize (offset + (size_t)capacity);
            planes[ch] = m_reservoir[ch].data() + offset;
        }

        const int converted = swr_convert (m_resampler, reinterpret_cast<uint8_t**> (planes.data()), capacity,
                                           const_cast<const uint8_t**> (m_frame->extended_data), m_frame->nb_samples);

        for (auto& channel : m_reservoir)
            channel.resize (offset + (size_t)juce::jmax (0, converted));
    }

    // Can run twice, from release() and again from the destructor, which works because each call
    // here nulls its pointer. m_io goes after m_format, which points at it.
    void close()
    {
        av_frame_free (&m_frame);
        av_packet_free (&m_packet);
        swr_free (&m_resampler);
        avcodec_free_context (&m_codec);

        if (m_format != nullptr)
            avformat_close_input (&m_format);

        if (m_io != nullptr)
        {
            av_freep (&m_io->buffer);
            avio_context_free (&m_io);
        }
    }

    AVIOContext* m_io = nullptr;
    AVFormatContext* m_format = nullptr;
    AVCodecContext* m_codec = nullptr;
    SwrContext* m_resampler = nullptr;
    AVPacket* m_packet = nullptr;
    AVFrame* m_frame = nullptr;
    int m_streamIndex = -1;
    AVRational m_timeBase { 1, 1 };
    // One vector per channel, all of equal length between calls, which is why the size of channel
    // 0 stands for the rest.
    std::vector<std::vector<float>> m_reservoir;
    juce::int64 m_reservoirStart = 0;
    bool m_positionUnknown = false;
    bool m_flushed = false;
    bool m_ended = false;
};
} // namespace

FFmpegAudioFormat::FFmpegAudioFormat() : juce::AudioFormat ("FFmpeg audio file", juce::StringArray (".m4a", ".aac", ".mp4", ".caf", ".alac", ".m4b"))
{
    av_log_set_level (AV_LOG_QUIET);
}

FFmpegAudioFormat::~FFmpegAudioFormat() = default;

juce::Array<int> FFmpegAudioFormat::getPossibleSampleRates()
{
    return { 8000, 11025, 16000, 22050, 32000, 44100, 48000, 88200, 96000 };
}

juce::Array<int> FFmpegAudioFormat::getPossibleBitDepths()
{
    return { 16, 24, 32 };
}

juce::AudioFormatReader* FFmpegAudioFormat::createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails)
{
    if (sourceStream == nullptr)
        return nullptr;

    auto reader = std::make_unique<FFmpegReader> (sourceStream);

    if (reader->open())
        return reader.release();

    // This is the reader's own release(), not the unique_ptr's used above: it detaches the stream,
    // so destroying the reader leaves it alone and the flag decides its fate.
    reader->release();

    if (deleteStreamIfOpeningFails)
        delete sourceStream;

    return nullptr;
}
