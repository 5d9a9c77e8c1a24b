#include "library/ContentTypes.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

TEST (ContentTypes, NamesTheTypesOfTheFilesTheLibraryHandles)
{
    struct Case
    {
        const char* extension;
        const char* expected;
    };

    const Case cases[] = {
        // Audio rows, in any case, with or without the dot.
        { ".wav", "audio/wav" },
        { "wav", "audio/wav" },
        { ".WAV", "audio/wav" },
        { ".wave", "audio/wav" },
        { ".Mp3", "audio/mpeg" },
        { ".mp2", "audio/mpeg" },
        { ".aif", "audio/aiff" },
        { ".aifc", "audio/aiff" },
        { ".AIFF", "audio/aiff" },
        { ".aac", "audio/vnd.dlna.adts" },
        { ".adt", "audio/vnd.dlna.adts" },
        { ".adts", "audio/vnd.dlna.adts" },
        { ".aa", "audio/audible" },
        { ".aax", "audio/vnd.audible.aax" },
        { ".au", "audio/basic" },
        { ".snd", "audio/basic" },
        { ".m3u", "audio/mpegurl" },
        { ".m3u8", "audio/x-mpegurl" },
        { ".m4a", "audio/m4a" },
        { ".m4b", "audio/m4b" },
        { ".m4p", "audio/m4p" },
        { ".m4r", "audio/x-m4r" },
        { ".mid", "audio/mid" },
        { ".midi", "audio/mid" },
        { ".rmi", "audio/mid" },
        { ".pls", "audio/scpls" },
        { ".wax", "audio/x-ms-wax" },
        { ".wma", "audio/x-ms-wma" },
        { ".ogg", "audio/ogg" }, // the last row of the table
        // Instrument content: binary parts and XML parts.
        { ".zbd", "application/octet-stream" },
        { ".zbh", "application/octet-stream" },
        { ".zbi", "application/octet-stream" },
        { ".zbq", "application/octet-stream" },
        { ".zbr", "application/octet-stream" },
        { ".zbs", "application/octet-stream" },
        { ".zbw", "application/octet-stream" },
        { ".zba", "application/xml" },
        { ".zbc", "application/xml" },
        { ".zbe", "application/xml" },
        { ".zbf", "application/xml" },
        { ".zbk", "application/xml" },
        { ".zbt", "application/xml" },
        { ".zbv", "application/xml" },
        // Presets have no row of their own.
        { ".zbp", "application/octet-stream" },
        // Pictures: png is sent as bytes, jfif as JPEG; jpg and jpeg have no row.
        { ".png", "application/octet-stream" },
        { ".jfif", "image/jpeg" },
        { ".jpg", "application/octet-stream" },
        { ".jpeg", "application/octet-stream" },
        // No row, nothing, or dots only.
        { ".flac", "application/octet-stream" },
        { "", "application/octet-stream" },
        { ".", "application/octet-stream" },
        // Every dot is dropped, not only the first.
        { ".m3u.8", "audio/x-mpegurl" },
        { "..ogg", "audio/ogg" },
        { ".tar.gz", "application/octet-stream" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (contentTypeForExtension (c.extension), juce::String (c.expected)) << "extension '" << c.extension << "'";
}

TEST (ContentTypes, RowsOutsideTheAudioFamilyHaveTypesOfTheirOwn)
{
    // The table knows document, video and development files too; each names some non-default type.
    for (const char* extension : { ".pdf", ".mp4", ".xml", ".html", ".txt", ".library-ms", ".vbox-extpack", ".xrm-ms" })
    {
        const auto type = contentTypeForExtension (extension);
        EXPECT_TRUE (type.contains ("/")) << extension;
        EXPECT_NE (type, "application/octet-stream") << extension;
    }
}

TEST (ContentTypes, LooksUpFromManyThreadsAtOnce)
{
    std::vector<std::thread> threads;
    std::vector<juce::String> results (16);

    for (size_t i = 0; i < results.size(); ++i)
        threads.emplace_back ([i, &results] { results[i] = contentTypeForExtension (i % 2 == 0 ? ".wav" : ".zbw"); });

    for (auto& t : threads)
        t.join();

    for (size_t i = 0; i < results.size(); ++i)
        EXPECT_EQ (results[i], i % 2 == 0 ? "audio/wav" : "application/octet-stream");
}
