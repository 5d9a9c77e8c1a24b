/*
 * Checks how addPreviews turns WAV recordings into Ogg Vorbis previews beside the sounds of
 * library items. The fixture's helper makes an item from JSON, writes text as its sound and enters
 * it in m_downloadedFiles under that list's lock; a test then writes recordings to a separate
 * folder and passes them in. A recording finds its items by comparing its file name with their
 * titles. Results are read from the returned items, the failed list, the hashes and the disk.
 */
#include "LibraryFixture.h"

#include "library/LibraryFiles.h"
#include "library/LocalFilesManager.h"
#include "support/LogCapture.h"

namespace
{
using vt::test::LibraryFixture;

struct Previews : LibraryFixture
{
    juce::File recordings;

    void SetUp() override
    {
        LibraryFixture::SetUp();
        recordings = vt::test::makeTempFolder ("recordings");
    }

    /** A downloaded item with a title whose file lies at the relative path in the user's folder. */
    VTMediaLibFile* downloaded (LocalFilesManager& manager, long long id, const juce::String& title,
                                const juce::String& relativePath, bool viewable = true, bool local = false)
    {
        auto* object = new juce::DynamicObject();
        object->setProperty ("id", id);
        object->setProperty ("title", title);
        // The leading slash makes the path absolute, as juce::File expects, just to cut out its
        // last part: "Sounds/1/kick one.wav" gives "kick one.wav".
        object->setProperty ("filename", juce::File ("/" + relativePath).getFileName());
        object->setProperty ("relativePath", relativePath);
        object->setProperty ("is_viewable", viewable);
        object->setProperty ("local", local);
        auto* item = manager.createMediaFile (juce::var (object), nullptr);
        write (item->getItemAsFile(), "the sound of " + title);

        const juce::ScopedLock sl (manager.m_downloadedLock);
        manager.m_downloadedFiles.add (item);
        return item;
    }

    static bool isOggVorbis (const juce::File& file)
    {
        juce::OggVorbisAudioFormat ogg;
        // The format takes over the released stream, and true has it deleted if no reader can be
        // made, as for a file that holds plain text.
        std::unique_ptr<juce::AudioFormatReader> reader (ogg.createReaderFor (file.createInputStream().release(), true));
        return reader != nullptr && reader->lengthInSamples > 0;
    }
};
} // namespace

// Titles are compared trimmed and without regard to case, so Kick.wav serves both "kick" and "
// Kick ". The recording " kick.wav" keeps its blank and matches neither.
TEST_F (Previews, RecordingsBecomePreviewsOfItemsWithTheirTitle)
{
    LocalFilesManager manager;
    auto* kick = downloaded (manager, 1, "kick", "Sounds/1/kick one.wav");
    auto* spaced = downloaded (manager, 2, " Kick ", "Sounds/2/Kick.aif");
    // This item and the next share a title that Kick.wav matches, so just their flags, not
    // viewable and local, keep them from getting a preview.
    auto* hidden = downloaded (manager, 3, "Kick", "Sounds/3/k.wav", false);
    auto* local = downloaded (manager, 4, "Kick", "Sounds/4/k.wav", true, true);
    auto* snare = downloaded (manager, 5, "Snare", "Sounds/5/snare.wav");
    write (snare->getItemAsFile().withFileExtension (".ogg"), "an old preview");

    const auto kickWav = writeWav (recordings.getChildFile ("Kick.wav"));
    const auto spacedWav = writeWav (recordings.getChildFile (" kick.wav")); // names are not trimmed
    const auto snareWav = writeWav (recordings.getChildFile ("SNARE.wav"));
    const auto unmatched = writeWav (recordings.getChildFile ("Clap.wav"));

    // The list starts with an entry to show that addPreviews appends failures and keeps what the
    // caller had.
    juce::Array<juce::File> failed { recordings.getChildFile ("earlier.wav") };
    const auto changed = manager.addPreviews ({ kickWav, spacedWav, snareWav, unmatched }, failed);

    EXPECT_EQ (changed, (juce::Array<VTMediaLibFile*> { kick, spaced, snare }));
    EXPECT_EQ (failed, (juce::Array<juce::File> { recordings.getChildFile ("earlier.wav"), spacedWav, unmatched }));

    for (auto* item : changed)
    {
        const auto preview = item->getItemAsFile().withFileExtension (".ogg");
        EXPECT_TRUE (isOggVorbis (preview)) << item->m_title;
        EXPECT_EQ (item->m_localPreviewHash, LibraryFiles::sha256Of (preview));
        EXPECT_EQ (item->m_localPreviewHash.length(), 64);
    }

    EXPECT_FALSE (hidden->getItemAsFile().withFileExtension (".ogg").exists());
    EXPECT_FALSE (local->getItemAsFile().withFileExtension (".ogg").exists());
    EXPECT_TRUE (hidden->m_localPreviewHash.isEmpty());

    // No temporary files beside the previews.
    EXPECT_EQ (snare->getItemAsFile().getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), 2);
}

// Folder and extension play no part in the match: kick.wav and sub/KICK.bwf both mean "Kick". The
// later one in the passed array is used, the earlier one is reported as failed.
TEST_F (Previews, LaterRecordingOfTheSameNameWins)
{
    LocalFilesManager manager;
    auto* kick = downloaded (manager, 1, "Kick", "Sounds/1/kick.wav");
    const auto first = writeWav (recordings.getChildFile ("kick.wav"), 0.1);
    const auto second = writeWav (recordings.getChildFile ("sub/KICK.bwf"), 0.5);

    juce::Array<juce::File> failed;
    EXPECT_EQ (manager.addPreviews ({ first, second }, failed), juce::Array<VTMediaLibFile*> { kick });
    EXPECT_EQ (failed, juce::Array<juce::File> { first });

    juce::Array<juce::File> none;
    EXPECT_TRUE (manager.addPreviews ({}, none).isEmpty());
    EXPECT_TRUE (none.isEmpty());
}

// Three failures, each with a matching title: a recording that is no WAV, an item whose sound is
// itself an .ogg, and a recording that is missing.
TEST_F (Previews, FailuresKeepTheOldPreviewAndAreReported)
{
    LocalFilesManager manager;
    vt::test::ScopedLogLevel level (LogLevel::Error);
    vt::test::CapturingLogger log;
    auto* kick = downloaded (manager, 1, "Kick", "Sounds/1/kick.wav");
    auto* ogg = downloaded (manager, 2, "Pad", "Sounds/2/pad.ogg");
    auto* snare = downloaded (manager, 3, "Snare", "Sounds/3/snare.wav");
    const auto oldPreview = write (kick->getItemAsFile().withFileExtension (".ogg"), "an old preview");
    // The preview's path is the sound's path with .ogg, which for pad.ogg is the sound itself. The
    // text is kept to prove that it was not overwritten.
    const auto oggText = ogg->getItemAsFile().loadFileAsString();

    const auto notWav = write (recordings.getChildFile ("Kick.wav"), "this is no RIFF data");
    const auto pad = writeWav (recordings.getChildFile ("Pad.wav"));
    const auto unreadable = recordings.getChildFile ("Snare.wav"); // does not exist

    juce::Array<juce::File> failed;
    const auto changed = manager.addPreviews ({ notWav, pad, unreadable }, failed);

    EXPECT_TRUE (changed.isEmpty());
    EXPECT_EQ (failed, (juce::Array<juce::File> { notWav, pad, unreadable }));
    EXPECT_EQ (oldPreview.loadFileAsString(), "an old preview");
    EXPECT_TRUE (kick->m_localPreviewHash.isEmpty());
    EXPECT_EQ (ogg->getItemAsFile().loadFileAsString(), oggText);
    EXPECT_TRUE (ogg->m_localPreviewHash.isEmpty());
    EXPECT_FALSE (snare->getItemAsFile().withFileExtension (".ogg").exists());
    EXPECT_EQ (log.recordsContaining ("Failed to read file " + unreadable.getFullPathName()).size(), 1);
    // The two files are kick.wav and the old kick.ogg: the failed conversion left nothing partial
    // behind.
    EXPECT_EQ (kick->getItemAsFile().getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), 2);
}

TEST_F (Previews, PreviewsOnlyInsideTheUserFolder)
{
    LocalFilesManager manager;
    const auto elsewhere = vt::test::makeTempFolder ("elsewhere");
    auto* object = new juce::DynamicObject();
    object->setProperty ("id", 1);
    object->setProperty ("title", "Kick");
    // The full path puts the item outside the user's folder. Its title matches the recording, so
    // the location is the reason left to refuse it.
    object->setProperty ("fullPath", elsewhere.getChildFile ("kick.wav").getFullPathName());
    auto* item = manager.createMediaFile (juce::var (object), nullptr);
    {
        const juce::ScopedLock sl (manager.m_downloadedLock);
        manager.m_downloadedFiles.add (item);
    }

    juce::Array<juce::File> failed;
    EXPECT_TRUE (manager.addPreviews ({ writeWav (recordings.getChildFile ("kick.wav")) }, failed).isEmpty());
    EXPECT_EQ (failed.size(), 1);
    EXPECT_FALSE (elsewhere.getChildFile ("kick.ogg").exists());
}
