// The sign-out of the process's services against the emulator: the tasks of the two library managers, which call
// into each other, end before either manager goes, nothing that is gone is made again, and the session's pictures
// go with it.
#include "app/ProcessServices.h"
#include "core/AllocatorPolicy.h"
#include "library/ManagerTestFixture.h"
#include "library/MediaLibManager.h"
#include "library/SoundPacksManager.h"
#include "library/UserInfoManager.h"
#include "model/ImageCacher.h"
#include "model/MediaLibFilterModel.h"
#include "model/MediaLibListModel.h"
#include "model/VTThumbnail.h"
#include "support/ResidentMemory.h"

#include <atomic>
#include <map>
#include <set>
#include <thread>

namespace vt::test
{
namespace
{
class ProcessServicesTest : public ManagerTestFixture
{
protected:
    static void SetUpTestSuite() { startServiceWithSnapshot(); }
    static void TearDownTestSuite() { stopServiceAndRestore(); }

    void SetUp() override { startTestOnline (true); }

    void TearDown() override
    {
        service->clearFaults();
        SoundPacksManager::deleteInstance();
        deleteManagerAndProfile();
        SoundPacksManager::deleteInstance();
        testState->restore();
    }

    /** Both managers once their start-up work is over. */
    static SoundPacksManager& startBoth()
    {
        auto& media = *MediaLibManager::getInstance();
        waitForFirstScan (media);
        auto& packs = *SoundPacksManager::getInstance();
        const auto idle = [&packs]
        {
            const juce::ScopedLock sl (packs.m_runningTasks.getLock());
            return packs.m_runningTasks.isEmpty();
        };
        EXPECT_TRUE (runMessageLoopUntil (idle, 20000));
        runMessageLoopFor (30);
        return packs;
    }
};
} // namespace

TEST_F (ProcessServicesTest, ASignOutWaitsForAPackTaskInsideTheLibraryManagerAndMakesNothingAgain)
{
    auto& packs = startBoth();
    const juce::int64 collectionId = 900001, soundId = 900002;
    auto* pack = new juce::DynamicObject();
    pack->setProperty ("id", collectionId);
    pack->setProperty ("name", "Held at sign-out");
    pack->setProperty ("type", (int)PackType::Collection);
    packs.addPackById (std::make_shared<VTSoundPack> (juce::var (pack)));

    // A thread of the test holds the pack list lock, so that the removal below stops inside the media library
    // manager (binding the sound), until the sign-out has begun to stop the packs manager's tasks, or, when the
    // sign-out deletes the library first, until the packs manager goes after it (it waits for the task, which
    // waits for this lock: the manager and its lock are there until the lock is let go).
    std::atomic<bool> holding { false };
    std::atomic<bool> timedOut { false };
    std::thread holder (
        [&]
        {
            const juce::ScopedLock sl (packs.m_packListLock);
            holding = true;
            timedOut = !waitUntil (
                [&] { return SoundPacksManager::getInstanceWithoutCreating() == nullptr || packs.areTasksStopped(); }, 20000);
        });
    ASSERT_TRUE (waitUntil ([&] { return holding.load(); }));

    packs.removeFromPackAsync ({ collectionId, PackType::Collection }, { soundId });
    // The removal is kept as pending just before the task binds the sound, which waits for the lock.
    EXPECT_TRUE (waitUntil (
        [&] { return packs.m_db->getOfflinePacksRemovals (PackType::Collection)[collectionId].contains (soundId); }, 10000));
    runMessageLoopFor (100);

    ProcessServices::deleteUserRelated();
    holder.join();
    EXPECT_FALSE (timedOut.load());

    // Gone, and not made again by a task that was still running or by what the tasks posted.
    runMessageLoopFor (300);
    EXPECT_EQ (SoundPacksManager::getInstanceWithoutCreating(), nullptr);
    EXPECT_EQ (MediaLibManager::getInstanceWithoutCreating(), nullptr);
    EXPECT_EQ (UserInfoManager::getInstanceWithoutCreating(), nullptr);
}

TEST_F (ProcessServicesTest, StoppedManagersStartNoTaskAndStayUsable)
{
    auto& packs = startBoth();
    auto& media = *MediaLibManager::getInstance();
    packs.stopTasks();
    media.stopTasks();
    EXPECT_TRUE (packs.areTasksStopped());
    EXPECT_TRUE (media.areTasksStopped());

    struct Case
    {
        const char* name;
        std::function<std::shared_ptr<VTServerTask>()> ask;
    } cases[] = {
        { "packs: list load",
          [&]
          { return packs.loadPacksAsync (packs.getModel (MediaType::UserCollections), std::make_shared<PackFilterModel>()); } },
        { "library: sound load",
          [&]
          {
              auto filter = std::make_shared<MediaLibFilterModel> ("", juce::Array<std::shared_ptr<VTMediaLibTag>>(), 0, false,
                                                                   0u, 40, 300, false);
              filter->mediaType = MediaType::Popular;
              return media.loadSoundsAsync (media.getListModel (MediaType::Popular), filter);
          } },
        { "library: own task",
          [&]
          {
              auto task = std::make_shared<VTServerTask> ([] (VTServerTask*) { return true; }, "never");
              media.startRunningTask (task);
              return task;
          } },
    };

    for (const auto& c : cases)
    {
        const auto task = c.ask();
        ASSERT_NE (task, nullptr) << c.name;
        EXPECT_TRUE (task->m_aborted.load()) << c.name;
        EXPECT_FALSE (task->isThreadRunning()) << c.name;
    }

    // Nothing of the packs manager runs, the replay of offline changes included; the pull queue refuses.
    packs.syncOfflineChanges();
    {
        const juce::ScopedLock sl (packs.m_runningTasks.getLock());
        for (auto& task : packs.m_runningTasks)
            EXPECT_FALSE (task->isThreadRunning());
    }
    EXPECT_FALSE (media.addPullTask (media.makePullTask ([] (VTServerTask*) { return true; }, MediaLibPullTask::UPLOAD)));

    // What does not start a task still works.
    EXPECT_NE (packs.getModel (MediaType::Saved), nullptr);
    EXPECT_NE (media.getListModel (MediaType::Saved), nullptr);
}

// The thumbnails of a session, decoded on the image cacher's threads into the framework's image cache, are freed at
// the sign-out, not seconds later when the cache's timer finds nothing holds them (by then the next session's
// threads have been given the arenas they lie in); and the heaps that held them give their pages back.
TEST_F (ProcessServicesTest, ASignOutFreesTheSessionsPicturesAndTheirHeaps)
{
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // As the application's process starts (a sanitizer's allocator stands in for the one the policy sets).
    ASSERT_TRUE (AllocatorPolicy::keepLargeBuffersMapped());
#endif

    // Outlives every picture, however long one is held.
    static struct Freed : juce::ImagePixelData::Listener
    {
        void imageDataChanged (juce::ImagePixelData*) override { }
        void imageDataBeingDeleted (juce::ImagePixelData*) override { ++count; }
        std::atomic<int> count { 0 };
    } freed;
    freed.count = 0;

    struct Loaded : VTThumbnail::Listener
    {
        void loadingImageFinished (std::shared_ptr<VTThumbnail>) override { ++count; }
        int count = 0;
    } loaded;

    // Pictures in the image cacher's folder, as earlier sessions fetched them: decoded at 200 x 200, ARGB.
    constexpr int pictures = 40;
    juce::Image picture (juce::Image::ARGB, 200, 200, true);
    picture.clear (picture.getBounds(), juce::Colours::teal.withAlpha (0.5f));
    juce::MemoryOutputStream png;
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (picture, png));

    std::vector<std::shared_ptr<VTThumbnail>> thumbnails;
    for (int i = 0; i < pictures; ++i)
    {
        auto thumbnail = std::make_shared<VTThumbnail>();
        thumbnail->setThumbnailURL (service->baseUrl() + "files/static/session-picture-" + juce::String (i) + ".png");
        const auto file = ImageCacher::getCacheFile (thumbnail);
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_TRUE (file.replaceWithData (png.getData(), png.getDataSize()));
        thumbnail->addListener (&loaded);
        thumbnail->load (false);
        thumbnails.push_back (thumbnail);
    }
    // Every notification delivered: none of the messages that carry them holds a thumbnail any more.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return loaded.count == pictures; }, 20000));

    // The views let go of the thumbnails as the main window goes; only the image cache holds the pictures then.
    std::set<std::uintptr_t> heaps;
    for (auto& thumbnail : thumbnails)
    {
        thumbnail->removeListener (&loaded);
        auto decoded = thumbnail->getImage();
        ASSERT_TRUE (decoded.isValid());
        decoded.getPixelData()->listeners.add (&freed);
        const juce::Image::BitmapData pixels (decoded, juce::Image::BitmapData::readOnly);
        heaps.insert (reinterpret_cast<std::uintptr_t> (pixels.data));
    }
    thumbnails.clear();
    ASSERT_EQ (freed.count.load(), 0);

    // The resident memory of the mappings (the decoding threads' arenas) that held the pictures.
    const auto resident = [&heaps]
    {
        std::map<std::uintptr_t, long> byMapping;
        for (const auto address : heaps)
        {
            const auto mapping = vt::test::mappingHolding (address);
            byMapping[mapping.start] = mapping.residentKib;
        }
        long total = 0;
        for (const auto& [start, kib] : byMapping)
            total += kib;
        return total;
    };
    const long before = resident();

    ProcessServices::deleteUserRelated();

    EXPECT_EQ (freed.count.load(), pictures) << "pictures of the session were still held after the sign-out";
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    EXPECT_LT (resident(), before / 4) << "the heaps that held the pictures kept their pages";
#else
    (void)before;
#endif
}
} // namespace vt::test
