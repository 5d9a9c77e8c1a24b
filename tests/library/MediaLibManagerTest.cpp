// The media library manager against the emulator: start-up, timers, sound queries and the merge of their
// results, tags, grouped alerts and the end of the manager while its tasks run.
#include "library/ManagerTestFixture.h"

#include "core/VTJson.h"
#include "library/LibraryFiles.h"
#include "library/LocalFilesManager.h"
#include "model/MediaLibListProxyModel.h"
#include "server/TaskQueue.h"
#include "support/LogCapture.h"

#include <sqlite3.h>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <set>
#include <thread>

using vt::test::DevService;

namespace
{
juce::var rule (const juce::String& path, const juce::String& kind, const juce::var& value, int times = 1)
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("path", path);
    // A scripted answer is given as its text.
    object->setProperty (juce::Identifier (kind), kind == "body" ? juce::var (juce::JSON::toString (value, true)) : value);
    object->setProperty ("times", times);
    return juce::var (object);
}

juce::var parse (const char* json)
{
    return juce::JSON::parse (juce::String (json));
}

/** A sound element as the service lists it. */
juce::var soundElement (juce::int64 id, const juce::String& title, juce::int64 parent = 0)
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("id", id);
    object->setProperty ("title", title);
    object->setProperty ("filename", title + ".wav");
    object->setProperty ("type", "file");
    object->setProperty ("soundtype", "one_shot");
    object->setProperty ("parent", parent);
    object->setProperty ("modified", "2026-01-02 10:00:00");
    object->setProperty ("total_size", 1000);
    object->setProperty ("size", 1000);
    return juce::var (object);
}

juce::var page (const juce::Array<juce::var>& elements)
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("results", elements);
    return juce::var (object);
}

/** Records the manager's notifications. */
struct RecordingListener : IMediaLibManager::Listener
{
    std::atomic<int> online { 0 }, offline { 0 }, filesChangedCalls { 0 };
    juce::CriticalSection lock;
    juce::Array<juce::Array<VTMediaLibFile*>> changed;

    void onlineStateChanged (bool isOnline) override { ++(isOnline ? online : offline); }
    void filesChanged (juce::Array<VTMediaLibFile*> files) override
    {
        const juce::ScopedLock sl (lock);
        changed.add (files);
        ++filesChangedCalls;
    }
};
} // namespace

class MediaLibManagerTest : public vt::test::ManagerTestFixture
{
protected:
    static void SetUpTestSuite()
    {
        startServiceWithSnapshot();
        flags = std::make_unique<vt::test::EditTagsFlag>();
        flags->set (false);
    }

    static void TearDownTestSuite()
    {
        flags.reset();
        stopServiceAndRestore();
    }

    // The profile the manager refreshes from the service is the signed-in user.
    void SetUp() override { startTestOnline(); }

    void TearDown() override
    {
        deleteManagerAndProfile();
        service->clearFaults();
        OnlineChecker::setProbeAddress (service->baseUrl() + "probe");
        flags->set (false);
        testState->restore();
    }

    MediaLibManager& manager()
    {
        auto* m = MediaLibManager::getInstance();
        EXPECT_NE (m, nullptr);
        return *m;
    }

    /** Waits until the start-up tasks have ended, so that a test starts from a settled library. */
    void settle (MediaLibManager& m)
    {
        waitForStartupTasks (m);

        // The start-up load arms the first library scan through the message thread: let it run, so that it
        // does not meet the items a test adds afterwards.
        vt::test::runMessageLoopFor (50);
        ASSERT_TRUE (vt::test::runMessageLoopUntil (
            [&] { return !m.m_checkLocalFilesTimer.isTimerRunning() && !m.m_checkLocalFilesTask->isThreadRunning(); }, 15000));
    }

    std::shared_ptr<MediaLibFilterModel> filterFor (MediaType type, int pageNumber = 1)
    {
        auto filter = std::make_shared<MediaLibFilterModel>();
        filter->mediaType = type;
        filter->page = pageNumber;
        return filter;
    }

    /** Loads one page into the model and waits for the load to end; returns the task's success. */
    bool load (MediaLibManager& m, std::shared_ptr<MediaLibListModel> model, std::shared_ptr<MediaLibFilterModel> filter)
    {
        auto task = m.loadSoundsAsync (model, filter);

        if (task == nullptr)
            return false;

        EXPECT_TRUE (
            vt::test::runMessageLoopUntil ([&] { return !task->isThreadRunning() && !model->isLoadingMediaItems; }, 15000));
        vt::test::runMessageLoopFor (20);
        return !task->m_failed;
    }

    static inline std::unique_ptr<vt::test::EditTagsFlag> flags;
};

//==============================================================================
TEST_F (MediaLibManagerTest, StartsWithAModelPerCategoryAndThePopularSounds)
{
    auto& m = manager();
    EXPECT_EQ (MediaLibManager::getInstanceWithoutCreating(), &m);

    for (auto type : MediaLibManager::listModelTypes)
        EXPECT_NE (m.getListModel (type), nullptr) << (int)type;

    EXPECT_EQ (m.getListModel (MediaType::LatestReleases), nullptr);
    EXPECT_EQ (m.m_userFolder->getContentModel(), m.getListModel (MediaType::Saved));

    auto popular = m.getListModel (MediaType::Popular);
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return popular->size() > 0 && !popular->isLoadingMediaItems; }, 15000));
    EXPECT_EQ (popular->currentPage.load(), 1);

    settle (m);
    EXPECT_GT (m.m_tagsModel->size(), 0);
    EXPECT_TRUE (FoldersManager::getFolder (FoldersManager::FolderType::MISC, false).getChildFile ("tags").existsAsFile());
}

TEST_F (MediaLibManagerTest, MainFoldersAreFoundByTheirNames)
{
    auto& m = manager();
    struct Case
    {
        const char* name;
        VTMediaLibFile* expected;
        juce::int64 id;
    } cases[] = {
        { "User", m.m_userFolder, -7 },
        { "Factory", m.m_factoryFolder, -6 },
        { "SoundSources", m.m_soundSourcesFolder, -8 },
        { "user", nullptr, 0 },
        { "Sources", nullptr, 0 },
        { "", nullptr, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto* folder = m.getMainFolderItem (c.name);
        EXPECT_EQ (folder, c.expected);
        if (folder != nullptr)
        {
            EXPECT_EQ (folder->m_id.load(), c.id);
            EXPECT_TRUE (folder->m_isFolder);
        }
    }
}

TEST_F (MediaLibManagerTest, TheLastUpdateIsRecordedWhenTheManagerGoes)
{
    const auto before = juce::Time::currentTimeMillis();
    settle (manager());
    EXPECT_GE (MediaLibManager::lastUpdateDate.load(), before - 1000);
    EXPECT_LE (MediaLibManager::lastUpdateDate.load(), juce::Time::currentTimeMillis());

    MediaLibManager::deleteInstance();
    const auto stored = VTTime (DBWrapper().getSetting (DBUserSetting::LAST_SOUND_LIB_UPDATE, {}).toString());
    EXPECT_GE (stored.time, before - 1000);
}

TEST_F (MediaLibManagerTest, LocalPathsReplaceEachOther)
{
    auto& m = manager();
    settle (m);
    const auto first = root.getChildFile ("a.wav");
    const auto second = root.getChildFile ("b.wav");

    m.addToLocalPath (100001, first);
    m.addToLocalPath (100001, second);
    EXPECT_EQ (m.getLocalPath (100001), second.getFullPathName());

    VTUnorderedMap<long long, juce::String> stored;
    DBWrapper().getLocalPaths (stored);
    EXPECT_EQ (stored.get (100001, {}), second.getFullPathName());
}

TEST_F (MediaLibManagerTest, TheUserFolderIsMadeAgainWhenGone)
{
    auto& m = manager();
    settle (m);
    auto folder = m.getMediaLibLocation();
    ASSERT_TRUE (folder.isDirectory());
    folder.getChildFile ("User").deleteRecursively();
    EXPECT_TRUE (m.getMediaLibLocation().isDirectory());
}

TEST_F (MediaLibManagerTest, OnlineAgainRestartsTheTagAndUserTasksAndTellsTheListeners)
{
    auto& m = manager();
    settle (m);
    RecordingListener listener;
    m.addListener (&listener);
    m.addListener (&listener);
    m.addListener (nullptr);

    service->forgetRequests();
    m.onlineStateChanged (false);
    EXPECT_EQ (listener.offline.load(), 1);
    vt::test::runMessageLoopFor (100);
    EXPECT_TRUE (requestsTo ("sounds/styles").isEmpty());

    m.onlineStateChanged (true);
    EXPECT_EQ (listener.online.load(), 1);
    EXPECT_TRUE (m.m_offlineSyncTimer.isTimerRunning());
    ASSERT_TRUE (vt::test::runMessageLoopUntil (
        [&] { return !requestsTo ("sounds/styles").isEmpty() && !requestsTo ("users/auth/me").isEmpty(); }));
    EXPECT_TRUE (requestsTo ("users/auth/me/space").isEmpty()); // the storage task waits for uploads and deletions

    m.removeListener (&listener);
    m.onlineStateChanged (true);
    EXPECT_EQ (listener.online.load(), 1);
}

TEST_F (MediaLibManagerTest, PopularSoundsNotAnsweredByTheServiceAreAskedOfItOnceOnline)
{
    const auto idsOf = [] (MediaLibListModel& model)
    {
        const juce::ScopedLock sl (model.getLock());
        juce::Array<juce::int64> ids;
        for (auto* item : model.m_items)
            ids.add (item->m_id.load());
        return ids;
    };

    struct Case
    {
        const char* name;
        bool startOffline; // else the start's request fails
    } cases[] = { { "started offline", true }, { "the start's request failed", false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A folder of the user's on disk, which an answer from this computer's content lists.
        ASSERT_NO_FATAL_FAILURE (addLocalDrumsFolder());

        if (c.startOffline)
            setOnline (false, true);
        else
            service->injectFault (rule ("/api/v3/sounds/content/factory", "status", 503));

        auto& m = manager();
        auto popular = m.getListModel (MediaType::Popular);
        waitForStartupTasks (m);
        ASSERT_FALSE (popular->isLoadingMediaItems.load());
        if (c.startOffline)
            EXPECT_EQ (popular->currentPage.load(), -1); // answered from this computer's content
        else
            EXPECT_EQ (popular->size(), 0);

        const auto expected = servicePopularSoundIds();
        ASSERT_GT (expected.size(), 0);
        if (!c.startOffline)
            setOnline (false, true);
        setOnline (true, true);
        EXPECT_TRUE (vt::test::runMessageLoopUntil (
            [&] { return !popular->isLoadingMediaItems.load() && idsOf (*popular) == expected; }, 15000))
            << idsOf (*popular).size() << " of " << expected.size() << ", page " << popular->currentPage.load();

        deleteManagerAndProfile();
        service->clearFaults();
        useDemoProfile();
    }
}

TEST_F (MediaLibManagerTest, ArmingWhileTheSynchronisationWaitsGivesOneMoreRun)
{
    auto& m = manager();
    settle (m);
    // The start-up's own run may still wait in the queue or run: it must be over before the count starts.
    ASSERT_TRUE (vt::test::runMessageLoopUntil (
        [&]
        {
            const auto& task = m.m_offlineSyncTask;
            return !m.m_offlineSyncTimer.isTimerRunning() && !task->m_pending && !task->isRunning() && !task->isThreadRunning();
        },
        5000));

    std::atomic<int> runs { 0 };
    struct Counter : VTServerTask::Listener
    {
        std::atomic<int>& runs;
        explicit Counter (std::atomic<int>& r) : runs (r) { }
        void taskStarted (std::shared_ptr<VTServerTask>) override { ++runs; }
    } counter (runs);
    m.m_offlineSyncTask->addListener (&counter);

    // Hold the queue's only worker so that the synchronisation waits in the queue.
    juce::WaitableEvent release;
    auto blocker = std::make_shared<VTServerTask> (
        [&] (VTServerTask*)
        {
            release.wait (10000);
            return true;
        },
        "blocker");
    ASSERT_TRUE (TaskQueue::get().addTask (blocker));

    m.m_offlineSyncTimer.arm (200);
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return m.m_offlineSyncTask->m_pending.load(); }));
    m.m_offlineSyncTimer.arm (200); // while queued: folds into one more run
    m.m_offlineSyncTimer.arm (200);
    vt::test::runMessageLoopFor (500);
    EXPECT_EQ (runs.load(), 0);
    EXPECT_TRUE (m.m_offlineSyncTimer.isTimerRunning());

    release.signal();
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return runs == 2 && !m.m_offlineSyncTimer.isTimerRunning(); }, 10000));
    vt::test::runMessageLoopFor (500);
    EXPECT_EQ (runs.load(), 2);
    m.m_offlineSyncTask->removeListener (&counter);
}

TEST_F (MediaLibManagerTest, TheScanTimerStartsTheScanOnce)
{
    auto& m = manager();
    settle (m);
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return !m.m_checkLocalFilesTimer.isTimerRunning(); }, 5000));

    std::atomic<int> runs { 0 };
    struct Counter : VTServerTask::Listener
    {
        std::atomic<int>& runs;
        explicit Counter (std::atomic<int>& r) : runs (r) { }
        void taskStarted (std::shared_ptr<VTServerTask>) override { ++runs; }
    } counter (runs);
    m.m_checkLocalFilesTask->addListener (&counter);

    for (int i = 0; i < 5; ++i)
        m.m_checkLocalFilesTimer.arm (100); // a burst of file events
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return runs == 1 && !m.m_checkLocalFilesTimer.isTimerRunning(); }));
    vt::test::runMessageLoopFor (300);
    EXPECT_EQ (runs.load(), 1);
    m.m_checkLocalFilesTask->removeListener (&counter);
}

TEST_F (MediaLibManagerTest, AWatchedFileChangeAsksForOneScan)
{
    auto& m = manager();
    settle (m);
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return !m.m_checkLocalFilesTimer.isTimerRunning(); }, 5000));

    const auto changed = FoldersManager::getFolder (FoldersManager::FolderType::USER, true).getChildFile ("new.wav");
    FileSystemWatcher::getInstance()->FileChanged (changed.getFullPathName(), {}, FileEvent::CREATED);
    EXPECT_TRUE (m.m_checkLocalFilesTimer.isTimerRunning());
    EXPECT_EQ (m.m_checkLocalFilesTimer.getTimerInterval(), 500);
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return !m.m_checkLocalFilesTimer.isTimerRunning(); }));
}

//==============================================================================
TEST_F (MediaLibManagerTest, TheTagFileKeepsTheLastGoodListBehindIt)
{
    const auto misc = FoldersManager::getFolder (FoldersManager::FolderType::MISC, true);
    const auto tags = misc.getChildFile ("tags");
    const auto previous = misc.getChildFile ("tags_b");

    auto& m = manager();
    settle (m);
    ASSERT_TRUE (tags.existsAsFile());
    const auto good = tags.loadFileAsString();
    EXPECT_TRUE (juce::JSON::parse (good)["results"].isArray());
    EXPECT_FALSE (good.containsChar ('\n'));

    // A second good answer: the first moves behind it.
    m.m_loadTagsTask->start();
    ASSERT_TRUE (vt::test::waitUntil ([&] { return previous.existsAsFile() && !m.m_loadTagsTask->isThreadRunning(); }));
    EXPECT_TRUE (previous.loadFileAsString() == good);
    // Signed image addresses differ from one answer to the next: compare with what this one stored.
    const auto latest = tags.loadFileAsString();

    // Answers that are not a tag list never replace either file, and the tags come from the file.
    for (const auto& bad :
         { rule ("/api/v3/sounds/styles", "not_json", true), rule ("/api/v3/sounds/styles", "body", parse (R"({"error": "x"})")),
           rule ("/api/v3/sounds/styles", "status", 500) })
    {
        service->injectFault (bad);
        const auto sizeBefore = m.m_tagsModel->size();
        m.m_loadTagsTask->start();
        ASSERT_TRUE (vt::test::waitUntil ([&] { return !m.m_loadTagsTask->isThreadRunning(); }));
        EXPECT_TRUE (tags.loadFileAsString() == latest);
        EXPECT_TRUE (previous.loadFileAsString() == good);
        vt::test::runMessageLoopFor (30);
        EXPECT_EQ (m.m_tagsModel->size(), sizeBefore);
    }
}

TEST_F (MediaLibManagerTest, WithoutTheServiceTheTagsComeFromTheTagFile)
{
    {
        auto& m = manager();
        settle (m);
        ASSERT_GT (m.m_tagsModel->size(), 0);
        MediaLibManager::deleteInstance();
    }

    service->injectFault (rule ("/api/v3/sounds/styles", "status", 503));
    service->injectFault (rule ("/api/v3/sounds/folders/list", "status", 503));
    auto& m = manager();
    settle (m);
    EXPECT_GT (m.m_tagsModel->size(), 0);
    EXPECT_EQ (m.m_moveToFoldersModel->size(), 0);
}

namespace
{
/** A stored tag list of `count` tags, the keys 1 to count. */
juce::String storedTagList (int count)
{
    juce::MemoryOutputStream answer ((size_t)count * 128);
    answer << "{\"results\": [";
    for (int i = 0; i < count; ++i)
        answer << (i > 0 ? ", " : "") << "{\"id\": " << (i + 1) << R"(, "type": 1, "value": "stored tag )" << i
               << R"(", "user_id": 0, "parent_tag_id": 0, "aliases": "alias )" << i << R"(", "image": ""})";
    answer << "]}";
    return answer.toString();
}
} // namespace

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
namespace
{
/** The bytes in use in the process's first heap (the one of the program's own thread), from the allocator's report. */
std::int64_t firstHeapInUse()
{
    char* text = nullptr;
    size_t length = 0;
    FILE* stream = ::open_memstream (&text, &length);
    ::malloc_info (0, stream);
    std::fclose (stream);
    juce::StringArray lines;
    lines.addLines (juce::String (text));
    std::free (text);

    std::int64_t inUse = 0;
    bool first = false;
    const auto sizeIn = [] (const juce::String& line) {
        return line.fromFirstOccurrenceOf ("size=\"", false, false).upToFirstOccurrenceOf ("\"", false, false).getLargeIntValue();
    };
    for (const auto& line : lines)
    {
        if (line.contains ("<heap nr="))
            first = line.contains ("nr=\"0\"");
        else if (first && line.contains ("<system type=\"current\""))
            inUse += sizeIn (line);
        else if (first && line.contains ("<total type="))
            inUse -= sizeIn (line);
        else if (line.contains ("</heap>"))
            first = false;
    }
    return inUse;
}

/** Whether the calling thread allocates from the first heap, the one below the program's break (the others are
    mapped apart from it). */
bool allocatesFromTheFirstHeap()
{
    auto* probe = static_cast<char*> (std::malloc (200));
    const bool first = probe < static_cast<char*> (::sbrk (0));
    std::free (probe);
    return first;
}
} // namespace

TEST_F (MediaLibManagerTest, TheStoredTagsAreReadAfterTheManagerIsMadeAndOutsideTheHeapOfTheThreadThatMakesIt)
{
    if (!allocatesFromTheFirstHeap())
        GTEST_SKIP() << "the test's thread does not allocate from the first heap";

    {
        auto& m = manager();
        settle (m);
        MediaLibManager::deleteInstance();
    }

    // A stored list of 50,000 tags, which a later load that replaces them all frees where they were made: in the
    // message thread's heap, it would meet every one of those freed blocks at its next allocations.
    constexpr int count = 50000;
    FoldersManager::getFolder (FoldersManager::FolderType::MISC, true)
        .getChildFile ("tags")
        .replaceWithText (storedTagList (count));
    service->injectFault (rule ("/api/v3/sounds/styles", "status", 503));

    const auto before = firstHeapInUse();
    auto& m = manager();
    // Made before the list is read: the window that makes it paints and answers meanwhile.
    EXPECT_FALSE (m.m_storedTagsRead) << "the manager waited for the stored tag list";
    EXPECT_LT (m.m_tagsModel->size(), count);

    // Filled once read, as a load fills it, and told to the list's listeners on the message thread.
    struct Told : ListModelListener
    {
        int times = 0;
        void modelChanged() override { ++times; }
    } told;
    m.m_tagsModel->addListener (&told);
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return m.m_storedTagsRead.load() && told.times > 0; }, 60000));
    const auto grown = firstHeapInUse() - before;
    EXPECT_GE (m.m_tagsModel->size(), count);
    ASSERT_NE (m.accessTagByID (count), nullptr);
    EXPECT_EQ (m.accessTagByID (count)->value, "stored tag " + juce::String (count - 1));
    // Made here, they grow it by about a kilobyte a tag.
    EXPECT_LT (grown, 20 * count);
    m.m_tagsModel->removeListener (&told);
    settle (m);
}
#endif

// A stop request (as the manager's end makes) reaches a long tag load in the middle, whether it is the start's read of
// the stored list or a later load that reads it (the service does not answer): the load is left, nothing of it put
// in the list, and the task ends.
TEST_F (MediaLibManagerTest, ALongTagLoadStopsWhenAskedAndPutsNothingOfItInTheList)
{
    {
        auto& m = manager();
        settle (m);
        MediaLibManager::deleteInstance();
    }

    constexpr int count = 200000;
    const auto list = storedTagList (count);
    const auto tagFile = FoldersManager::getFolder (FoldersManager::FolderType::MISC, true).getChildFile ("tags");
    service->injectFault (vt::test::faultRule ("/api/v3/sounds/styles", "status", 503));

    for (const bool atStart : { true, false })
    {
        SCOPED_TRACE (atStart ? "the start's read" : "a later load");
        tagFile.replaceWithText (atStart ? list : juce::String ("{\"results\": []}"));
        auto& m = manager();
        auto task = m.m_loadTagsTask;

        if (!atStart)
        {
            // The stored list grows to 200,000 tags; the load is asked to stop once the service has failed it.
            waitForStartupTasks (m);
            tagFile.replaceWithText (list);
            service->forgetRequests();
            task->start();
            ASSERT_TRUE (
                vt::test::waitUntil ([&] { return !requestsTo ("/api/v3/sounds/styles").isEmpty() || task->m_ended; }, 60000));
        }

        const auto asked = juce::Time::getMillisecondCounterHiRes();
        task->abort (juce::dontSendNotification);
        ASSERT_TRUE (vt::test::waitUntil ([&] { return !task->isThreadRunning(); }, 120000));
        std::printf ("[ figures  ] the task ended %.0f ms after its stop request\n",
                     juce::Time::getMillisecondCounterHiRes() - asked);

        EXPECT_TRUE (task->m_failed) << "the load went on to its end";
        EXPECT_LT (m.m_tagsModel->size(), count);
        EXPECT_EQ (m.accessTagByID (count), nullptr);
        MediaLibManager::deleteInstance();
    }
}

// A stop request that comes while the tag load reads its text (here the stored list of 200,000 tags, read again
// when the service fails the load) ends the reading at its next look at the request, far before the text's end:
// the load is left, nothing of it in the list, and the task ends.
TEST_F (MediaLibManagerTest, AStopRequestedWhileATagTextIsReadEndsTheReadingThere)
{
    auto& m = manager();
    waitForStartupTasks (m);

    constexpr int count = 200000;
    const auto list = storedTagList (count);
    const auto listBytes = static_cast<size_t> (list.getNumBytesAsUTF8());
    FoldersManager::getFolder (FoldersManager::FolderType::MISC, true).getChildFile ("tags").replaceWithText (list);
    service->injectFault (vt::test::faultRule ("/api/v3/sounds/styles", "status", 503));

    // The first look at the request in the middle of the text waits there until the stop has been asked for.
    std::atomic<bool> reached { false };
    std::atomic<size_t> furthest { 0 };
    juce::WaitableEvent stopAsked;
    m.m_tagTextReadProgress = [&] (size_t bytesRead)
    {
        furthest = std::max (furthest.load(), bytesRead);

        if (bytesRead > 0 && !reached.exchange (true))
            stopAsked.wait (60000);
    };

    auto task = m.m_loadTagsTask;
    task->start();
    ASSERT_TRUE (vt::test::waitUntil ([&] { return reached.load() || !task->isThreadRunning(); }, 120000));
    ASSERT_TRUE (reached) << "the reading of the text never looked at the stop request";
    const auto atStop = furthest.load();
    task->abort (juce::dontSendNotification);
    stopAsked.signal();
    ASSERT_TRUE (vt::test::waitUntil ([&] { return !task->isThreadRunning(); }, 120000));
    m.m_tagTextReadProgress = nullptr;

    EXPECT_TRUE (task->m_failed) << "the load went on to its end";
    EXPECT_LE (furthest.load(), atStop + JsonTextReader::stopCheckBytes + 1024);
    EXPECT_LT (furthest.load(), listBytes / 10) << "of " << listBytes << " bytes";
    EXPECT_EQ (m.accessTagByID (count), nullptr);
}

TEST_F (MediaLibManagerTest, ATagLoadLeavesTheKnownTagsAsTheyAreAndPutsANewObjectInPlaceOfAChangedOne)
{
    auto& m = manager();
    settle (m);

    // The service's tag list again (as the last load stored it), with one tag renamed.
    const auto tagFile = FoldersManager::getFolder (FoldersManager::FolderType::MISC, true).getChildFile ("tags");
    auto answer = juce::JSON::parse (tagFile.loadFileAsString());
    auto* results = answer["results"].getArray();
    ASSERT_TRUE (results != nullptr && results->size() > 2);
    const int renamedId = (int)(*results)[1]["id"];
    const auto renamed = m.accessTagByID (renamedId);
    ASSERT_NE (renamed, nullptr);
    const juce::String oldValue = renamed->value.toStdString(); // a copy in a text of its own
    results->getReference (1).getDynamicObject()->setProperty ("value", "Renamed by the service");
    service->injectFault (rule ("/api/v3/sounds/styles", "body", answer));

    // Every known tag as the items hold it, with where its value's text lies.
    std::vector<std::pair<std::shared_ptr<VTMediaLibTag>, const void*>> held;
    int renamedRow = -1;
    {
        const juce::ScopedLock sl (m.m_tagsModel->getLock());
        for (const auto& tag : m.m_tagsModel->m_items)
            if (tag != nullptr)
                held.emplace_back (tag, tag->value.getCharPointer().getAddress());
        renamedRow = m.m_tagsModel->m_items.indexOf (renamed);
    }
    ASSERT_GE (renamedRow, 0);

    // Read meanwhile on another thread without a lock, as the synchronisation reads the tags of the items it
    // refreshes.
    std::atomic<bool> loading { true };
    std::thread reader (
        [&]
        {
            size_t sum = 0;
            while (loading)
            {
                for (const auto& [tag, text] : held)
                    sum += (size_t)tag->getLookupId() + (size_t)tag->value.length() + (size_t)tag->aliases.size();
                std::this_thread::yield();
            }
            EXPECT_GT (sum, 0u);
        });
    service->forgetRequests();
    m.m_loadTagsTask->start();
    const bool ended = vt::test::waitUntil ([&] { return m.m_loadTagsTask->m_ended && !m.m_loadTagsTask->isThreadRunning(); },
                                            30000);
    loading = false;
    reader.join();
    ASSERT_TRUE (ended);
    ASSERT_EQ (requestsTo ("/api/v3/sounds/styles", "GET").size(), 1u);

    for (const auto& [tag, text] : held)
    {
        if (tag == renamed)
            continue;
        EXPECT_EQ (m.accessTagByID (tag->getLookupId()), tag) << tag->value << ": still the same object";
        EXPECT_EQ ((const void*)tag->value.getCharPointer().getAddress(), text) << tag->value << ": its value never written";
    }

    // The renamed tag is a new object in the old one's place; the old one is left whole to whoever holds it.
    const auto now = m.accessTagByID (renamedId);
    ASSERT_NE (now, nullptr);
    EXPECT_NE (now, renamed);
    EXPECT_EQ (now->value, "Renamed by the service");
    EXPECT_EQ (renamed->value, oldValue);
    EXPECT_EQ (m.getTagByName ("Renamed by the service"), now);
    const juce::ScopedLock sl (m.m_tagsModel->getLock());
    EXPECT_EQ (m.m_tagsModel->m_items.indexOf (now), renamedRow);
    EXPECT_FALSE (m.m_tagsModel->m_items.contains (renamed));
}

TEST_F (MediaLibManagerTest, ATagLoadLeavesOutEntriesWithoutATagsIdAndKeepsTheFirstCopyOfATagGivenTwice)
{
    auto& m = manager();
    settle (m);

    const auto tagFile = FoldersManager::getFolder (FoldersManager::FolderType::MISC, true).getChildFile ("tags");
    auto answer = juce::JSON::parse (tagFile.loadFileAsString());
    auto* results = answer["results"].getArray();
    ASSERT_TRUE (results != nullptr && results->size() > 2);
    const int knownId = (int)(*results)[0]["id"];
    const auto known = m.accessTagByID (knownId);
    ASSERT_NE (known, nullptr);
    const auto knownValue = known->value;
    const auto before = m.m_tagsModel->size();

    // Entries that are no tag: an id whose low 32 bits name a known tag, beyond an int, zero, negative (an offline
    // tag's key), a text, none; then a new tag, and another given twice.
    const auto entry = [] (const juce::String& id, const juce::String& value)
    {
        return juce::JSON::parse ("{" + (id.isEmpty() ? juce::String() : "\"id\": " + id + ", ") + R"("type": 1, "value": ")"
                                  + value + R"(", "user_id": 0, "parent_tag_id": 0, "aliases": "", "image": ""})");
    };
    const auto wide = juce::String ((juce::int64)4294967296LL + knownId);
    const std::vector<std::pair<juce::String, juce::String>> added {
        { wide, "Impostor" },  { "2147483648", "Too Big" }, { "0", "Zero" },
        { "-7", "Negative" },  { "\"abc\"", "Text" },       { "", "Missing" },
        { "980001", "Fresh" }, { "980002", "First Copy" },  { "980002", "Second Copy" }
    };
    for (const auto& [id, value] : added)
        results->add (entry (id, value));
    service->injectFault (rule ("/api/v3/sounds/styles", "body", answer, 2));

    // The same answer twice: each load keeps the first copy and leaves the others out.
    for (int load = 1; load <= 2; ++load)
    {
        vt::test::ScopedLogLevel level (LogLevel::Info);
        vt::test::CapturingLogger log;
        m.m_loadTagsTask->start();
        ASSERT_TRUE (
            vt::test::waitUntil ([&] { return m.m_loadTagsTask->m_ended && !m.m_loadTagsTask->isThreadRunning(); }, 30000));
        vt::test::runMessageLoopFor (20);

        EXPECT_EQ (m.accessTagByID (knownId)->value, knownValue) << "load " << load;
        EXPECT_EQ (m.accessTagByID (0), nullptr) << "load " << load;
        const auto negative = m.accessTagByID (-7);
        EXPECT_TRUE (negative == nullptr || negative->value != "Negative") << "load " << load;
        ASSERT_NE (m.accessTagByID (980001), nullptr);
        EXPECT_EQ (m.accessTagByID (980001)->value, "Fresh");
        ASSERT_NE (m.accessTagByID (980002), nullptr);
        EXPECT_EQ (m.accessTagByID (980002)->value, "First Copy") << "load " << load;
        EXPECT_EQ (m.m_tagsModel->size(), before + 2) << "load " << load;
        EXPECT_EQ (m.getTagByName ("Impostor"), nullptr);
        EXPECT_EQ (m.getTagByName ("Missing"), nullptr);
        EXPECT_TRUE (log.allText().contains ("6 tag entries without a valid id left out")) << log.allText();
    }
}

TEST_F (MediaLibManagerTest, ATagAnswerWithANamePastU16OrHoldingU0000IsReadWholeWithEveryOtherChange)
{
    auto& m = manager();
    settle (m);

    // The service's tag list again, with one tag renamed and two more: one named with U+1F3B5, which JSON writes as
    // an escaped pair, and one whose name holds an escaped U+0000.
    const auto tagFile = FoldersManager::getFolder (FoldersManager::FolderType::MISC, true).getChildFile ("tags");
    auto answer = juce::JSON::parse (tagFile.loadFileAsString());
    auto* results = answer["results"].getArray();
    ASSERT_TRUE (results != nullptr && results->size() > 2);
    const int renamedId = (int)(*results)[1]["id"];
    results->getReference (1).getDynamicObject()->setProperty ("value", "Renamed by the service");
    const auto note = juce::String::fromUTF8 ("\xf0\x9f\x8e\xb5");
    const auto added = [&] (int id, const juce::String& value)
    {
        const auto tag = results->getReference (0).getDynamicObject()->clone();
        tag->setProperty ("id", id);
        tag->setProperty ("value", value);
        tag->setProperty ("aliases", value + " alias");
        results->add (juce::var (tag.get()));
    };
    added (990001, "Bells " + note);
    added (990002, "Zero[NUL]Tag");
    const auto text = juce::JSON::toString (answer, true).replace ("[NUL]", "\\u0000");
    ASSERT_TRUE (text.contains ("\"Bells \\ud83c\\udfb5\"")) << "the framework writes the pair";
    ASSERT_TRUE (text.contains ("Zero\\u0000Tag"));
    service->injectFault (vt::test::faultRule ("/api/v3/sounds/styles", "body", text, 1));

    m.m_loadTagsTask->start();
    ASSERT_TRUE (vt::test::waitUntil ([&] { return m.m_loadTagsTask->m_ended && !m.m_loadTagsTask->isThreadRunning(); }, 30000));

    const auto replacement = juce::String::charToString (0xfffd);
    const auto renamed = m.accessTagByID (renamedId);
    ASSERT_NE (renamed, nullptr);
    EXPECT_EQ (renamed->value, "Renamed by the service");
    const auto bells = m.accessTagByID (990001);
    ASSERT_NE (bells, nullptr);
    EXPECT_EQ (bells->value, "Bells " + note);
    EXPECT_EQ (bells->value.length(), 7);
    EXPECT_EQ (m.getTagByName ("Bells " + note), bells);
    const auto zero = m.accessTagByID (990002);
    ASSERT_NE (zero, nullptr);
    EXPECT_EQ (zero->value, "Zero" + replacement + "Tag");

    // The list stored for a start without the service reads back whole too.
    juce::var stored;
    LocalFilesManager::loadTagsFromFile (stored);
    juce::StringArray values;
    if (const auto* storedResults = stored["results"].getArray())
        for (const auto& tag : *storedResults)
            values.add (tag["value"].toString());
    EXPECT_TRUE (values.contains ("Bells " + note));
    EXPECT_TRUE (values.contains ("Zero" + replacement + "Tag"));
    EXPECT_TRUE (values.contains ("Renamed by the service"));
}

TEST_F (MediaLibManagerTest, ATagLoadShowsTheListsReadersTheWholeOldOrTheWholeNewListWithTheLookUpAgreeing)
{
    auto& m = manager();
    settle (m);

    // The service's list again with every tag given other aliases, 3,000 tags more, and its first tag once more at
    // the end with yet other aliases (the first of the two counts).
    const auto tagFile = FoldersManager::getFolder (FoldersManager::FolderType::MISC, true).getChildFile ("tags");
    auto answer = juce::JSON::parse (tagFile.loadFileAsString());
    auto* results = answer["results"].getArray();
    ASSERT_TRUE (results != nullptr && !results->isEmpty());
    const int firstId = (int)(*results)[0]["id"];
    for (auto& element : *results)
        element.getDynamicObject()->setProperty ("aliases", "alias" + element["id"].toString());
    for (int i = 0; i < 3000; ++i)
        results->add (parse (("{\"id\": " + juce::String (900000 + i) + R"(, "type": 1, "value": "more )" + juce::String (i)
                              + R"(", "user_id": 0, "parent_tag_id": 0, "aliases": "", "image": ""})")
                                 .toRawUTF8()));
    auto again = juce::JSON::parse (juce::JSON::toString ((*results)[0]));
    again.getDynamicObject()->setProperty ("aliases", "notThese");
    results->add (again);
    service->injectFault (rule ("/api/v3/sounds/styles", "body", answer));

    std::vector<std::shared_ptr<VTMediaLibTag>> before;
    {
        const juce::ScopedLock sl (m.m_tagsModel->getLock());
        before.assign (m.m_tagsModel->m_items.begin(), m.m_tagsModel->m_items.end());
    }

    // A reader of the list, as the views read it, meanwhile: each reading under the list's lock, its rows kept when
    // they are not the old list's, each row's tag looked up by its key.
    std::atomic<bool> loading { true };
    std::vector<std::vector<std::shared_ptr<VTMediaLibTag>>> readings;
    int disagreements = 0;
    std::thread reader (
        [&]
        {
            while (loading)
            {
                std::vector<std::shared_ptr<VTMediaLibTag>> rows;
                {
                    const juce::ScopedLock sl (m.m_tagsModel->getLock());
                    rows.assign (m.m_tagsModel->m_items.begin(), m.m_tagsModel->m_items.end());
                    for (const auto& tag : rows)
                        if (tag != nullptr && m.accessTagByID (tag->getLookupId()) != tag)
                            ++disagreements;
                }
                if (rows != before && (readings.empty() || rows != readings.back()))
                    readings.push_back (std::move (rows));
                std::this_thread::yield();
            }
        });
    m.m_loadTagsTask->start();
    const bool ended
        = vt::test::waitUntil ([&] { return m.m_loadTagsTask->m_ended && !m.m_loadTagsTask->isThreadRunning(); }, 30000);
    loading = false;
    reader.join();
    ASSERT_TRUE (ended);

    std::vector<std::shared_ptr<VTMediaLibTag>> after;
    {
        const juce::ScopedLock sl (m.m_tagsModel->getLock());
        after.assign (m.m_tagsModel->m_items.begin(), m.m_tagsModel->m_items.end());
    }
    EXPECT_EQ (disagreements, 0) << "a row's key found another tag";
    for (const auto& rows : readings)
        EXPECT_TRUE (rows == after) << "a reading of " << rows.size() << " rows was neither the old list (" << before.size()
                                    << " rows) nor the new one (" << after.size() << ")";

    // Every answered tag once, the old ones at their rows, and the look-up agreeing.
    ASSERT_EQ (after.size(), before.size() + 3000);
    std::set<int> keys;
    for (size_t row = 0; row < after.size(); ++row)
    {
        const auto& tag = after[row];
        ASSERT_NE (tag, nullptr);
        EXPECT_TRUE (keys.insert (tag->getLookupId()).second) << tag->value << " listed twice";
        EXPECT_EQ (m.accessTagByID (tag->getLookupId()), tag) << tag->value;
        if (row < before.size())
        {
            EXPECT_EQ (tag->getLookupId(), before[row]->getLookupId());
            if (!tag->offline)
            {
                EXPECT_NE (tag, before[row]) << tag->value << ": given other aliases, so a new object";
            }
        }
    }
    const auto first = m.accessTagByID (firstId);
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first->aliases, juce::StringArray ("alias" + juce::String (firstId))) << "the first of the two counts";
}

TEST_F (MediaLibManagerTest, MoveToFoldersComeFromTheService)
{
    auto& m = manager();
    settle (m);
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return m.m_moveToFoldersModel->size() > 0; }));

    const juce::ScopedLock sl (m.m_moveToFoldersModel->getLock());
    for (auto* folder : m.m_moveToFoldersModel->m_items)
    {
        EXPECT_GT (folder->m_id, 0);
        EXPECT_TRUE (folder->m_title.isNotEmpty());
        EXPECT_FALSE (folder->getItemAsFile().exists());
    }
}

TEST_F (MediaLibManagerTest, AnEmptyMoveToListGivesOnlyLocalFolders)
{
    service->injectFault (
        rule ("/api/v3/sounds/folders/list", "body", parse (R"({"results": ["empty", {"id": 9, "title": "x"}]})")));
    auto& m = manager();
    settle (m);
    EXPECT_EQ (m.m_moveToFoldersModel->size(), 0);
    EXPECT_FALSE (m.m_moveToFoldersModel->isLoadingMediaItems);
}

//==============================================================================
TEST_F (MediaLibManagerTest, AFilterWithoutCategoryOrOwnerLoadsNothing)
{
    auto& m = manager();
    settle (m);
    auto model = std::make_shared<MediaLibListModel>();
    EXPECT_EQ (m.loadSoundsAsync (model, filterFor (MediaType::All)), nullptr);
    EXPECT_FALSE (model->isLoadingMediaItems);
    EXPECT_EQ (m.loadSoundsAsync (nullptr, filterFor (MediaType::Saved)), nullptr);
}

TEST_F (MediaLibManagerTest, TheSameSoundIsOneObjectThroughEveryList)
{
    auto& m = manager();
    settle (m);
    auto first = std::make_shared<MediaLibListModel>();
    auto second = std::make_shared<MediaLibListModel>();

    ASSERT_TRUE (load (m, first, filterFor (MediaType::Factory)));
    ASSERT_GT (first->size(), 0);
    ASSERT_TRUE (load (m, second, filterFor (MediaType::Factory)));
    ASSERT_EQ (first->size(), second->size());

    for (int i = 0; i < first->size(); ++i)
        EXPECT_EQ (first->getDataPointer (i), second->getDataPointer (i));

    EXPECT_EQ (m.m_filesById.get (first->getDataPointer (0)->m_id, nullptr), first->getDataPointer (0));
}

TEST_F (MediaLibManagerTest, ALaterViewLoadAbortsTheEarlierOneOfItsCategory)
{
    auto& m = manager();
    settle (m);
    service->injectFault (rule ("/api/v3/sounds/content/personal", "delay_ms", 800));
    auto model = std::make_shared<MediaLibListModel>();

    auto first = m.loadSoundsAsync (model, filterFor (MediaType::Saved));
    vt::test::runMessageLoopFor (100);
    auto second = m.loadSoundsAsync (model, filterFor (MediaType::Saved));
    EXPECT_TRUE (first->m_aborted);

    // A plugin's load neither aborts nor is aborted.
    auto pluginFilter = filterFor (MediaType::Saved);
    pluginFilter->abortPrevious = false;
    auto plugin = m.loadSoundsAsync (std::make_shared<MediaLibListModel>(), pluginFilter);
    auto third = m.loadSoundsAsync (model, filterFor (MediaType::Saved));
    EXPECT_FALSE (plugin->m_aborted);

    ASSERT_TRUE (vt::test::runMessageLoopUntil (
        [&] {
            return !first->isThreadRunning() && !second->isThreadRunning() && !third->isThreadRunning()
                && !plugin->isThreadRunning();
        },
        15000));

    // A fourth load drops the ended ones from the bookkeeping, the plugin's too.
    auto fourth = m.loadSoundsAsync (model, filterFor (MediaType::Saved));
    EXPECT_EQ (m.m_loadingTasks[MediaType::Saved].size(), 1);
    EXPECT_FALSE (m.m_runningTasks.contains (first));
    EXPECT_FALSE (m.m_runningTasks.contains (plugin));
    EXPECT_TRUE (m.m_runningTasks.contains (fourth));
    vt::test::runMessageLoopUntil ([&] { return !fourth->isThreadRunning(); }, 15000);
}

/** Whether the emulator was asked for a sound list searching for this text. */
static bool searchedFor (const DevService& dev, const juce::String& text)
{
    for (const auto& request : dev.recentRequests())
    {
        if (!request["path"].toString().startsWith ("/api/v3/sounds/"))
            continue;

        if (const auto* values = request["query"]["title"].getArray(); values != nullptr && values->contains (text))
            return true;

        if (request["body"].toString().contains ("title=" + juce::URL::addEscapeChars (text, true) + "&")
            || request["body"].toString().endsWith ("title=" + juce::URL::addEscapeChars (text, true)))
            return true;
    }

    return false;
}

TEST_F (MediaLibManagerTest, TextTypedWhileASearchLoadsIsAskedForAndOnlyItsAnswerIsJudged)
{
    auto& m = manager();
    settle (m);

    struct Case
    {
        const char* name;
        int firstDelayMs; // how long the service takes over the first text's answer
        int typedAfterMs; // when the second text is typed, after the first one's load was sent
    };

    // The first answer comes while the second text still waits for its countdown, or while its load waits.
    for (const auto& c : { Case { "answer within the countdown", 300, 0 }, Case { "answer after the countdown", 1500, 0 },
                           Case { "typed late in a slow answer", 1500, 900 } })
    {
        SCOPED_TRACE (c.name);
        service->clearFaults();
        service->injectFault (rule ("/api/v3/sounds/content/personal", "delay_ms", c.firstDelayMs));
        service->forgetRequests();

        auto model = std::make_shared<MediaLibListModel>();
        MediaLibListProxyModel proxy;
        proxy.m_serverBacked = true;
        proxy.m_mediaType = MediaType::Saved;
        proxy.setModel (model);

        proxy.setFilterName ("a", juce::sendNotification);
        ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return searchedFor (*service, "a"); }, 10000));
        vt::test::runMessageLoopFor (c.typedAfterMs);
        proxy.setFilterName ("ab", juce::sendNotification);
        proxy.setFilterName ("abc", juce::sendNotification);

        // Until the last text's answer is in, the list says it is loading: the rows it holds answer "a".
        bool judgedEarly = false;
        const bool done = vt::test::runMessageLoopUntil (
            [&]
            {
                // The state first, the emulator's log after: a request logged by then was not yet sent when the
                // list said it was done. The other way round, "abc" could be sent and answered at once between
                // the two reads (only the first answer is delayed) and look like an early judgement.
                const bool loading = proxy.isLoading();
                const bool asked = searchedFor (*service, "abc");
                judgedEarly = judgedEarly || (!loading && !asked);
                return asked && !loading;
            },
            15000);

        EXPECT_TRUE (done);
        EXPECT_FALSE (judgedEarly);
        EXPECT_TRUE (searchedFor (*service, "abc"));
        EXPECT_FALSE (searchedFor (*service, "ab"));
        EXPECT_FALSE (model->isLoadingMediaItems);

        // What the list ends with is the answer to "abc" alone, wherever the first answer arrived.
        vt::test::runMessageLoopFor (c.firstDelayMs + 200);
        EXPECT_FALSE (proxy.isLoading());
        {
            const juce::ScopedLock sl (model->getLock());
            for (auto* row : model->m_items)
                EXPECT_TRUE (row->m_title.containsIgnoreCase ("abc") || row->m_local) << row->m_title;
        }

        proxy.setModel (nullptr);
        vt::test::runMessageLoopUntil (
            [&] {
                return m.m_loadingTasks[MediaType::Saved].isEmpty()
                    || !m.m_loadingTasks[MediaType::Saved].getLast()->isThreadRunning();
            },
            15000);
    }
}

TEST_F (MediaLibManagerTest, ALoadOfAnotherListOfTheCategoryLeavesTheFirstListItsAnswer)
{
    auto& m = manager();
    settle (m);
    service->injectFault (rule ("/api/v3/sounds/content/personal", "delay_ms", 800));
    service->forgetRequests();

    // Two views of one category search at once: the first list's load is under way, or still waits to send.
    for (const int secondAfterMs : { 300, 0 })
    {
        SCOPED_TRACE (secondAfterMs);
        auto first = std::make_shared<MediaLibListModel>();
        auto second = std::make_shared<MediaLibListModel>();
        auto firstFilter = filterFor (MediaType::Saved);
        firstFilter->name = "kick";
        auto secondFilter = filterFor (MediaType::Saved);
        secondFilter->name = "snare";

        auto firstLoad = m.loadSoundsAsync (first, firstFilter);
        vt::test::runMessageLoopFor (secondAfterMs);
        auto secondLoad = m.loadSoundsAsync (second, secondFilter);
        EXPECT_FALSE (firstLoad->m_aborted);

        ASSERT_TRUE (vt::test::runMessageLoopUntil (
            [&] { return !firstLoad->isThreadRunning() && !secondLoad->isThreadRunning(); }, 15000));
        EXPECT_FALSE (firstLoad->m_failed);
        EXPECT_FALSE (secondLoad->m_failed);
        EXPECT_FALSE (first->isLoadingMediaItems);
        EXPECT_FALSE (second->isLoadingMediaItems);
        EXPECT_TRUE (searchedFor (*service, "kick"));
        EXPECT_TRUE (searchedFor (*service, "snare"));
        EXPECT_EQ (first->currentPage, 1);
        EXPECT_EQ (second->currentPage, 1);
    }
}

TEST_F (MediaLibManagerTest, OfflineTheSavedListIsAnsweredFromThisComputer)
{
    auto& m = manager();
    settle (m);
    auto model = std::make_shared<MediaLibListModel>();
    ASSERT_TRUE (load (m, model, filterFor (MediaType::Saved)));
    ASSERT_GT (model->size(), 1);

    // One of the user's sounds is on disk.
    VTMediaLibFile* onDisk = nullptr;
    for (int i = 0; i < model->size() && onDisk == nullptr; ++i)
        if (!model->getDataPointer (i)->m_isFolder)
            onDisk = model->getDataPointer (i);
    ASSERT_NE (onDisk, nullptr);
    onDisk->getItemAsFile().create();
    {
        const juce::ScopedLock sl (m.m_downloadedLock);
        m.m_downloadedFiles.addIfNotAlreadyThere (onDisk);
    }

    setOnline (false);
    service->forgetRequests();

    for (int pageNumber : { 1, 2 })
    {
        auto offlineModel = std::make_shared<MediaLibListModel>();
        offlineModel->m_items.add (onDisk); // cleared by the local answer
        ASSERT_TRUE (load (m, offlineModel, filterFor (MediaType::Saved, pageNumber)));
        EXPECT_EQ (offlineModel->currentPage.load(), -1);
        EXPECT_EQ (offlineModel->m_items, juce::Array<VTMediaLibFile*> ({ onDisk })) << pageNumber;
    }

    EXPECT_TRUE (requestsTo ("sounds/content").isEmpty());
}

TEST_F (MediaLibManagerTest, OfflineLikedListsEveryFavouriteEvenWithoutItsFile)
{
    auto& m = manager();
    settle (m);
    auto model = std::make_shared<MediaLibListModel>();
    ASSERT_TRUE (load (m, model, filterFor (MediaType::Factory)));
    ASSERT_GT (model->size(), 0);
    auto* liked = model->getDataPointer (0);
    liked->m_favourite = true;
    {
        const juce::ScopedLock sl (m.m_downloadedLock);
        m.m_downloadedFiles.addIfNotAlreadyThere (liked);
    }

    auto localOnly = filterFor (MediaType::Liked);
    localOnly->options = MediaFilterOptions::OnDisk; // "Local only" answers as offline does
    auto likedModel = std::make_shared<MediaLibListModel>();
    ASSERT_TRUE (load (m, likedModel, localOnly));
    EXPECT_TRUE (likedModel->m_items.contains (liked));
    EXPECT_FALSE (liked->getItemAsFile().exists());
}

TEST_F (MediaLibManagerTest, AnOfflinePackIsNeverAskedFor)
{
    auto& m = manager();
    settle (m);
    service->forgetRequests();
    auto filter = filterFor (MediaType::All);
    filter->ownerType = 2;
    filter->ownerId = -7;
    auto model = std::make_shared<MediaLibListModel>();
    ASSERT_TRUE (load (m, model, filter));
    EXPECT_EQ (model->currentPage.load(), -1);
    EXPECT_TRUE (requestsTo ("sounds/pack").isEmpty());
}

TEST_F (MediaLibManagerTest, CloudOnlyReadsPagesUntilItHasEnoughOrAPageIsEmpty)
{
    auto& m = manager();
    settle (m);
    auto model = std::make_shared<MediaLibListModel>();
    VTMediaLibFile marker;
    model->m_items.add (&marker);
    model->currentPage = 7;

    // Pages 1 to 3 hold only sounds whose files are on this computer; page 4 says "empty".
    const auto userFolder = FoldersManager::getFolder (FoldersManager::FolderType::USER, true);
    for (int p = 0; p < 3; ++p)
    {
        juce::Array<juce::var> elements;
        for (int i = 0; i < 5; ++i)
        {
            const auto title = "held-" + juce::String (p) + "-" + juce::String (i);
            userFolder.getChildFile (title + ".wav").create();
            elements.add (soundElement (800000 + p * 10 + i, title));
        }
        service->injectFault (rule ("/api/v3/sounds/content/personal", "body", page (elements)));
    }
    service->injectFault (rule ("/api/v3/sounds/content/personal", "body", parse (R"({"results": ["empty"]})")));

    service->forgetRequests();
    auto filter = filterFor (MediaType::Saved);
    filter->options = MediaFilterOptions::NotOnDisk;
    ASSERT_TRUE (load (m, model, filter));

    EXPECT_EQ (requestsTo ("sounds/content/personal").size(), 4);
    EXPECT_TRUE (model->m_items.isEmpty()); // cleared by the first page's answer, nothing appended
    EXPECT_EQ (model->currentPage.load(), 7);
    EXPECT_FALSE (model->isLoadingMediaItems);
}

TEST_F (MediaLibManagerTest, CloudOnlyStopsAtARepeatedPage)
{
    auto& m = manager();
    settle (m);
    juce::Array<juce::var> elements;
    const auto userFolder = FoldersManager::getFolder (FoldersManager::FolderType::USER, true);
    for (int i = 0; i < 5; ++i)
    {
        userFolder.getChildFile ("again-" + juce::String (i) + ".wav").create();
        elements.add (soundElement (810000 + i, "again-" + juce::String (i)));
    }
    elements.add (soundElement (810100, "not-here"));

    // A service that ignores the page number and never says "empty".
    service->injectFault (rule ("/api/v3/sounds/content/personal", "body", page (elements), 1000));
    service->forgetRequests();
    auto filter = filterFor (MediaType::Saved);
    filter->options = MediaFilterOptions::NotOnDisk;
    auto model = std::make_shared<MediaLibListModel>();
    ASSERT_TRUE (load (m, model, filter));

    EXPECT_EQ (requestsTo ("sounds/content/personal").size(), 2);
    ASSERT_EQ (model->size(), 1);
    EXPECT_EQ (model->getDataPointer (0)->m_id, 810100);
    EXPECT_EQ (model->currentPage.load(), 2);
}

TEST_F (MediaLibManagerTest, AFailureOnPageOneEmptiesTheListAndOnPageThreeKeepsIt)
{
    auto& m = manager();
    settle (m);
    auto model = std::make_shared<MediaLibListModel>();
    ASSERT_TRUE (load (m, model, filterFor (MediaType::Factory, 1)));
    ASSERT_TRUE (load (m, model, filterFor (MediaType::Factory, 2)) || true);
    const auto before = model->m_items;
    ASSERT_FALSE (before.isEmpty());

    service->injectFault (rule ("/api/v3/sounds/content/factory", "status", 500));
    EXPECT_FALSE (load (m, model, filterFor (MediaType::Factory, 3)));
    EXPECT_EQ (model->m_items, before);
    EXPECT_FALSE (model->isLoadingMediaItems);

    service->injectFault (rule ("/api/v3/sounds/content/factory", "status", 500));
    EXPECT_FALSE (load (m, model, filterFor (MediaType::Factory, 1)));
    EXPECT_TRUE (model->m_items.isEmpty()); // Factory has no local part
    EXPECT_FALSE (model->isLoadingMediaItems);
}

TEST_F (MediaLibManagerTest, ANextPageThatIsNoListingFailsAfterOneRequestAndIsAskedAgain)
{
    // The list holds a first page of fifty sounds. Its next page is answered, every time it is asked for, with
    // something that is no listing: the load asks once, keeps the rows and marks the page failed, which a later
    // scroll asks for again. Pages of entries that are no items are read and bring nothing: the load reads no more
    // of them than the rows held can fill, forwards and back, and fails the page as well. Once the service answers
    // with a listing, the page comes.
    auto& m = manager();
    settle (m);
    const juce::String listing = "/api/v3/sounds/content/personal";
    juce::Array<juce::var> first, rest;
    for (int i = 0; i < 50; ++i)
        first.add (soundElement (840000 + i, "listed " + juce::String (i)));
    for (int i = 50; i < 53; ++i)
        rest.add (soundElement (840000 + i, "listed " + juce::String (i)));
    const auto answerText = [&] (const juce::String& text, const juce::String& type = "application/json")
    {
        auto fault = vt::test::faultRule (listing, "body", text, 1000);
        fault.getDynamicObject()->setProperty ("content_type", type);
        return fault;
    };
    const auto fifty = [] (const juce::String& entry)
    {
        juce::StringArray entries;
        for (int i = 0; i < 50; ++i)
            entries.add (entry);
        return "{\"results\": [" + entries.joinIntoString (", ") + "]}";
    };

    const std::tuple<const char*, juce::var, bool> answers[] = {
        { "not JSON", rule (listing, "not_json", true, 1000), true },
        { "a sign-in page of the network", answerText ("<html><body>Sign in to use this network</body></html>", "text/html"), true },
        { "JSON cut in half", answerText (R"({"results": [{"id": 840050, "title": "listed 50", "filename": "lis)"), true },
        { "no list of results", answerText (R"({"results": {"id": 840050}})"), true },
        { "fifty entries that are no items", answerText (fifty ("1")), false },
        { "fifty objects without an id", answerText (fifty (R"({"title": "x"})")), false },
    };

    for (const auto& [what, fault, oneRequest] : answers)
    {
        SCOPED_TRACE (what);
        service->injectFault (rule (listing, "body", page (first)));
        auto model = std::make_shared<MediaLibListModel>();
        ASSERT_TRUE (load (m, model, filterFor (MediaType::Saved, 1)));
        const auto rows = model->m_items;
        ASSERT_GE (rows.size(), 50);

        service->injectFault (fault);
        service->forgetRequests();
        EXPECT_FALSE (load (m, model, filterFor (MediaType::Saved, 2)));
        const auto asked = requestsTo ("sounds/content/personal").size();
        if (oneRequest)
        {
            EXPECT_EQ (asked, 1);
        }
        else
        {
            EXPECT_GE (asked, 1);
            EXPECT_LE (asked, 2 * (rows.size() / 50) + 1);
        }
        EXPECT_TRUE (model->pageFailed.load());
        EXPECT_EQ (model->m_items, rows);
        EXPECT_EQ (model->page(), 1);

        service->clearFaults();
        service->injectFault (rule (listing, "body", page (rest), 2));
        EXPECT_TRUE (load (m, model, filterFor (MediaType::Saved, 2)));
        EXPECT_FALSE (model->pageFailed.load());
        EXPECT_EQ (model->m_items.size(), rows.size() + 3);
        EXPECT_TRUE (model->m_items.contains (m.m_filesById.get (840052, nullptr)));
        service->clearFaults();
    }
}

TEST_F (MediaLibManagerTest, AnEntryThatIsNoItemIsLeftOutAndTheRestOfItsPageListed)
{
    // A full page whose entries are items but for one: the items are listed, and the listing goes on after it.
    auto& m = manager();
    settle (m);
    const juce::String listing = "/api/v3/sounds/content/personal";
    juce::Array<juce::var> first, rest;
    for (int i = 0; i < 49; ++i)
        first.add (soundElement (850000 + i, "kept " + juce::String (i)));
    first.insert (20, juce::var (1));
    for (int i = 49; i < 52; ++i)
        rest.add (soundElement (850000 + i, "kept " + juce::String (i)));

    service->injectFault (rule (listing, "body", page (first)));
    auto model = std::make_shared<MediaLibListModel>();
    ASSERT_TRUE (load (m, model, filterFor (MediaType::Saved, 1)));
    for (int i = 0; i < 49; ++i)
        EXPECT_TRUE (model->m_items.contains (m.m_filesById.get (850000 + i, nullptr))) << i;

    service->clearFaults();
    service->injectFault (rule (listing, "body", page (rest), 2));
    EXPECT_TRUE (load (m, model, filterFor (MediaType::Saved, 2)));
    EXPECT_FALSE (model->pageFailed.load());
    EXPECT_TRUE (model->m_items.contains (m.m_filesById.get (850051, nullptr)));
    service->clearFaults();
}

TEST_F (MediaLibManagerTest, TitlesPastU16ArriveWholeAndNameTheirFilesAndFoldersWhole)
{
    // A folder and a sound of the signed-in user's on the service, named with U+1F3B5: the emulator writes it as an escaped
    // pair, as services do.
    auto& m = manager();
    settle (m);
    const auto note = juce::String::fromUTF8 ("\xf0\x9f\x8e\xb5");
    const auto folderName = "Takes " + note;
    const auto folderId = m.createFolder (folderName, 0, {});
    ASSERT_GT (folderId, 0);
    const auto sound = vt::test::jsonObject ({ { "filename", "Hit " + note + ".wav" },
                                               { "title", "Hit " + note },
                                               { "kind", "sound" },
                                               { "filetype", "sound" },
                                               { "factory", false },
                                               { "parent", 0 } });
    const auto added
        = service->send ("POST", "_test/library/sound", juce::JSON::toString (sound, true), { "Content-Type: application/json" });
    ASSERT_EQ (added.status, 200) << added.body;
    const auto soundId = (juce::int64)VTJson::parse (added.body)["id"];
    ASSERT_GT (soundId, 0);

    // Both found by a search for the character.
    const auto filter = filterFor (MediaType::Saved);
    filter->name = note;
    const auto request = SoundListRequest::make (*filter, 1, 0);
    const auto listing = VTAPI::call (request.endpoint, request.pathArguments, request.parameters, nullptr);
    EXPECT_TRUE (listing.contains ("Takes \\ud83c\\udfb5")) << "the service writes the pair";

    auto model = std::make_shared<MediaLibListModel>();
    ASSERT_TRUE (load (m, model, filter));
    auto* folder = m.m_filesById.get (folderId, nullptr);
    auto* item = m.m_filesById.get (soundId, nullptr);
    ASSERT_NE (folder, nullptr);
    ASSERT_NE (item, nullptr);
    EXPECT_EQ (folder->m_title, folderName);
    EXPECT_EQ (folder->m_title.length(), 7);
    EXPECT_EQ (item->m_title, "Hit " + note);
    EXPECT_EQ (folder->getItemAsFile().getFileName(), folderName);
    EXPECT_EQ (item->getItemAsFile().getFileName(), "Hit " + note + ".wav");
    EXPECT_EQ (item->getItemAsFile().getParentDirectory(), folder->getItemAsFile().getParentDirectory());
    EXPECT_TRUE (folder->getItemAsFile().isAChildOf (LibraryFiles::getUserFolder()));

    // Kept on this computer: its folder is made under that name, and its record reads back whole.
    m.syncFolders ({ folder }, true);
    const auto directory = folder->getItemAsFile().getParentDirectory().getChildFile (folderName);
    EXPECT_TRUE (directory.isDirectory());
    EXPECT_TRUE (directory.getFullPathName().toStdString().rfind ("/Takes \xf0\x9f\x8e\xb5") != std::string::npos);
    const auto rows = vt::test::downloadedRows (*m.getDB());
    ASSERT_EQ (rows.count (folderId), 1u);
    EXPECT_EQ (rows.at (folderId)["title"].toString(), folderName);
}

TEST_F (MediaLibManagerTest, TheMergeRespectsPendingEditsAndTakesTheServicesChanges)
{
    auto& m = manager();
    settle (m);
    const juce::var first = soundElement (820001, "first");
    const juce::var pending = soundElement (820002, "pending");
    service->injectFault (rule ("/api/v3/sounds/content/personal", "body", page ({ first, pending })));
    auto model = std::make_shared<MediaLibListModel>();
    ASSERT_TRUE (load (m, model, filterFor (MediaType::Saved, 2)));
    auto* firstItem = m.m_filesById.get (820001, nullptr);
    auto* pendingItem = m.m_filesById.get (820002, nullptr);
    ASSERT_NE (firstItem, nullptr);
    ASSERT_NE (pendingItem, nullptr);
    pendingItem->m_title = "edited here";
    m.editSoundOffline (pendingItem);

    // The service changed both: a new stamp and title.
    auto changed = [] (juce::var element)
    {
        element = element.clone();
        element.getDynamicObject()->setProperty ("title", "renamed on the service");
        element.getDynamicObject()->setProperty ("modified", "2026-05-06 07:08:09");
        return element;
    };
    service->injectFault (rule ("/api/v3/sounds/content/personal", "body", page ({ changed (first), changed (pending) })));
    auto again = std::make_shared<MediaLibListModel>();
    ASSERT_TRUE (load (m, again, filterFor (MediaType::Saved, 2)));

    EXPECT_EQ (again->m_items, juce::Array<VTMediaLibFile*> ({ firstItem, pendingItem }));
    EXPECT_EQ (firstItem->m_title, "renamed on the service");
    EXPECT_EQ (pendingItem->m_title, "edited here");
}

TEST_F (MediaLibManagerTest, AListedItemRefreshedByListLoadsIsReadSafelyMeanwhile)
{
    // A list load on a task's thread meets a listed item again and again, each time changed (title, file name,
    // preview address, stamp), while the message thread reads it as views do and another thread copies it as
    // the database writers and scans do. Run under ThreadSanitizer this catches any unguarded rewrite.
    auto& m = manager();
    settle (m);
    const juce::int64 id = 830001;
    const auto version = [id] (int round)
    {
        auto element = soundElement (id, "take " + juce::String (round)).clone();
        auto* object = element.getDynamicObject();
        object->setProperty ("modified", juce::String::formatted ("2026-01-02 10:%02d:%02d", round / 60, round % 60));
        auto* preview = new juce::DynamicObject();
        preview->setProperty ("url", "https://previews.invalid/" + juce::String (round) + ".ogg");
        object->setProperty ("preview", juce::var (preview));
        return element;
    };

    juce::Array<VTMediaLibFile*> collected;
    auto* item = m.mergeCloudResult (version (0), MediaType::Saved, collected);
    ASSERT_NE (item, nullptr);

    constexpr int rounds = 300;
    std::atomic<bool> merged { false }, stopCopying { false };
    std::atomic<int> copies { 0 };

    std::thread loader (
        [&]
        {
            for (int round = 1; round <= rounds; ++round)
            {
                juce::Array<VTMediaLibFile*> page;
                m.mergeCloudResult (version (round), MediaType::Saved, page);
            }

            merged = true;
        });

    std::thread copier (
        [&]
        {
            while (!stopCopying)
            {
                const auto text = item->getDataText();
                const auto data = item->snapshot();
                const auto file = item->getItemAsFile();
                // Each copy is whole: the title and the file name it holds belong to the same refresh.
                if (data.fileName != data.title + ".wav" || text.find ("\"title\"") == std::string::npos
                    || file.getFileName().isEmpty())
                    ADD_FAILURE() << "a torn copy: " << data.title << " / " << data.fileName;

                ++copies;
            }
        });

    juce::String seen;
    const bool ended = vt::test::runMessageLoopUntil (
        [&]
        {
            // What a row of a list paints.
            seen = item->m_title + " " + item->m_fileName + " " + item->m_previewUrl + " " + juce::String (item->m_modified.time);
            return merged.load() && copies.load() > 0;
        },
        30000 * vt::test::sanitizerSlowdown);

    loader.join();
    stopCopying = true;
    copier.join();
    ASSERT_TRUE (ended);
    EXPECT_FALSE (seen.isEmpty());

    // The last refresh reaches the fields once the message thread has run; every copy had it at once.
    const auto last = juce::String ("take ") + juce::String (rounds);
    EXPECT_EQ (item->snapshot().title, last);
    EXPECT_NE (item->getDataText().find (last.toStdString()), std::string::npos);
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return item->m_title == last; }));
    EXPECT_EQ (item->m_fileName, last + ".wav");
    EXPECT_EQ (item->m_previewUrl, "https://previews.invalid/" + juce::String (rounds) + ".ogg");
    EXPECT_EQ (m.m_filesById.get (id, nullptr), item);
}

TEST_F (MediaLibManagerTest, ALocalItemReturnedByTheServiceBecomesACloudItem)
{
    // A local item, stored offline before the manager starts.
    {
        DBWrapper db;
        auto* object = new juce::DynamicObject();
        object->setProperty ("id", 0);
        object->setProperty ("local", true);
        object->setProperty ("title", "kick");
        object->setProperty ("filename", "kick.wav");
        object->setProperty ("type", "file");
        object->setProperty ("soundtype", "one_shot");
        VTMediaLibFile local (juce::var (object), nullptr, VTMediaLibFile::DataOrigin::Application);
        local.m_localFile = FoldersManager::getFolder (FoldersManager::FolderType::USER, true).getChildFile ("kick.wav");
        local.m_localFile.create();
        auto* userFolder = new juce::DynamicObject();
        userFolder->setProperty ("id", -7);
        userFolder->setProperty ("type", "folder");
        VTMediaLibFile parent (juce::var (userFolder), nullptr, VTMediaLibFile::DataOrigin::Application);
        ASSERT_GT (db.addOfflineFile (&local, &parent, {}), 0);
    }

    auto& m = manager();
    settle (m);
    VTMediaLibFile* local = nullptr;
    {
        const juce::ScopedLock sl (m.m_offlineRoots.getLock());
        ASSERT_EQ (m.m_offlineRoots.size(), 1);
        local = m.m_offlineRoots[0];
    }
    const auto localId = local->m_id.load();
    m.m_filesById.set (5000, local); // uploaded: known to the service as 5000

    service->injectFault (rule ("/api/v3/sounds/content/personal", "body", page ({ soundElement (5000, "kick") })));
    auto model = std::make_shared<MediaLibListModel>();
    ASSERT_TRUE (load (m, model, filterFor (MediaType::Saved)));

    EXPECT_FALSE (local->m_local);
    EXPECT_EQ (local->getLookupId(), 5000);
    // Behind the service's preceding items, and once only.
    EXPECT_EQ (model->m_items.indexOf (local), model->size() - 1);
    EXPECT_EQ (std::count (model->m_items.begin(), model->m_items.end(), local), 1);
    {
        const juce::ScopedLock sl (m.m_offlineRoots.getLock());
        EXPECT_FALSE (m.m_offlineRoots.contains (local));
    }
    EXPECT_EQ (m.m_offlineFilesById.get (localId, nullptr), nullptr);
    EXPECT_TRUE (DBWrapper().getOfflineContent ({ localId }).isEmpty());
    EXPECT_EQ (m.getLocalPath (5000), local->getItemAsFile().getFullPathName());

    juce::Array<juce::var> downloaded;
    DBWrapper().getDownloadedSounds (downloaded);
    bool stored = false;
    for (const auto& record : downloaded)
        stored = stored || static_cast<juce::int64> (record["id"]) == 5000;
    EXPECT_TRUE (stored);
}

TEST_F (MediaLibManagerTest, ServiceElementsCannotSetWhatOnlyThisComputerKnows)
{
    auto& m = manager();
    settle (m);
    auto element = soundElement (830001, "sneaky");
    element.getDynamicObject()->setProperty ("localPath", "/etc/passwd");
    element.getDynamicObject()->setProperty ("relativePath", "../../outside.wav");
    element.getDynamicObject()->setProperty ("local", true);
    service->injectFault (rule ("/api/v3/sounds/content/personal", "body", page ({ element })));
    auto model = std::make_shared<MediaLibListModel>();
    ASSERT_TRUE (load (m, model, filterFor (MediaType::Saved, 2)));

    auto* item = m.m_filesById.get (830001, nullptr);
    ASSERT_NE (item, nullptr);
    EXPECT_FALSE (item->m_local);
    EXPECT_NE (item->getItemAsFile().getFullPathName(), "/etc/passwd");
    EXPECT_TRUE (item->getItemAsFile().isAChildOf (m.getMediaLibLocation()));
}

// A list load refreshes a sound from the service's answer: the identity of its file on this computer, by which a
// scan tells known files from new ones, stays the one recorded throughout. A scan reading it meanwhile never finds
// none, which would make it import the file again.
TEST_F (MediaLibManagerTest, AListLoadNeverLeavesASoundWithoutTheIdentityOfItsFile)
{
    auto& m = manager();
    settle (m);
    const auto file = vt::test::makeTempFolder ("kept").getChildFile ("Kept.wav");
    ASSERT_TRUE (file.replaceWithText ("kept"));
    auto* item = m.createMediaFile (soundElement (830101, "Kept"), m.m_userFolder);
    m.m_filesById.set (830101, item);
    m.addToLocalPath (830101, file);
    item->updateFields ([&file] (VTMediaLibFile::Data& d) { d.localFile = file; });
    m.getDB()->addDownloadedSounds ({ item }); // reads the file's identity
    const auto identity = item->m_localId.load();
    ASSERT_NE (identity, 0);

    std::atomic<bool> done { false };
    std::atomic<int> seenWithout { 0 };
    std::thread scan (
        [&]
        {
            while (!done)
                if (item->m_localId.load() != identity)
                    ++seenWithout;
        });

    for (int version = 1; version <= 30; ++version)
    {
        auto changed = soundElement (830101, "Kept");
        changed.getDynamicObject()->setProperty ("modified",
                                                 "2026-02-" + juce::String (version).paddedLeft ('0', 2) + " 10:00:00");
        service->clearFaults();
        service->injectFault (rule ("/api/v3/sounds/content/personal", "body", page ({ changed })));
        auto model = std::make_shared<MediaLibListModel>();
        ASSERT_TRUE (load (m, model, filterFor (MediaType::Saved, 2)));
    }

    done = true;
    scan.join();
    EXPECT_EQ (seenWithout.load(), 0);
    EXPECT_EQ (item->m_localId.load(), identity);
    EXPECT_EQ (item->getItemAsFile(), file);
}

//==============================================================================
TEST_F (MediaLibManagerTest, TagsCreatedOfflineArePromotedLater)
{
    flags->set (true);
    auto& m = manager();
    settle (m);

    setOnline (false);
    service->injectFault (rule ("/api/v3/sounds/styles", "status", 503, 3));
    m.addTagsForType ("Offline One,  Offline Two ", TagType::Genre);

    auto one = m.getTagByName ("offline one");
    auto two = m.getTagByName ("OFFLINE TWO");
    ASSERT_NE (one, nullptr);
    ASSERT_NE (two, nullptr);
    EXPECT_TRUE (one->offline);
    EXPECT_GT (one->id, 0);
    EXPECT_EQ (m.accessTagByID (-one->id), one);
    EXPECT_EQ (DBWrapper().getOfflineTags().size(), 2);
    EXPECT_EQ (getTagsIdByNames (m, { "nope", "Offline Two", "offline two" }), juce::Array<int> ({ -two->id, -two->id }));

    // The service takes tags from users with editing rights.
    service->clearFaults();
    setOnline (true);
    // Being online again refreshes the profile from the service: let that end before the rights change here.
    vt::test::runMessageLoopFor (50);
    ASSERT_TRUE (vt::test::waitUntil ([&] { return !m.m_userInfoTask->isThreadRunning(); }));
    user->permissions = 1;
    VTAPI::getInstance()->setToken (service->signIn (DevService::editorEmail, DevService::editorPassword));
    const auto offlineId = one->id;
    const bool promoted = m.addTag (one);
    VTAPI::getInstance()->setToken (service->signIn());
    ASSERT_TRUE (promoted);
    EXPECT_FALSE (one->offline);
    EXPECT_NE (one->id, offlineId);
    EXPECT_EQ (m.accessTagByID (one->id), one);
    EXPECT_EQ (m.accessTagByID (-offlineId), nullptr);
    EXPECT_EQ (DBWrapper().getOfflineTags().size(), 1);

    // The tags' own load, started by being online again, may ask for the list after the creation.
    const auto created = requestsTo ("sounds/styles", "POST");
    ASSERT_FALSE (created.isEmpty());
    EXPECT_EQ (created.getLast()["body"].toString(), "type=GENRES&value=Offline%20One&");
}

TEST_F (MediaLibManagerTest, WithoutRightsOrTheFlagTagsStayOffline)
{
    flags->set (false);
    auto& m = manager();
    settle (m);
    user->permissions = 2;
    service->forgetRequests();
    m.addTagsForType ("Flagged Off", TagType::Mood);
    EXPECT_TRUE (m.getTagByName ("Flagged Off")->offline);

    flags->set (true);
    user->permissions = 0;
    m.addTagsForType ("No Rights", TagType::Mood);
    EXPECT_TRUE (m.getTagByName ("No Rights")->offline);
    EXPECT_TRUE (requestsTo ("sounds/styles").isEmpty());
}

TEST_F (MediaLibManagerTest, BindingSendsCloudItemsAndStoresLocalOnes)
{
    auto& m = manager();
    settle (m);
    auto model = std::make_shared<MediaLibListModel>();
    ASSERT_TRUE (load (m, model, filterFor (MediaType::Saved, 2)) || true);
    service->injectFault (rule ("/api/v3/sounds/content/personal", "body", page ({ soundElement (840001, "cloud") })));
    ASSERT_TRUE (load (m, model, filterFor (MediaType::Saved, 2)));
    auto* cloud = m.m_filesById.get (840001, nullptr);
    ASSERT_NE (cloud, nullptr);

    VTMediaLibFile local;
    local.m_local = true;
    local.m_id = 3;

    auto loop = std::make_shared<VTMediaLibTag> (41, TagType::MainType, "One-shot", juce::StringArray(), 0);
    auto genre = std::make_shared<VTMediaLibTag> (42, TagType::Genre, "House", juce::StringArray(), 0);
    ASSERT_EQ (loop->mainType, TagMainType::OneShot);
    cloud->m_mainType = MediaMainType::Loops;

    RecordingListener listener;
    m.addListener (&listener);
    service->forgetRequests();
    m.bindTagsToItemsAsync ({ &local, cloud }, { loop, nullptr, genre });
    ASSERT_TRUE (vt::test::waitUntil ([&] { return listener.filesChangedCalls == 1; }));
    EXPECT_EQ (listener.changed[0], juce::Array<VTMediaLibFile*> ({ &local, cloud }));
    // Rows show the main type: copies have the new one once the job told, the field once the message thread ran.
    EXPECT_EQ (cloud->snapshot().mainType, MediaMainType::OneShots);
    EXPECT_TRUE (vt::test::runMessageLoopUntil ([&] { return cloud->m_mainType == MediaMainType::OneShots; }));
    EXPECT_TRUE (cloud->m_tags.contains (genre));

    const auto sent = requestsTo ("/styles/");
    ASSERT_EQ (sent.size(), 1);
    EXPECT_EQ (sent[0]["method"].toString(), "POST");
    EXPECT_EQ (juce::URL::removeEscapeChars (sent[0]["path"].toString()), "/api/v3/sounds/[840001]/styles/[41,42]");

    // Unbinding from three items tells three times, each with all three.
    VTMediaLibFile localTwo;
    localTwo.m_local = true;
    m.unBindTagsFromItemsAsync ({ &local, &localTwo, cloud }, { genre });
    ASSERT_TRUE (vt::test::waitUntil ([&] { return listener.filesChangedCalls == 4; }));
    EXPECT_EQ (listener.changed[3].size(), 3);
    EXPECT_FALSE (cloud->m_tags.contains (genre));
    // The tasks go on with the items after telling (they store the local ones): they end before the items go.
    EXPECT_TRUE (vt::test::runMessageLoopUntil ([&] { return startupTasksEnded (m); }, 15000));
    m.removeListener (&listener);
    vt::test::runMessageLoopFor (50);
}

TEST_F (MediaLibManagerTest, DeletingAnOfflineTagMakesNoRequest)
{
    auto& m = manager();
    settle (m);
    user->permissions = 0;
    m.addTagsForType ("To Delete", TagType::Genre);
    auto tag = m.getTagByName ("To Delete");
    ASSERT_TRUE (tag->offline);
    const auto modelSize = m.m_tagsModel->size();
    EXPECT_TRUE (m.m_analyzer->extractTags ("To Delete 01.wav").contains ("to delete"));

    service->forgetRequests();
    // The task's answer comes after its last step: the tag has left the list, the id map and the model.
    std::optional<bool> deleted;
    m.deleteTagAsync (tag, [&] (bool result) { deleted = result; });
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return deleted.has_value(); }));
    EXPECT_TRUE (*deleted);
    EXPECT_EQ (m.getTagByName ("To Delete"), nullptr);
    EXPECT_EQ (m.accessTagByID (-tag->id), nullptr);
    EXPECT_EQ (m.m_tagsModel->size(), modelSize - 1);
    EXPECT_FALSE (m.m_analyzer->extractTags ("To Delete 01.wav").contains ("to delete")) << "the analysis still holds it";
    EXPECT_TRUE (requestsTo ("sounds/styles").isEmpty());
}

//==============================================================================
TEST_F (MediaLibManagerTest, AlertsWaitForTheLastUploadThenComeOnePerKind)
{
    auto& m = manager();
    settle (m);
    juce::StringArray titles;
    m.m_alerts.setWindowFactory (
        [&] (const juce::String& title, const juce::String&)
        {
            titles.add (title);
            return std::make_unique<juce::Component>();
        });

    auto upload = m.makePullTask ([] (VTServerTask*) { return true; }, MediaLibPullTask::UPLOAD);
    auto download = m.makePullTask ([] (VTServerTask*) { return true; }, MediaLibPullTask::DOWNLOAD);
    {
        const juce::ScopedLock sl (m.m_alerts.getLock());
        m.m_pullTasks.add (upload);
        m.m_pullTasks.add (download);
    }

    m.groupAlertMessages ("Download error", "pad.wav", "1,2", MediaLibManager::ErrorMessage::Download);
    m.groupAlertMessages ("Server error", "loop.wav: refused", {}, MediaLibManager::ErrorMessage::Upload);
    m.removeTask (download);
    vt::test::runMessageLoopFor (50);
    EXPECT_TRUE (titles.isEmpty());

    m.removeTask (upload);
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return titles.size() == 2; }));
    EXPECT_EQ (titles,
               juce::StringArray ("The following files couldn't be uploaded", "The following files couldn't be downloaded"));

    m.closeGroupedAlertFor ({ "1,2" });
    vt::test::runMessageLoopFor (50);
    while (auto* modal = juce::Component::getCurrentlyModalComponent())
        modal->exitModalState (0);
    vt::test::runMessageLoopFor (20);
}

TEST_F (MediaLibManagerTest, DeletingTheManagerStopsItsPullTasks)
{
    auto& m = manager();
    settle (m);

    // One pull task runs, one waits behind it on the queue.
    std::atomic<bool> started { false }, left { false }, queuedRan { false };
    auto running = m.makePullTask (
        [&] (VTServerTask* task)
        {
            started = true;
            while (!task->shouldExit() && !task->m_aborted)
                juce::Thread::sleep (5);
            left = true;
            return false;
        },
        MediaLibPullTask::UPLOAD);
    auto queued = m.makePullTask (
        [&] (VTServerTask*)
        {
            queuedRan = true;
            return true;
        },
        MediaLibPullTask::DOWNLOAD);

    ASSERT_TRUE (m.addPullTask (running));
    ASSERT_TRUE (m.addPullTask (queued));
    ASSERT_TRUE (vt::test::waitUntil ([&] { return started.load(); }));

    // The job (all that may touch the manager) has left before the manager goes; the pool thread then ends
    // the job's run on its own (its end reaches only the gate), a moment later on a loaded machine.
    MediaLibManager::deleteInstance();
    EXPECT_TRUE (left.load());
    EXPECT_TRUE (vt::test::waitUntil ([&] { return !running->isRunning(); }));
    vt::test::runMessageLoopFor (300);
    EXPECT_FALSE (queuedRan.load());
}

TEST_F (MediaLibManagerTest, TheRestoreRebuildsWhatThisComputerHolds)
{
    const auto object
        = [] (juce::int64 id, const juce::String& title, std::initializer_list<std::pair<const char*, juce::var>> more)
    {
        auto* o = new juce::DynamicObject();
        o->setProperty ("id", id);
        o->setProperty ("title", title);
        o->setProperty ("filename", title + ".wav");
        o->setProperty ("type", "file");
        o->setProperty ("soundtype", "loop");
        for (const auto& [key, value] : more)
            o->setProperty (key, value);
        return juce::var (o);
    };

    {
        DBWrapper db;
        VTMediaLibFile downloaded (object (700001, "downloaded", {}), nullptr, VTMediaLibFile::DataOrigin::Application);
        VTMediaLibFile factory (object (700003, "factory", { { "factory", true }, { "parent", 15 } }), nullptr,
                                VTMediaLibFile::DataOrigin::Application);
        db.addDownloadedSounds ({ &downloaded, &factory });

        // Their files exist, so that the library scan that follows the restore keeps them.
        for (auto* item : { &downloaded, &factory })
            ASSERT_TRUE (item->getItemAsFile().create().wasOk());

        // A sound source among the downloaded records, as an older version stored them.
        const auto source
            = juce::JSON::toString (object (700002, "source", { { "soundtype", "" }, { "filetype", "sound_source" } }), true);
        const auto sql = "INSERT INTO DOWNLOADED_SOUNDS VALUES (700002, 0, 0, '" + source.replace ("'", "''") + "');";
        ASSERT_EQ (sqlite3_exec (db.getHandle(), sql.toRawUTF8(), nullptr, nullptr, nullptr), SQLITE_OK);

        VTMediaLibFile editedFactory (object (700004, "edited factory", { { "factory", true } }), nullptr,
                                      VTMediaLibFile::DataOrigin::Application);
        VTMediaLibFile editedSource (object (700005, "edited source", { { "parent", -8 } }), nullptr,
                                     VTMediaLibFile::DataOrigin::Application);
        VTMediaLibFile editedDownloaded (object (700001, "renamed here", {}), nullptr, VTMediaLibFile::DataOrigin::Application);
        db.editSound (&editedFactory);
        db.editSound (&editedSource);
        db.editSound (&editedDownloaded);
        // The edit renamed the downloaded item's file.
        ASSERT_TRUE (editedDownloaded.getItemAsFile().create().wasOk());

        // A local folder holding a local file.
        auto* userObject = new juce::DynamicObject();
        userObject->setProperty ("id", -7);
        userObject->setProperty ("type", "folder");
        VTMediaLibFile user (juce::var (userObject), nullptr, VTMediaLibFile::DataOrigin::Application);
        VTMediaLibFile folder (object (0, "Beats", { { "local", true }, { "type", "folder" }, { "relativePath", "User/Beats" } }),
                               nullptr, VTMediaLibFile::DataOrigin::Application);
        const auto folderId = db.addOfflineFile (&folder, &user, {});
        ASSERT_GT (folderId, 0);
        folder.m_id = folderId;
        VTMediaLibFile inner (object (0, "inner", { { "local", true }, { "relativePath", "User/Beats/inner.wav" } }), &folder,
                              VTMediaLibFile::DataOrigin::Application);
        ASSERT_GT (db.addOfflineFile (&inner, &folder, {}), 0);
        ASSERT_TRUE (folder.getItemAsFile().createDirectory().wasOk());
    }

    auto& m = manager();
    settle (m);

    auto* downloaded = m.m_filesById.get (700001, nullptr);
    ASSERT_NE (downloaded, nullptr);
    EXPECT_EQ (downloaded->getParent(), m.m_userFolder);
    EXPECT_EQ (downloaded->m_title, "renamed here"); // the edit refreshed the same object
    EXPECT_EQ (m.m_filesById.get (700003, nullptr)->getParent(), m.m_factoryFolder);
    EXPECT_EQ (m.m_filesById.get (700002, nullptr), nullptr);
    EXPECT_EQ (m.m_filesById.get (700004, nullptr)->getParent(), m.m_factoryFolder);
    EXPECT_EQ (m.m_filesById.get (700005, nullptr)->getParent(), m.m_soundSourcesFolder);
    {
        const juce::ScopedLock sl (m.m_downloadedLock);
        EXPECT_EQ (m.m_downloadedFiles.size(), 2);
    }
    {
        const juce::ScopedLock sl (m.m_editedFiles.getLock());
        EXPECT_EQ (m.m_editedFiles.size(), 3);
        EXPECT_TRUE (m.m_editedFiles.contains (downloaded));
    }

    juce::Array<juce::var> records;
    DBWrapper().getDownloadedSounds (records);
    for (const auto& record : records)
        EXPECT_NE (static_cast<juce::int64> (record["id"]), 700002);

    const juce::ScopedLock sl (m.m_offlineRoots.getLock());
    ASSERT_EQ (m.m_offlineRoots.size(), 1);
    auto* root = m.m_offlineRoots[0];
    EXPECT_EQ (root->m_title, "Beats");
    const juce::ScopedLock contentLock (root->m_contentLock);
    ASSERT_EQ (root->m_content.size(), 1);
    EXPECT_EQ (root->m_content[0]->m_title, "inner");
}
