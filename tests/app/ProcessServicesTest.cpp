// The sign-out of the process's services against the emulator: the tasks of the two library managers, which call
// into each other, end before either manager goes, and nothing that is gone is made again.
#include "app/ProcessServices.h"
#include "library/ManagerTestFixture.h"
#include "library/MediaLibManager.h"
#include "library/SoundPacksManager.h"
#include "library/UserInfoManager.h"
#include "model/MediaLibFilterModel.h"
#include "model/MediaLibListModel.h"

#include <atomic>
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
} // namespace vt::test
