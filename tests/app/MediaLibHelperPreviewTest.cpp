// The shared item actions that preview: an item or a pack started, paused, resumed and restarted through a real
// preview manager playing into a pulling output, and previews fetched ahead into the preview cache.
#include "../audio/AudioTestSupport.h"
#include "app/MediaLibHelper.h"
#include "audio/AudioPlayThread.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
using vt::test::runMessageLoopUntil;

/** Counts an item's preview-state notifications. */
struct StateCounter : VTMediaLibFile::Listener
{
    void VTMediaLibFilePlayerStateChanged (VTMediaLibFile* item) override { states.add ((int) item->m_playerState.load()); }
    juce::Array<int> states;
};

struct MediaLibHelperPreviewTest : ::testing::Test
{
    vt::test::ScopedUserFolders folders;
    juce::File dir = vt::test::makeTempFolder ("sounds");
    vt::test::PullOutput output { 4.0 };
    vt::test::RecordingListener bar;
    // Outlive the manager, which tells its listeners when it goes.
    std::vector<std::unique_ptr<VTMediaLibFile>> items;
    std::unique_ptr<AudioPlayManager> manager = std::make_unique<AudioPlayManager>();

    void SetUp() override
    {
        manager->setOutput (&output);
        manager->setAlertHandler ([] (const juce::String&, const juce::String&) {});
        manager->addListener (&bar);
    }

    void TearDown() override
    {
        manager.reset();
        vt::test::runMessageLoopFor (20);
    }

    /** An item whose file has an Ogg preview of the length beside it. */
    VTMediaLibFile* itemWithPreview (const juce::String& name, double seconds)
    {
        auto* item = items.emplace_back (std::make_unique<VTMediaLibFile> (juce::var (new juce::DynamicObject()), nullptr)).get();
        item->m_title = name;
        item->m_localFile = dir.getChildFile (name + ".wav");
        EXPECT_TRUE (vt::test::writeTone (item->m_localFile, "wav", 0.1));
        EXPECT_TRUE (vt::test::writeTone (item->getPreviewFile(), "ogg", seconds));
        return item;
    }
};
} // namespace

TEST_F (MediaLibHelperPreviewTest, AnItemStartsPausesResumesAndRestartsWithoutANotification)
{
    auto* item = itemWithPreview ("kick", 6.0);
    StateCounter states;
    item->addListener (&states);

    ASSERT_TRUE (MediaLibHelper::prelisten (item, nullptr, nullptr, false, manager.get()));
    EXPECT_EQ (states.states, juce::Array<int> ((int) SoundsPlayerState::Loading)) << "told at once";
    ASSERT_TRUE (runMessageLoopUntil ([&] { return item->m_playerState == SoundsPlayerState::Playing; }));
    EXPECT_EQ (manager->getCurrentEntity().name, "kick");

    // Playing, without restart: paused, and the bar hears it.
    ASSERT_TRUE (MediaLibHelper::prelisten (item, nullptr, nullptr, false, manager.get()));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return item->m_playerState == SoundsPlayerState::Paused; }));
    EXPECT_EQ (bar.count ("paused"), 1);

    // Paused: resumed.
    ASSERT_TRUE (MediaLibHelper::prelisten (item, nullptr, nullptr, false, manager.get()));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return item->m_playerState == SoundsPlayerState::Playing; }));

    // Playing, with restart: from the start again, and nobody is told.
    ASSERT_TRUE (vt::test::waitUntil ([&] { return manager->getPlayer().getPosition() > 0.3; }));
    const auto told = bar.events.size();
    ASSERT_TRUE (MediaLibHelper::prelisten (item, nullptr, nullptr, true, manager.get()));
    EXPECT_LT (manager->getPlayer().getPosition(), 0.3);
    vt::test::runMessageLoopFor (50);
    EXPECT_EQ (bar.events.size(), told);
    EXPECT_EQ (item->m_playerState.load(), SoundsPlayerState::Playing);
    item->removeListener (&states);
}

TEST_F (MediaLibHelperPreviewTest, WhatCannotBePlayedChangesNothing)
{
    // No item, and an item with neither a preview address nor a preview file.
    EXPECT_FALSE (MediaLibHelper::prelisten ((VTMediaLibFile*) nullptr, nullptr, nullptr, false, manager.get()));
    VTMediaLibFile silent (juce::var (new juce::DynamicObject()), nullptr);
    silent.m_localFile = dir.getChildFile ("silent.wav");
    EXPECT_FALSE (MediaLibHelper::prelisten (&silent, nullptr, nullptr, false, manager.get()));
    EXPECT_FALSE (MediaLibHelper::addToCache (&silent));

    // A paused item while the manager has no preview: true, and nothing is told.
    auto* item = itemWithPreview ("snare", 1.0);
    item->m_playerState = SoundsPlayerState::Paused;
    EXPECT_TRUE (MediaLibHelper::prelisten (item, nullptr, nullptr, false, manager.get()));
    vt::test::runMessageLoopFor (50);
    EXPECT_TRUE (bar.events.isEmpty());

    // A pack without a preview hash, paused or not; no pack at all is nothing to do.
    auto pack = std::make_shared<VTSoundPack>();
    pack->playerState = SoundsPlayerState::Paused;
    EXPECT_FALSE (MediaLibHelper::prelisten (pack, nullptr, nullptr, manager.get()));
    EXPECT_TRUE (MediaLibHelper::prelisten (std::shared_ptr<VTSoundPack>(), nullptr, nullptr, manager.get()));
    EXPECT_TRUE (bar.events.isEmpty());
}

TEST_F (MediaLibHelperPreviewTest, PreviewsFetchedAheadOnlyWhenNeitherBesideTheFileNorCached)
{
    juce::SharedResourcePointer<PlayerCache> cache;
    const juce::String url ("http://127.0.0.1:9/previews/loop.ogg");

    // The preview lies beside the item's file: nothing to fetch.
    auto* beside = itemWithPreview ("beside", 0.2);
    beside->m_previewUrl = url;
    EXPECT_FALSE (MediaLibHelper::addToCache (beside));
    EXPECT_EQ (cache->getNumStreams(), 0);

    // Already cached under its key (the preview hash): consulted, nothing fetched.
    VTMediaLibFile cached (juce::var (new juce::DynamicObject()), nullptr);
    cached.m_localFile = dir.getChildFile ("cached.wav");
    cached.m_previewUrl = url;
    cached.m_previewHash = juce::String::repeatedString ("ab", 16);
    const auto cacheFile = PlayerCache::fileForKey (cached.m_previewHash);
    ASSERT_TRUE (cacheFile.getParentDirectory().createDirectory());
    ASSERT_TRUE (cacheFile.replaceWithText ("OggS"));
    cache->folderChanged (FoldersManager::FolderType::PLAYER_CACHE);
    EXPECT_TRUE (MediaLibHelper::addToCache (&cached));
    EXPECT_EQ (cache->getNumStreams(), 0);

    // Neither: a stream for its address starts, keyed as the player keys it (no hash: the content hash).
    VTMediaLibFile fresh (juce::var (new juce::DynamicObject()), nullptr);
    fresh.m_localFile = dir.getChildFile ("fresh.wav");
    fresh.m_previewUrl = url + "?fresh";
    fresh.m_hash = juce::String::repeatedString ("cd", 32);
    EXPECT_TRUE (MediaLibHelper::addToCache (&fresh));
    EXPECT_NE (cache->findStream (fresh.m_previewUrl), nullptr);
}
