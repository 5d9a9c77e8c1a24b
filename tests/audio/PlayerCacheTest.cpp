/*
 * Exercises the preview cache on real files in the fixture's cache folder, covering which keys may
 * name a file, what a save adds, what eviction removes and how a rescan rebuilds the tallies. The
 * eviction tests lay out their files before they first touch the shared cache object, since it
 * counts the folder when it is made. Eviction is judged by size and last access time, so sparse
 * files with a set age stand in for large previews.
 */
#include "AudioTestSupport.h"

#include "audio/PlayerCache.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{
struct PlayerCacheTest : ::testing::Test
{
    vt::test::ScopedUserFolders folders;
    // Initialised from `folders`, so it has to stay declared after it: members are built in
    // declaration order.
    juce::File folder = folders.cacheFolder();

    /** A sparse file of the size whose last access lies `age` minutes back. */
    juce::File sparse (const juce::String& key, juce::int64 size, int ageMinutes)
    {
        auto file = folder.getChildFile (key);
        // The file must exist first, because truncate() does not create one; growing an empty file
        // then leaves a hole instead of written data.
        file.create();
        EXPECT_EQ (::truncate (file.getFullPathName().toRawUTF8(), (off_t)size), 0);
        file.setLastAccessTime (juce::Time::getCurrentTime() - juce::RelativeTime::minutes (ageMinutes));
        return file;
    }

    // Pads to the 32 digits a valid key needs: key (10) is 31 zeros followed by "a".
    static juce::String key (int n) { return juce::String::toHexString (n).paddedLeft ('0', 32); }
};
} // namespace

TEST (PlayerCacheKeys, OnlyLowerCaseHexDigestsNameCacheFiles)
{
    // Sixteen times "a1" gives 32 digits and 32 times "0f" gives 64; the 31 and 48 digit cases
    // show that the lengths around and between those are refused.
    const struct
    {
        juce::String key;
        bool valid;
    } cases[] = {
        { juce::String::repeatedString ("a1", 16), true },
        { juce::String::repeatedString ("0f", 32), true },
        { juce::String::repeatedString ("A1", 16), false },
        { juce::String::repeatedString ("a", 31), false },
        { juce::String::repeatedString ("a", 48), false },
        { "../../../../etc/passwd", false },
        { "/" + juce::String::repeatedString ("a", 31), false },
        { juce::String::repeatedString ("g", 32), false },
        { {}, false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (PlayerCache::isValidKey (c.key), c.valid) << c.key;

    const juce::String url ("http://127.0.0.1:1/preview.ogg");
    const auto md5 = juce::MD5 (url.toUTF8()).toHexString();
    // An empty hash and one that is no valid key both fall back to the MD5 of the address; a valid
    // 64 digit hash is used unchanged.
    EXPECT_EQ (PlayerCache::keyFor ({}, url), md5);
    EXPECT_EQ (PlayerCache::keyFor ("../evil", url), md5);
    EXPECT_EQ (PlayerCache::keyFor (juce::String::repeatedString ("b", 64), url), juce::String::repeatedString ("b", 64));
}

TEST_F (PlayerCacheTest, APreviewIsKeptUnderItsKeyOnceAndNeverOutsideTheFolder)
{
    juce::SharedResourcePointer<PlayerCache> cache;
    const juce::MemoryBlock data ("preview bytes", 13);

    cache->saveDataAsCache (data, key (1));
    EXPECT_TRUE (folder.getChildFile (key (1)).existsAsFile());
    EXPECT_EQ (cache->getTotalBytes(), 13);

    cache->saveDataAsCache (juce::MemoryBlock ("other", 5), key (1)); // already there: nothing happens
    EXPECT_EQ (folder.getChildFile (key (1)).loadFileAsString(), "preview bytes");
    EXPECT_EQ (cache->getTotalBytes(), 13);

    // Two keys that contain a path and one empty block: each save must leave both the disk and the
    // count of one file as they were.
    cache->saveDataAsCache (data, "../../escaped");
    cache->saveDataAsCache (data, "sub/" + key (2));
    cache->saveDataAsCache ({}, key (3));
    EXPECT_FALSE (folder.getParentDirectory().getParentDirectory().getChildFile ("escaped").exists());
    EXPECT_FALSE (folder.getChildFile ("sub").exists());
    EXPECT_FALSE (folder.getChildFile (key (3)).exists());
    EXPECT_EQ (cache->getNumFiles(), 1);
}

TEST_F (PlayerCacheTest, EvictionStartsOnlyAboveTheHighMark)
{
    // Together exactly 1,000,000,000 bytes, which equals the high mark, so the timer pass below
    // must not evict anything yet.
    sparse (key (1), 600000000, 10);
    sparse (key (2), 400000000, 5);
    juce::SharedResourcePointer<PlayerCache> cache; // counts what the folder holds

    EXPECT_EQ (cache->getTotalBytes(), PlayerCache::highWaterMark);
    cache->timerCallback();
    EXPECT_EQ (cache->getNumFiles(), 2);

    cache->saveDataAsCache (juce::MemoryBlock ("x", 1), key (3));
    EXPECT_EQ (cache->getTotalBytes(), PlayerCache::highWaterMark + 1);
    // The tally just read still includes all three files, so the save itself evicts nothing; that
    // happens once the message loop runs. Dropping the 600,000,000 byte file leaves 400,000,001.
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return cache->getNumFiles() < 3; }));
    EXPECT_FALSE (folder.getChildFile (key (1)).exists()); // the least recently accessed
    EXPECT_TRUE (folder.getChildFile (key (2)).exists());
    EXPECT_EQ (cache->getTotalBytes(), 400000001);
}

TEST_F (PlayerCacheTest, EvictionGoesOnWhileTheTallyIsStillAtTheLowMark)
{
    sparse (key (1), 300000000, 1);
    sparse (key (2), 200000000, 2);
    sparse (key (3), 500000001, 3); // 1,000,000,001 in all; after the oldest exactly 500,000,000 remain
    juce::SharedResourcePointer<PlayerCache> cache;
    // Taking away key 3 leaves 500,000,000, which does not yet end the pass, so key 2 goes as well
    // and 300,000,000 remain.
    cache->timerCallback();

    EXPECT_TRUE (folder.getChildFile (key (1)).exists());
    EXPECT_FALSE (folder.getChildFile (key (2)).exists());
    EXPECT_FALSE (folder.getChildFile (key (3)).exists());
    EXPECT_EQ (cache->getTotalBytes(), 300000000);
}

TEST_F (PlayerCacheTest, ThreeLargeFilesLeaveTheMostRecentOne)
{
    // The index is also the age in minutes, so key 1 is the most recent. The tally falls from
    // 1,200,000,000 to 800,000,000 and then to 400,000,000.
    for (int i = 1; i <= 3; ++i)
        sparse (key (i), 400000000, i);

    juce::SharedResourcePointer<PlayerCache> cache;
    cache->timerCallback();

    EXPECT_TRUE (folder.getChildFile (key (1)).exists());
    EXPECT_FALSE (folder.getChildFile (key (2)).exists());
    EXPECT_FALSE (folder.getChildFile (key (3)).exists());
    EXPECT_EQ (cache->getNumFiles(), 1);
    EXPECT_EQ (cache->getTotalBytes(), 400000000);
}

TEST_F (PlayerCacheTest, TheMostRecentFileStaysAndKeepsCountingEvenAboveTheMark)
{
    sparse (key (1), 1200000000, 1);
    juce::SharedResourcePointer<PlayerCache> cache;
    cache->timerCallback();

    EXPECT_TRUE (folder.getChildFile (key (1)).exists());
    EXPECT_EQ (cache->getTotalBytes(), 1200000000);
}

TEST_F (PlayerCacheTest, ARescanReplacesTheTablesWhateverFolderItNames)
{
    juce::SharedResourcePointer<PlayerCache> cache;
    cache->saveDataAsCache (juce::MemoryBlock ("abc", 3), key (1));
    folder.getChildFile (key (1)).deleteFile();
    sparse (key (2), 1000, 1);

    // The folder was altered behind the cache's back, so its tables still list key 1 with 3 bytes.
    // Even a change reported for the images folder must drop that entry and pick up key 2.
    cache->folderChanged (FoldersManager::FolderType::IMAGES_CACHE);

    EXPECT_EQ (cache->getNumFiles(), 1);
    EXPECT_EQ (cache->getTotalBytes(), 1000);
    EXPECT_EQ (cache->getCachedFile (key (2)), folder.getChildFile (key (2)));
    EXPECT_EQ (cache->getCachedFile (key (1)), juce::File());
}
