/*
 * Checks which format ends up reading a given piece of audio data, by its extension or by trying
 * the formats, and that unsuitable data is turned away. Tones are written or encoded into a
 * temporary folder and opened through the format manager, while headers built by hand claim
 * extreme channel counts, rates and lengths. A stream is passed by reference, and the tests hold
 * the manager to leaving it with the caller when no reader results. The last test watches a local
 * socket to prove that playlist text causes no network access.
 */
#include "AudioTestSupport.h"

#include "audio/OggVorbisStreamReader.h"
#include "audio/VTAudioFormatManager.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
struct Formats : ::testing::Test
{
    juce::File dir = vt::test::makeTempFolder ("formats");
    VTAudioFormatManager formats;

    void SetUp() override { formats.registerBasicFormats(); }

    // A hint of -1 means that no length is known. If no reader is made, the stream is still held
    // here and is closed on return.
    std::unique_ptr<juce::AudioFormatReader> open (const juce::File& file, const juce::String& extension, juce::int64 hint = -1)
    {
        std::unique_ptr<juce::InputStream> stream = file.createInputStream();
        return std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (stream, extension, hint));
    }

    /** The largest sample of the first channel over the first `frames`. */
    static float peak (juce::AudioFormatReader& reader, int frames)
    {
        // Has as many channels as the reader, which matters for the 64 channel case, though only
        // the first is measured.
        juce::AudioBuffer<float> buffer ((int)reader.numChannels, frames);
        reader.read (&buffer, 0, frames, 0, true, true);
        return buffer.getMagnitude (0, 0, frames);
    }
};
} // namespace

TEST_F (Formats, TheOrderIsWavAiffFlacOggFFmpegMp3)
{
    juce::StringArray names;
    // Walks the formats in the order of registration, so adding or moving one changes this string.
    for (auto* format : formats)
        names.add (format->getFormatName());
    EXPECT_EQ (names.joinIntoString (","), "WAV file,AIFF file,FLAC file,Ogg-Vorbis file,FFmpeg audio file,MP3 file");
}

TEST_F (Formats, EveryFormatIsReadByItsExtensionAndWithoutOne)
{
    struct Case
    {
        const char* name;
        const char* writer; // a JUCE format, or an FFmpeg muxer
        const char* codec; // FFmpeg encoder; null for JUCE
        const char* format;
    };
    const Case cases[] = {
        { "tone.wav", "wav", nullptr, "WAV file" },
        { "tone.aiff", "aiff", nullptr, "AIFF file" },
        { "tone.flac", "flac", nullptr, "FLAC file" },
        { "tone.ogg", "ogg", nullptr, "Ogg-Vorbis file" },
        { "tone.m4a", "ipod", "aac", "FFmpeg audio file" },
        { "tone.aac", "adts", "aac", "FFmpeg audio file" },
        { "alac.m4a", "ipod", "alac", "FFmpeg audio file" },
        { "tone.caf", "caf", "alac", "FFmpeg audio file" },
        { "tone.mp3", "mp3", "libmp3lame", "MP3 file" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = dir.getChildFile (c.name);
        // A null codec selects the JUCE writer; otherwise `writer` names the FFmpeg muxer.
        const bool made = c.codec == nullptr ? vt::test::writeTone (file, c.writer, 1.0) : vt::test::encodeTone (file, c.writer, c.codec, 1.0);

        // Only encoders whose name starts with "lib" may be missing. A failure with "aac" or
        // "alac" goes on to the assertion below.
        if (!made && c.codec != nullptr && juce::String (c.codec).startsWith ("lib"))
            continue; // an external encoder this FFmpeg lacks; the reader is tested by the others

        ASSERT_TRUE (made);

        // The empty string makes the manager find the format from the data alone.
        for (auto extension : { file.getFileExtension(), juce::String() })
        {
            auto reader = open (file, extension);
            ASSERT_NE (reader, nullptr) << "extension '" << extension << "'";
            // Without an extension an encoded file may be claimed by another format that can read
            // it, such as FFmpeg, which stands before MP3 in the order. Only its sound is checked
            // then.
            if (extension.isNotEmpty() || c.codec == nullptr)
            {
                EXPECT_EQ (reader->getFormatName(), c.format);
            }
            EXPECT_EQ (reader->sampleRate, 44100.0);
            // Lossy encoders add padding, so up to 0.06 s is allowed, or 2646 frames at 44.1 kHz.
            EXPECT_NEAR ((double)reader->lengthInSamples / reader->sampleRate, 1.0, 0.06);
            // Looks at the first 0.19 s or so, long enough to get past a short silent lead-in from
            // an encoder.
            EXPECT_GT (peak (*reader, 8192), 0.3f);
        }
    }
}

TEST_F (Formats, AWrongExtensionFallsBackToTheFormatThatReadsTheData)
{
    const auto file = dir.getChildFile ("really-wav.ogg");
    // WAV data under an Ogg name: the format the extension points to cannot read it, and the WAV
    // reader then needs the data from its first byte.
    ASSERT_TRUE (vt::test::writeTone (file, "wav", 0.5));
    auto reader = open (file, ".ogg");
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->getFormatName(), "WAV file");
}

TEST_F (Formats, DataNoFormatReadsStaysWithTheCaller)
{
    // All zeros. The stream refers to this block without copying it, so the block has to outlive
    // the stream.
    juce::MemoryBlock junk (5000, true);
    std::unique_ptr<juce::InputStream> stream = std::make_unique<juce::MemoryInputStream> (junk, false);
    EXPECT_EQ (formats.createReaderFor (stream, ".ogg", -1), nullptr);
    // The caller keeps its stream after a failure and could try something else with it.
    EXPECT_NE (stream, nullptr);

    std::unique_ptr<juce::InputStream> none;
    EXPECT_EQ (formats.createReaderFor (none, ".wav", -1), nullptr);
}

TEST_F (Formats, AnOggStreamWithALengthIsReadFrontToBackAndFindsItsEnd)
{
    const auto file = dir.getChildFile ("tone.ogg");
    ASSERT_TRUE (vt::test::writeTone (file, "ogg", 1.0));

    // The hint is taken as the length although the file has only 44,100 frames, so the reader must
    // notice the true end while decoding.
    auto reader = open (file, ".ogg", 2147483647);
    ASSERT_NE (reader, nullptr);
    auto* ogg = dynamic_cast<OggVorbisStreamReader*> (reader.get());
    ASSERT_NE (ogg, nullptr);
    EXPECT_EQ (reader->lengthInSamples, 2147483647);

    // Forward, backward (opens again) and past the end.
    EXPECT_GT (peak (*reader, 4096), 0.3f);
    juce::AudioBuffer<float> buffer (2, 4096);
    reader->read (&buffer, 0, 4096, 30000, true, true);
    EXPECT_GT (buffer.getMagnitude (0, 0, 4096), 0.3f);
    EXPECT_GT (peak (*reader, 4096), 0.3f);
    // Frames 0 to 44,099 exist, so this read starts just past the last one. It gives silence, and
    // the end frame is known afterwards.
    reader->read (&buffer, 0, 4096, 44100, true, true);
    EXPECT_EQ (buffer.getMagnitude (0, 0, 4096), 0.0f);
    EXPECT_EQ (ogg->getEndFrame(), 44100);

    // Without a hint the length is measured from the file itself.
    auto whole = open (file, ".ogg", -1);
    ASSERT_NE (whole, nullptr);
    EXPECT_EQ (whole->lengthInSamples, 44100);
}

namespace
{
/** A PCM WAV header declaring the channels, rate and bits, with a data chunk of `dataBytes` declared and
    `presentBytes` of zeros present: what a hostile file claims. */
juce::MemoryBlock wavHeader (int channels, juce::uint32 rate, int bits, juce::uint32 dataBytes, int presentBytes = 4000)
{
    juce::MemoryOutputStream out;
    // Cut to the 16 bits of the header field: stereo at 16 bits gives 4, while 32,768 channels at
    // 16 bits give 65,536, which wraps to 0.
    const auto blockAlign = (juce::uint16) ((channels * bits / 8) & 0xffff);
    out.write ("RIFF", 4);
    // The size counts what follows this field: 4 bytes for "WAVE", 24 for the format chunk and 8
    // for the data chunk's header make 36, plus the data.
    out.writeInt ((int)(36 + dataBytes));
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort (1);
    out.writeShort ((short)channels);
    out.writeInt ((int)rate);
    out.writeInt ((int)(rate * blockAlign));
    out.writeShort ((short)blockAlign);
    out.writeShort ((short)bits);
    out.write ("data", 4);
    out.writeInt ((int)dataBytes);
    out.writeRepeatedByte (0, (size_t)presentBytes);
    return out.getMemoryBlock();
}

/** An AIFF header with a COMM chunk declaring the channels, frames and 44.1 kHz (or 1 kHz), and a little
    sound data. */
juce::MemoryBlock aiffHeader (int channels, juce::uint32 frames = 16, bool oneKilohertz = false)
{
    juce::MemoryOutputStream out;
    // The sound chunk starts with two 4 byte fields, offset and block size, ahead of the samples.
    const int soundBytes = 8 + 4000;
    out.write ("FORM", 4);
    // "AIFF" takes 4 bytes, the COMM chunk 8 + 18 and the sound chunk's header 8; with its 4008
    // bytes that is 4046.
    out.writeIntBigEndian (4 + 8 + 18 + 8 + soundBytes);
    out.write ("AIFFCOMM", 8);
    // Two bytes for channels, four for frames, two for bits and ten for the rate.
    out.writeIntBigEndian (18);
    out.writeShortBigEndian ((short)channels);
    out.writeIntBigEndian ((int)frames);
    out.writeShortBigEndian (16);
    // 44100 or 1000 as an 80-bit extended number.
    const juce::uint8 rate[] = { 0x40, 0x0e, 0xac, 0x44, 0, 0, 0, 0, 0, 0 };
    const juce::uint8 slowRate[] = { 0x40, 0x08, 0xfa, 0, 0, 0, 0, 0, 0, 0 };
    out.write (oneKilohertz ? slowRate : rate, sizeof (rate));
    out.write ("SSND", 4);
    out.writeIntBigEndian (soundBytes);
    out.writeIntBigEndian (0);
    out.writeIntBigEndian (0);
    out.writeRepeatedByte (0, 4000);
    return out.getMemoryBlock();
}
} // namespace

TEST_F (Formats, ReadersDeclaringChannelsRatesOrLengthsOutOfBoundsAreRefused)
{
    struct Case
    {
        const char* name;
        juce::MemoryBlock data;
        bool accepted;
    };
    // The last entry claims 86,400,000 frames at 1 kHz, a full day, but holds only 4000 bytes, or
    // 2000 mono frames of 16 bits. It is accepted, while impossible channel counts and a zero rate
    // are not.
    const Case cases[] = {
        { "sane.wav", wavHeader (2, 44100, 16, 4000), true },
        { "many-channels.wav", wavHeader (64, 48000, 16, 4000), true },
        { "32768-channels.wav", wavHeader (32768, 44100, 16, 4000), false },
        { "65535-channels.wav", wavHeader (65535, 44100, 8, 4000), false },
        { "no-rate.wav", wavHeader (2, 0, 16, 4000), false },
        { "sane.aiff", aiffHeader (2), true },
        { "40000-channels.aiff", aiffHeader (40000), false },
        { "a-day-at-1khz.aiff", aiffHeader (1, 86400000u, true), true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = dir.getChildFile (c.name);
        ASSERT_TRUE (file.replaceWithData (c.data.getData(), c.data.getSize()));

        for (auto extension : { file.getFileExtension(), juce::String() })
        {
            // Opened here and not through open(), because the stream has to be examined after a
            // refusal.
            std::unique_ptr<juce::InputStream> stream = file.createInputStream();
            std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (stream, extension, -1));
            EXPECT_EQ (reader != nullptr, c.accepted)
                << "extension '" << extension << "'"
                << (reader != nullptr ? " " + reader->getFormatName() + " " + juce::String (reader->numChannels) + " channels "
                            + juce::String (reader->sampleRate) + " Hz " + juce::String (reader->lengthInSamples) + " frames"
                                      : juce::String());
            // A refused reader leaves the stream to the caller, unread.
            if (reader == nullptr)
            {
                ASSERT_NE (stream, nullptr);
                EXPECT_EQ (stream->getPosition(), 0);
            }
            else
            {
                EXPECT_TRUE (VTAudioFormatManager::isWithinBounds (*reader));
                // The sample data is all zeros, so any other peak would mean that header bytes
                // were read as sound.
                EXPECT_EQ (peak (*reader, 16), 0.0f);
            }
        }

        // Opening by file must reach the same verdict as opening by stream.
        std::unique_ptr<juce::AudioFormatReader> byFile (formats.createReaderFor (file));
        EXPECT_EQ (byFile != nullptr, c.accepted);
    }

    // The readers measure what a header claims against the data there; a stream's length comes from the
    // service and is bounded here.
    const auto ogg = dir.getChildFile ("tone.ogg");
    ASSERT_TRUE (vt::test::writeTone (ogg, "ogg", 0.5));
    EXPECT_NE (open (ogg, ".ogg", 2147483647), nullptr);
    // One frame more than the longest length allowed at 44.1 kHz, whereas the hint above is still
    // within it.
    EXPECT_EQ (open (ogg, ".ogg", (juce::int64) (VTAudioFormatManager::maxLengthSeconds * 44100) + 1), nullptr);
}

TEST_F (Formats, PlaylistsAndManifestsPosingAsSoundsFetchNothing)
{
    // A local listener stands for any host a hostile file could name.
    juce::StreamingSocket listener;
    // Port 0 lets the system choose a free port, which then goes into the address that each text
    // names.
    ASSERT_TRUE (listener.createListener (0, "127.0.0.1"));
    const auto base = "http://127.0.0.1:" + juce::String (listener.getBoundPort()) + "/";

    struct Case
    {
        const char* name;
        juce::String text;
    };
    const Case cases[] = {
        { "hls.wav",
          "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:10\n#EXT-X-MEDIA-SEQUENCE:0\n#EXTINF:10.0,\n" + base
              + "segment.aac\n#EXT-X-ENDLIST\n" },
        { "dash.wav",
          "<?xml version=\"1.0\"?>\n<MPD xmlns=\"urn:mpeg:dash:schema:mpd:2011\" "
          "profiles=\"urn:mpeg:dash:profile:isoff-on-demand:2011\" "
          "type=\"static\" mediaPresentationDuration=\"PT10S\" minBufferTime=\"PT1S\"><Period><AdaptationSet "
          "mimeType=\"audio/mp4\">"
          "<Representation id=\"a\" bandwidth=\"64000\" codecs=\"mp4a.40.2\" audioSamplingRate=\"44100\"><BaseURL>"
              + base + "audio.m4a</BaseURL></Representation></AdaptationSet></Period></MPD>\n" },
        { "concat.wav", "ffconcat version 1.0\nfile " + base + "part.aac\n" },
        { "playlist.m4a", "#EXTM3U\n#EXTINF:10,\n" + base + "track.aac\n" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = dir.getChildFile (c.name);
        ASSERT_TRUE (file.replaceWithText (c.text));

        std::atomic<bool> done { false };
        std::atomic<bool> gotReader { false };
        // Opening runs on its own thread so that this one can answer connections; a reader that
        // did fetch would otherwise wait for a reply nobody gives.
        auto worker = std::thread (
            [&]
            {
                for (auto extension : { file.getFileExtension(), juce::String() })
                {
                    std::unique_ptr<juce::InputStream> stream = file.createInputStream();
                    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (stream, extension, -1));
                    // Keeps a success from the first round, so that the second cannot overwrite
                    // it.
                    gotReader = gotReader || reader != nullptr;
                }
                done = true;
            });

        bool connected = false;
        const auto deadline = juce::Time::getMillisecondCounter() + 10000;

        while (!done && juce::Time::getMillisecondCounter() < deadline)
        {
            // A connection is answered by closing it, so that a reader fetching it is not left waiting.
            if (listener.waitUntilReady (true, 20) == 1)
            {
                connected = true;
                // The accepted socket is closed at the end of this scope.
                std::unique_ptr<juce::StreamingSocket> peer (listener.waitForNextConnection());
            }
        }

        // Catches a connection made between the last poll and the worker's finish.
        connected = connected || listener.waitUntilReady (true, 100) == 1;
        ASSERT_TRUE (done.load()) << "the reader is still waiting";
        worker.join();
        EXPECT_FALSE (connected);
        EXPECT_FALSE (gotReader.load());
    }
}
