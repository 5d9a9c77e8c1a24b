#include "AudioTestSupport.h"

#include "audio/OggVorbisStreamReader.h"
#include "audio/VTAudioFormatManager.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
struct Formats : ::testing::Test
{
    juce::File dir = vt::test::makeTempFolder ("formats");
    VTAudioFormatManager formats;

    void SetUp() override { formats.registerBasicFormats(); }

    std::unique_ptr<juce::AudioFormatReader> open (const juce::File& file, const juce::String& extension, juce::int64 hint = -1)
    {
        std::unique_ptr<juce::InputStream> stream = file.createInputStream();
        return std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (stream, extension, hint));
    }

    /** The largest sample of the first channel over the first `frames`. */
    static float peak (juce::AudioFormatReader& reader, int frames)
    {
        juce::AudioBuffer<float> buffer ((int)reader.numChannels, frames);
        reader.read (&buffer, 0, frames, 0, true, true);
        return buffer.getMagnitude (0, 0, frames);
    }
};
} // namespace

TEST_F (Formats, TheOrderIsWavAiffFlacOggFFmpegMp3)
{
    juce::StringArray names;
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
        const bool made = c.codec == nullptr ? vt::test::writeTone (file, c.writer, 1.0) : vt::test::encodeTone (file, c.writer, c.codec, 1.0);

        if (!made && c.codec != nullptr && juce::String (c.codec).startsWith ("lib"))
            continue; // an external encoder this FFmpeg lacks; the reader is tested by the others

        ASSERT_TRUE (made);

        for (auto extension : { file.getFileExtension(), juce::String() })
        {
            auto reader = open (file, extension);
            ASSERT_NE (reader, nullptr) << "extension '" << extension << "'";
            if (extension.isNotEmpty() || c.codec == nullptr)
            {
                EXPECT_EQ (reader->getFormatName(), c.format);
            }
            EXPECT_EQ (reader->sampleRate, 44100.0);
            EXPECT_NEAR ((double)reader->lengthInSamples / reader->sampleRate, 1.0, 0.06);
            EXPECT_GT (peak (*reader, 8192), 0.3f);
        }
    }
}

TEST_F (Formats, AWrongExtensionFallsBackToTheFormatThatReadsTheData)
{
    const auto file = dir.getChildFile ("really-wav.ogg");
    ASSERT_TRUE (vt::test::writeTone (file, "wav", 0.5));
    auto reader = open (file, ".ogg");
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->getFormatName(), "WAV file");
}

TEST_F (Formats, DataNoFormatReadsStaysWithTheCaller)
{
    juce::MemoryBlock junk (5000, true);
    std::unique_ptr<juce::InputStream> stream = std::make_unique<juce::MemoryInputStream> (junk, false);
    EXPECT_EQ (formats.createReaderFor (stream, ".ogg", -1), nullptr);
    EXPECT_NE (stream, nullptr);

    std::unique_ptr<juce::InputStream> none;
    EXPECT_EQ (formats.createReaderFor (none, ".wav", -1), nullptr);
}

TEST_F (Formats, AnOggStreamWithALengthIsReadFrontToBackAndFindsItsEnd)
{
    const auto file = dir.getChildFile ("tone.ogg");
    ASSERT_TRUE (vt::test::writeTone (file, "ogg", 1.0));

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
    reader->read (&buffer, 0, 4096, 44100, true, true);
    EXPECT_EQ (buffer.getMagnitude (0, 0, 4096), 0.0f);
    EXPECT_EQ (ogg->getEndFrame(), 44100);

    auto whole = open (file, ".ogg", -1);
    ASSERT_NE (whole, nullptr);
    EXPECT_EQ (whole->lengthInSamples, 44100);
}
