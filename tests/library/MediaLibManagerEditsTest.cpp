// Item edits, folders and moves against the emulator: what the requests look like when the service receives
// them, what the answers change here and in the database, and the failures that must change nothing.
#include "library/ManagerTestFixture.h"

#include "database/DBWrapper.h"
#include "library/LibraryFiles.h"
#include "library/MediaLibSyncRules.h"
#include "library/UserInfoManager.h"
#include "model/VTSoundPack.h"
#include "model/VTUser.h"
#include "server/OnlineChecker.h"
#include "server/VTAPI.h"
#include "support/DevService.h"
#include "support/LogCapture.h"
#include "support/SharedState.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <map>
#include <optional>
#include <thread>

using namespace vt::test;

namespace
{
/** Records the manager's filesChanged notifications. */
struct FilesChangedListener : IMediaLibManager::Listener
{
    void filesChanged (juce::Array<VTMediaLibFile*> files) override
    {
        // Tests read `changed` under this same lock, so a notification arriving on another thread
        // cannot resize the outer array during the read.
        const juce::ScopedLock sl (lock);
        // Each notification becomes one inner array, so `changed.size()` counts calls and not
        // items. That is how the favourites test tells one call with three items from three calls
        // with one each.
        changed.add (files);
    }

    juce::CriticalSection lock;
    juce::Array<juce::Array<VTMediaLibFile*>> changed;
};

/** Counts the change notifications an item posts while it lives. */
struct ItemListener : VTMediaLibFile::Listener
{
    // The constructor registers and the destructor unregisters, so the item must outlive this
    // object. The tests keep it on the stack for that reason: it goes when the test body ends,
    // before TearDown deletes the manager and its items.
    explicit ItemListener (VTMediaLibFile* i) : item (i) { item->addListener (this); }
    ~ItemListener() override { item->removeListener (this); }

    VTMediaLibFile* item;
    // Atomic because notifications need not come on the thread that reads the counts. A rating is
    // told on the thread that calls `rateItem`, while changes are waited for through the message
    // loop.
    std::atomic<int> changed { 0 }, rating { 0 }, state { 0 };
    /** The title as the last change was told (message thread). */
    juce::String titleWhenChanged;
    void VTMediaLibFileChanged (VTMediaLibFile*) override
    {
        // The title is copied before the counter rises, so a test that has waited for the count
        // can then read the title that belongs to that notification.
        titleWhenChanged = item->m_title;
        ++changed;
    }
    void VTMediaLibFileRatingChanged (VTMediaLibFile*) override { ++rating; }
    void VTMediaLibFileStateChanged (VTMediaLibFile*) override { ++state; }
};

// Keeps the order in which the entries arrived and keeps repeated names, so a comparison checks
// both. An edit with two tags gives "styles[]" twice, not once.
juce::StringArray formNames (const juce::var& request)
{
    juce::StringArray names;

    for (const auto& entry : formEntries (request))
        names.add (entry.first);

    return names;
}
} // namespace

// One service runs for the whole suite, while each test gets its own manager, built by the first
// call of `manager()`. Most helpers go through `manager()`, so a test can prepare state before the
// start-up tasks run. Items belong to the manager and end with it in TearDown.
class MediaLibEditsTest : public ManagerTestFixture
{
protected:
    static void SetUpTestSuite() { startServiceWithSnapshot(); }
    static void TearDownTestSuite() { stopServiceAndRestore(); }

    void SetUp() override { startTestOnline(); }

    void TearDown() override
    {
        // Faults go first: a rule without a limited count, such as a dropped connection for every
        // request to a path, would otherwise still be in force for whatever the shutdown or the
        // next test sends.
        service->clearFaults();

        // Asks for the instance without creating one, so a test that left no manager does not have
        // a new one built just to remove a listener. The listener is a member of the fixture and
        // must be off before the fixture is destroyed.
        if (auto* m = MediaLibManager::getInstanceWithoutCreating())
            m->removeListener (&listener);

        // The order matters: the manager goes while its service still answers, then the probe
        // address is set back to that service, and the stored state is restored last, when this
        // manager can no longer write to it.
        deleteManagerAndProfile();
        OnlineChecker::setProbeAddress (service->baseUrl() + "probe");
        testState->restore();
    }

    /** The manager, settled after its start-up tasks; the requests of the start-up are forgotten. */
    MediaLibManager& manager()
    {
        auto* m = MediaLibManager::getInstance();

        // The settling is done once per manager. A test that deletes the manager to imitate a
        // restart must set `managerReady` back to false, otherwise the new instance is handed out
        // with its start-up tasks still running and without the listener.
        if (!managerReady)
        {
            managerReady = true;
            m->addListener (&listener);
            waitForStartupTasks (*m);
            // The start-up load arms the synchronisation, which would otherwise run at any moment of the test
            // (between a fault cleared and the check that nothing reached the service, say).
            EXPECT_TRUE (runMessageLoopWhileProgressing (
                [m] { return !m->m_offlineSyncTimer.isTimerRunning() && isIdle (*m->m_offlineSyncTask); },
                workOf ({ service->pid() })));
            // The permissions are the test's from here on, whatever the profile's refresh brought.
            user->permissions = 0;
            // This also wipes requests the test itself sent before its first call of `manager()`.
            // A test that counts requests therefore calls `manager()` first, or calls
            // `forgetRequests` itself after its preparations.
            service->forgetRequests();
        }

        return *m;
    }

    /** The manager's item for a service element (made and registered when new). */
    VTMediaLibFile* cloudItem (const juce::var& element)
    {
        // The merge wants a list to collect into; the tests need just the returned item, so the
        // list is dropped. An element whose id the manager already knows gives the existing item,
        // so the same sound is not represented twice.
        juce::Array<VTMediaLibFile*> collected;
        return manager().mergeCloudResult (element, MediaType::Saved, collected);
    }

    /** A local item (as an import makes it) for a new file or folder under the parent (the user's folder when
        null), stored offline and registered as the manager registers the local items it loads. */
    VTMediaLibFile* localItem (const juce::String& fileName, VTMediaLibFile* parent = nullptr, bool folder = false)
    {
        auto& m = manager();
        // A cloud parent may have no directory on disk yet, so the directory is created below
        // before the file is written into it.
        auto* under = parent != nullptr ? parent : m.m_userFolder;
        const auto directory = under->getItemAsFile();
        const auto file = directory.getChildFile (fileName);
        directory.createDirectory();

        // The content just has to exist and have a size: "Kick.wav" is written as "RIFFKick.wav",
        // 12 bytes. It must be written before the properties are filled, because "size" is read
        // from the file on disk.
        if (folder)
            file.createDirectory();
        else
            file.replaceWithText ("RIFF" + fileName);

        // The raw object is owned by the `juce::var` made from it below, which counts its
        // references, so it must not be deleted here.
        auto* object = new juce::DynamicObject();
        object->setProperty ("type", folder ? "folder" : "file");
        object->setProperty ("title", file.getFileNameWithoutExtension());
        object->setProperty ("filename", fileName);
        object->setProperty ("filetype", folder ? "" : "sound");
        object->setProperty ("soundtype", folder ? "" : "one_shot");
        object->setProperty ("is_viewable", true);
        object->setProperty ("local", true);
        object->setProperty ("size", folder ? 0 : file.getSize());
        object->setProperty ("relativePath", LibraryFiles::getPathInUserFolder (file));

        auto* item = m.createMediaFile (juce::var (object), under);
        // The database hands out the row id, and the item must carry it before it is registered,
        // since the lookup id is derived from it. Row 7 is found under 7 in `m_offlineFilesById`
        // and under -100 - 7 = -107 in `m_filesById`. Registering before this line would file the
        // item under the wrong keys.
        item->m_id = m.getDB()->addOfflineFile (item, under, {});
        EXPECT_GT (item->m_id, 0);
        m.m_offlineFilesById.set (item->m_id, item);
        m.m_filesById.set (item->getLookupId(), item);
        under->addContentFile (item, false);

        // A local item is a root when its parent is not local. The user's folder counts as such a
        // parent, so an item made without a parent becomes a root, while one inside a local folder
        // is reached through that folder and stays off the list.
        if (!under->m_local)
        {
            const juce::ScopedLock sl (m.m_offlineRoots.getLock());
            m.m_offlineRoots.addIfNotAlreadyThere (item);
        }

        return item;
    }

    /** The demo user's own cloud sounds at the top of the library, as items of the manager. */
    juce::Array<VTMediaLibFile*> ownSounds (int count)
    {
        // Takes the first `count` elements that are no folders, lie at the top (parent 0) and are
        // no instruments. A value-returning function cannot use ASSERT, so a shortage is reported
        // by the EXPECT and the shorter list is still returned.
        juce::Array<VTMediaLibFile*> items;

        for (const auto& element : serviceList ("personal", {}, 100))
            if (element["type"].toString() != "folder" && (juce::int64)element["parent"] == 0
                && element["soundtype"].toString() != "instruments" && items.size() < count)
                items.add (cloudItem (element));

        EXPECT_EQ (items.size(), count);
        return items;
    }

    /** A new folder of the user on the service, as an item of the manager. */
    VTMediaLibFile* cloudFolder (const juce::String& name, VTMediaLibFile* parent = nullptr)
    {
        // The folder is made by a direct API call and not by the manager's `createFolder`, so that
        // the method under test has no part in the preparation. The service records this POST too,
        // which is why tests that look for folder or move requests forget the requests afterwards.
        // Parent 0 means the top of the library.
        VTAPI::Params params;
        params.insert ({ "folder_id", { juce::String (parent != nullptr ? parent->m_id.load() : 0), TextPart } });
        params.insert ({ "name", { name, TextPart } });
        const auto id = (juce::int64)juce::JSON::parse (VTAPI::call (VTAPI::createFolder, {}, params, nullptr))["results"]["id"];
        EXPECT_GT (id, 0);
        // The item is built from a small element written here, not from the service's answer, so
        // it has just the fields set below. The title and file name are equal for such a folder.
        auto* object = new juce::DynamicObject();
        object->setProperty ("id", id);
        object->setProperty ("title", name);
        object->setProperty ("filename", name);
        object->setProperty ("type", "folder");
        object->setProperty ("parent", parent != nullptr ? parent->m_id.load() : 0);
        return cloudItem (juce::var (object));
    }

    /** The service's own record of an item. */
    juce::var serviceRecord (juce::int64 id)
    {
        // This is a real request: it is recorded like the others and a fault rule that fits its
        // path applies to it. Faults are therefore cleared, or already used up, before a test asks
        // for the record.
        return juce::JSON::parse (VTAPI::call (VTAPI::getSoundDetail, { juce::String (id) }, {}, nullptr))["results"];
    }

    /** The task the manager started last (the start-up tasks have ended by then). */
    std::shared_ptr<VTServerTask> lastRunningTask()
    {
        // Has to be called right after the asynchronous call whose task is wanted, since a later
        // task would take the last place. The shared pointer keeps the task readable after the
        // manager lets go of it, so `m_failed` can be checked once it has ended.
        auto& m = manager();
        const juce::ScopedLock sl (m.m_runningTasks.getLock());
        return m.m_runningTasks.isEmpty() ? nullptr : m.m_runningTasks.getLast();
    }

    /** Waits until the task's job has ended. */
    static bool finished (const std::shared_ptr<VTServerTask>& task)
    {
        // The message loop runs during the wait, so a job that needs the message thread can go on.
        // A null task counts as not finished, which makes the caller's ASSERT fail instead of
        // crashing. Notifications posted by the job may still be queued on return, so tests wait
        // for those separately.
        return task != nullptr && runMessageLoopUntil ([&] { return !task->isThreadRunning(); }, 15000);
    }

    bool isOfflineRoot (VTMediaLibFile* item)
    {
        auto& m = manager();
        const juce::ScopedLock sl (m.m_offlineRoots.getLock());
        return m.m_offlineRoots.contains (item);
    }

    bool isPendingEdit (VTMediaLibFile* item)
    {
        // This looks at the edits waiting in memory. The same edit is also stored in the database
        // and read by `getEditedSounds`, and the tests check both places, since an edit kept in
        // just one of them would be lost or sent again after a restart.
        auto& m = manager();
        const juce::ScopedLock sl (m.m_editedFiles.getLock());
        return m.m_editedFiles.contains (item);
    }

    /** A scripted answer of the service for the next request to the path. */
    void answerOnce (const juce::String& path, const juce::String& body)
    {
        // The count of 1 uses the rule up with one request; the next one to the same path gets the
        // service's real answer again.
        service->injectFault (faultRule (path, "body", body, 1));
    }

    /** The path of an API route as the emulator sees it (a pattern when it ends in "*"). */
    static juce::String api (const juce::String& route)
    {
        // Cuts the service's base address off the API address and puts back the leading slash that
        // went with it, so the route is matched as a path and does not depend on where the service
        // runs.
        return "/" + service->apiUrl().fromFirstOccurrenceOf (service->baseUrl(), false, false) + route;
    }

    /** The first `count` of the service's tags that the manager knows (main types aside). */
    juce::Array<std::shared_ptr<VTMediaLibTag>> serviceTags (int count)
    {
        // Offline tags and ids of 0 or below are passed over because the service has no record of
        // them. The tags come in the order of the manager's list, and tests compare stored keys in
        // that same order.
        auto& m = manager();
        juce::Array<std::shared_ptr<VTMediaLibTag>> tags;
        const juce::ScopedLock sl (m.m_tags.getLock());

        for (auto& tag : m.m_tags)
            if (tag != nullptr && !tag->offline && tag->id > 0 && tag->type != TagType::MainType && tags.size() < count)
                tags.add (tag);

        EXPECT_EQ (tags.size(), count);
        return tags;
    }

    /** Binds the tags to the items, or unbinds them, as the tag editor asks it, and waits for the job's end. */
    void bindNow (const juce::Array<VTMediaLibFile*>& items, const juce::Array<std::shared_ptr<VTMediaLibTag>>& tags, bool bind)
    {
        // The two calls start a job and return at once, so the job is picked up directly
        // afterwards. An ASSERT in here leaves this helper but not the calling test, which then
        // goes on and fails at its own checks.
        auto& m = manager();

        if (bind)
            m.bindTagsToItemsAsync (items, tags);
        else
            m.unBindTagsFromItemsAsync (items, tags);

        const auto job = lastRunningTask();
        ASSERT_NE (job, nullptr);
        ASSERT_TRUE (runMessageLoopUntil ([&] { return job->m_ended && !job->isThreadRunning(); }, 15000));
    }

    /** Runs the manager's tag load to its end. */
    void loadTagsNow()
    {
        auto& m = manager();
        // Starts the manager's standing load task again and not a new one, so the load takes the
        // same way as at start-up and replaces the objects in the manager's tag list.
        m.m_loadTagsTask->start();
        ASSERT_TRUE (
            runMessageLoopUntil ([&] { return m.m_loadTagsTask->m_ended && !m.m_loadTagsTask->isThreadRunning(); }, 15000));
    }

    /** The tag list as the last good load stored it. */
    static juce::var storedTagList()
    {
        // Gives tests a complete and valid tag answer to start from: they change a few elements
        // and have the service send the result, so the other tags stay known after the load.
        return juce::JSON::parse (
            FoldersManager::getFolder (FoldersManager::FolderType::MISC, true).getChildFile ("tags").loadFileAsString());
    }

    /** The lookup ids of a record's "style" array, in order. */
    static juce::Array<int> styleKeys (const juce::var& styles)
    {
        // Anything that is no array, such as a missing "style" property, gives an empty list and
        // not an error. Order is kept, so a comparison also proves the order in which the keys
        // were stored.
        juce::Array<int> keys;

        if (const auto* array = styles.getArray())
            for (const auto& style : *array)
                keys.add ((int)style["style_id"]);

        return keys;
    }

    FilesChangedListener listener;
    // True once this test's manager has been settled by `manager()`.
    bool managerReady = false;
    /** Stands for the packs manager's pack list lock, which it hands to the pack bindings. */
    juce::CriticalSection packListLock;
};

//==============================================================================
// Rating

TEST_F (MediaLibEditsTest, RatingSendsTheWireIdAndTheRatingAndTakesTheServicesAnswer)
{
    auto& m = manager();
    auto* cloud = ownSounds (1).getFirst();
    ItemListener heard (cloud);

    // The rating reaches the item and the listener before `rateItem` returns, so both can be
    // checked without running the message loop.
    EXPECT_TRUE (m.rateItem (cloud, 3.0));
    EXPECT_EQ (cloud->m_rating, 3.0f);
    EXPECT_EQ (heard.rating.load(), 1) << "told at once, on the calling thread";

    EXPECT_TRUE (m.rateItem (cloud, 3.5));
    EXPECT_EQ (cloud->m_rating, 3.0f) << "the service's 3.5 cut toward zero";

    // A whole rating is written without decimals: 3.0 goes out as "rate/3", while 3.5 goes out as
    // "rate/3.5". The cut toward zero thus happens to the answer kept here, not to the value sent.
    const auto rates = requestsTo ("/rate/", "PUT");
    ASSERT_EQ (rates.size(), 2);
    EXPECT_TRUE (pathOf (rates[0]).endsWith ("sounds/" + juce::String (cloud->m_id) + "/rate/3"));
    EXPECT_TRUE (pathOf (rates[1]).endsWith ("/rate/3.5"));

    // A local item goes by -100 - its id; the service does not know it and refuses.
    auto* local = localItem ("Kick.wav");
    // The row id is replaced by a fixed 7 so that the path can be written out: -100 - 7 = -107.
    local->m_id = 7;
    service->forgetRequests();
    EXPECT_FALSE (m.rateItem (local, 4.5));
    ASSERT_EQ (requestsTo ("/rate/").size(), 1);
    EXPECT_TRUE (pathOf (requestsTo ("/rate/")[0]).endsWith ("sounds/-107/rate/4.5"));
}

// Goes through a table of answers to one item. The cases depend on their order, because a refused
// rating must leave what the case before it had set.
TEST_F (MediaLibEditsTest, RatingAnswersDecideWhatTheItemKeeps)
{
    auto& m = manager();
    auto* cloud = ownSounds (1).getFirst();
    // The pattern ends in "*" because the rating is the last part of the path and differs from
    // case to case.
    const auto path = api ("sounds/" + juce::String (cloud->m_id) + "/rate/*");

    struct Case
    {
        const char* answer;
        double sent;
        bool result;
        float kept;
    };
    // The kept value runs through the table: 4.7 is cut to 4, the service's answer then makes it
    // 2, five unsuccessful answers leave it at 2, and the last case sets 3. In that last case
    // "1e400" is too large for a double, so the 3.9 sent is used and cut to 3.
    const Case cases[] = {
        { R"({"success": true})", 4.7, true, 4.0f }, // no rating in the answer: the one sent, cut
        { R"({"success": true, "rating": 2})", 4.0, true, 2.0f },
        { R"({"success": false, "rating": 5})", 5.0, false, 2.0f },
        { R"({"rating": 5})", 5.0, false, 2.0f }, // no "success": no success
        { R"({"success": "yes"})", 5.0, false, 2.0f },
        { "", 5.0, false, 2.0f },
        { "not json at all", 5.0, false, 2.0f },
        { R"({"success": true, "rating": "1e400"})", 3.9, true, 3.0f }, // not a finite number: the one sent
    };

    for (const auto& c : cases)
    {
        service->clearFaults();
        service->injectFault (faultRule (path, "body", juce::String (c.answer), 1));
        EXPECT_EQ (m.rateItem (cloud, c.sent), c.result) << c.answer;
        EXPECT_EQ (cloud->m_rating, c.kept) << c.answer;
    }

    // An HTTP error is treated like a refusal: the rating is still the 3 left by the last case of
    // the table, not the 1 that was sent.
    service->clearFaults();
    service->injectFault (faultRule (path, "status", 503, 1));
    EXPECT_FALSE (m.rateItem (cloud, 1.0));
    EXPECT_EQ (cloud->m_rating, 3.0f);
}

// The same rating as a job: the outcome can be seen just through the task's `m_failed` and the
// item, as there is no return value.
TEST_F (MediaLibEditsTest, RatingOnATaskOfItsOwn)
{
    auto& m = manager();
    auto* cloud = ownSounds (1).getFirst();
    m.rateItemAsync (cloud, 5.0);
    auto task = lastRunningTask();
    ASSERT_TRUE (finished (task));
    EXPECT_FALSE (task->m_failed.load());
    EXPECT_EQ (cloud->m_rating, 5.0f);

    // Limited to PUT, so that a GET of some other part of the manager cannot use up the single
    // fault before the rating is sent.
    service->injectFault (faultRule (api ("sounds/*"), "status", 500, 1, "PUT"));
    m.rateItemAsync (cloud, 1.0);
    task = lastRunningTask();
    ASSERT_TRUE (finished (task));
    EXPECT_TRUE (task->m_failed.load()) << "the job's result is rateItem's";
    EXPECT_EQ (cloud->m_rating, 5.0f);
}

//==============================================================================
// Tempo

TEST_F (MediaLibEditsTest, TempoOfALocalItemIsStoredWithoutARequest)
{
    auto& m = manager();
    auto* local = localItem ("Loop.wav");
    ItemListener heard (local);

    EXPECT_TRUE (m.modifyTempo (local, 124));
    EXPECT_TRUE (requestsTo ("/sounds/").isEmpty());
    EXPECT_EQ ((int)offlineRows (*m.getDB())[local->m_id]["tempo"], 124);
    // The change is posted and not told directly, so the count is waited for with the message loop
    // running. The database row above can be read at once, because it is written before
    // `modifyTempo` returns.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return heard.changed.load() == 1; }));
}

// Returns true in both ways the edit can end, taken by the service or kept for later. A caller
// cannot tell them apart by the result, so the test looks at the pending edits.
TEST_F (MediaLibEditsTest, TempoOfACloudItemGoesToTheServiceOrBecomesAnOfflineEdit)
{
    auto& m = manager();
    auto* cloud = ownSounds (1).getFirst();
    ItemListener heard (cloud);

    EXPECT_TRUE (m.modifyTempo (cloud, 97));
    auto edits = requestsTo ("sounds/" + juce::String (cloud->m_id), "PATCH");
    ASSERT_EQ (edits.size(), 1);
    // A tempo change sends just the one field, unlike `editFile`, which sends the item's other
    // editable fields along and could overwrite values changed elsewhere.
    EXPECT_EQ (formNames (edits[0]), juce::StringArray ("tempo"));
    EXPECT_EQ (formValues (edits[0], "tempo"), juce::StringArray ("97"));
    EXPECT_EQ ((int)serviceRecord (cloud->m_id)["tempo"], 97);
    EXPECT_FALSE (isPendingEdit (cloud));

    // Unreachable, refused, or answered with something that is no clear success: kept for the synchronisation.
    for (const auto& fault : { faultRule ("*", "status", 503, 1, "PATCH"), faultRule ("*", "body", "", 1, "PATCH"),
                               faultRule ("*", "not_json", true, 1, "PATCH") })
    {
        {
            // Emptied in each round, so that a pending edit found afterwards comes from this
            // round's fault and not from the one before. The braces give the lock back before the
            // next request is made.
            const juce::ScopedLock sl (m.m_editedFiles.getLock());
            m.m_editedFiles.clear();
        }
        service->clearFaults();
        service->injectFault (fault);
        EXPECT_TRUE (m.modifyTempo (cloud, 111));
        EXPECT_EQ (cloud->m_tempo, 111);
        EXPECT_TRUE (isPendingEdit (cloud)) << juce::JSON::toString (fault, true);

        bool recorded = false;
        for (const auto& edit : m.getDB()->getEditedSounds())
            recorded = recorded || ((juce::int64)edit["id"] == cloud->m_id && (int)edit["tempo"] == 111);
        EXPECT_TRUE (recorded);
    }

    // Four changes are told: one for the tempo the service took and one for each of the three that
    // were kept as offline edits.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return heard.changed.load() == 4; }));
}

//==============================================================================
// The full edit

TEST_F (MediaLibEditsTest, AnEditSendsTheItemsFieldsInNameOrder)
{
    auto& m = manager();
    auto* cloud = ownSounds (1).getFirst();
    std::shared_ptr<VTMediaLibTag> known;
    {
        const juce::ScopedLock sl (m.m_tags.getLock());
        for (auto& tag : m.m_tags)
            if (tag != nullptr && !tag->offline && tag->id > 0 && known == nullptr)
                known = tag;
    }
    ASSERT_NE (known, nullptr);
    // An offline tag has an id of its own that the service does not know, so it goes by the
    // negative: id 12 is sent as "-12", which cannot be mistaken for the service's tag 12.
    auto offline = std::make_shared<VTMediaLibTag> (juce::JSON::parse (R"({"id": 12, "offline": 1, "value": "Unsent"})"));
    ASSERT_EQ (offline->getLookupId(), -12);

    cloud->m_tags = { known, offline };
    cloud->m_key = "Am";
    cloud->m_tempo = 90;
    cloud->m_favourite = true;
    const auto title = cloud->m_title;
    // A precondition of the test: were the title equal to the file name, the check of "name" below
    // could not tell which of the two was sent.
    ASSERT_TRUE (title.isNotEmpty() && title != cloud->m_fileName);

    ScopedLogLevel level (LogLevel::Info);
    CapturingLogger log;
    EXPECT_TRUE (m.editFile (cloud));
    EXPECT_EQ (log.recordsContaining ("MediaLibManager::editFile: " + cloud->getItemAsFile().getFullPathName()).size(), 1);

    const auto edit = requestsTo ("sounds/" + juce::String (cloud->m_id), "PATCH").getLast();
    // The names come in alphabetical order, and "styles[]" appears once for each tag, here for the
    // known one and the offline one.
    EXPECT_EQ (formNames (edit), juce::StringArray ({ "favorite", "key", "name", "styles[]", "styles[]", "tempo" }));
    EXPECT_EQ (formValues (edit, "favorite"), juce::StringArray ({ "1" }));
    EXPECT_EQ (formValues (edit, "key"), juce::StringArray ({ "Am" }));
    EXPECT_EQ (formValues (edit, "name"), juce::StringArray (title));
    EXPECT_EQ (formValues (edit, "styles[]"), juce::StringArray (juce::String (known->id), "-12"));
    EXPECT_EQ (formValues (edit, "tempo"), juce::StringArray ({ "90" }));

    const auto record = serviceRecord (cloud->m_id);
    EXPECT_EQ (record["key"].toString(), "Am");
    EXPECT_EQ ((int)record["tempo"], 90);
    EXPECT_EQ (record["title"].toString(), title) << "an edit of other fields keeps the title";

    // Presets and sound sources keep their names; an item without tags sends no "styles[]".
    for (auto type : { MediaMainType::Instruments, MediaMainType::SoundSource })
    {
        // Both conditions are set at once: the main type removes "name" and the empty tag list
        // removes "styles[]", which leaves three of the six fields. The requests are forgotten
        // each time so that `getLast` cannot return an earlier edit.
        cloud->m_mainType = type;
        cloud->m_tags.clear();
        service->forgetRequests();
        m.editFile (cloud);
        const auto sent = requestsTo ("sounds/" + juce::String (cloud->m_id), "PATCH").getLast();
        EXPECT_EQ (formNames (sent), juce::StringArray ({ "favorite", "key", "tempo" }));
    }
}

TEST_F (MediaLibEditsTest, OnlyAClearSuccessIsASuccessfulEdit)
{
    auto& m = manager();
    auto* cloud = ownSounds (1).getFirst();
    const auto path = api ("sounds/" + juce::String (cloud->m_id));

    struct Case
    {
        const char* answer;
        bool result;
    };
    // The table states the rule: the answer must be a JSON object that says something about the
    // outcome, with no "success" of false and no text in "error". Either field alone is enough, so
    // `{"error": ""}` succeeds, while an empty object succeeds in neither way and text in "error"
    // outweighs a "success" of true.
    const Case cases[] = {
        { R"({"success": true, "error": ""})", true },
        { R"({"error": ""})", true },
        { R"({"success": true})", true },
        { R"({"error": "Tempo out of range"})", false },
        { R"({"success": false})", false },
        { R"({"success": true, "error": "half done"})", false },
        { "", false },
        { "{", false },
        { "[]", false },
        { "null", false },
        { R"({})", false },
    };

    for (const auto& c : cases)
    {
        service->clearFaults();
        answerOnce (path, c.answer);
        EXPECT_EQ (m.editFile (cloud), c.result) << c.answer;
    }

    service->clearFaults();
    service->injectFault (faultRule (path, "status", 500, 1));
    EXPECT_FALSE (m.editFile (cloud));
    // `modifyTempo` is such a caller: it records the edit when the request fails. Were `editFile`
    // to record as well, a replay that fails during the synchronisation would queue its own edit
    // again.
    EXPECT_FALSE (isPendingEdit (cloud)) << "the caller keeps or records the edit, not editFile";
    EXPECT_TRUE (m.getDB()->getEditedSounds().isEmpty());
}

// The items are changed in memory first; the job then sends each item's current fields, one
// request per item and in the order of the list.
TEST_F (MediaLibEditsTest, EditsOfSeveralItemsRunOnATaskOfTheirOwn)
{
    auto& m = manager();
    auto items = ownSounds (2);
    items[0]->m_tempo = 61;
    items[1]->m_tempo = 62;
    m.editFilesAsync (items);
    auto task = lastRunningTask();
    ASSERT_TRUE (finished (task));
    EXPECT_FALSE (task->m_failed.load());

    const auto edits = requestsTo ("", "PATCH");
    ASSERT_EQ (edits.size(), 2);
    EXPECT_TRUE (pathOf (edits[0]).endsWith (juce::String (items[0]->m_id)));
    EXPECT_TRUE (pathOf (edits[1]).endsWith (juce::String (items[1]->m_id)));
    EXPECT_EQ ((int)serviceRecord (items[1]->m_id)["tempo"], 62);
}

// Here the service answers and says no, or answers with nothing usable. That is different from a
// service that cannot be reached, where the rename is kept and shown, as the offline rename tests
// below check.
TEST_F (MediaLibEditsTest, ARenameChangesTheTitleOnceTheServiceTookIt)
{
    auto& m = manager();
    auto* cloud = ownSounds (1).getFirst();
    const auto fileName = cloud->m_fileName;
    const auto title = cloud->m_title;
    const auto path = api ("sounds/" + juce::String (cloud->m_id));

    // Answers that do not take the name: the title stays, nothing waits for a later synchronisation.
    for (const auto& fault :
         { faultRule (path, "status", 500, 1), faultRule (path, "status", 403, 1), faultRule (path, "status", 400, 1),
           faultRule (path, "body", "", 1), faultRule (path, "body", R"({"success": false, "error": "Not allowed"})", 1) })
    {
        service->injectFault (fault);
        m.editFileNameAsync (cloud, "Never Mind");
        auto failed = lastRunningTask();
        ASSERT_TRUE (finished (failed));
        EXPECT_TRUE (failed->m_failed.load());
        // Gives a title change that was posted in spite of the failure the time to arrive; without
        // this the checks below would pass before it had a chance to show.
        runMessageLoopFor (50);
        EXPECT_EQ (cloud->m_title, title) << juce::JSON::toString (fault, true);
        EXPECT_EQ (cloud->snapshot().title, title);
        EXPECT_FALSE (isPendingEdit (cloud));
        EXPECT_TRUE (m.getDB()->getEditedSounds().isEmpty());
    }

    EXPECT_EQ (serviceRecord (cloud->m_id)["title"].toString(), title);

    // Made after the failed attempts, so its count starts at 0 and the one change expected below
    // belongs to the successful rename.
    ItemListener heard (cloud);
    service->forgetRequests();
    m.editFileNameAsync (cloud, "Night Drive");
    auto task = lastRunningTask();
    ASSERT_TRUE (finished (task));
    EXPECT_FALSE (task->m_failed.load());
    // Copies of the item have the new title at once; views read it on the message thread, in place before
    // the change is told.
    EXPECT_EQ (cloud->snapshot().title, "Night Drive");
    EXPECT_EQ (cloud->getData()["title"].toString(), "Night Drive");
    EXPECT_EQ (cloud->m_fileName, fileName) << "the file keeps its name";
    const auto rename = requestsTo (path, "PATCH").getFirst();
    EXPECT_EQ (formNames (rename), juce::StringArray ("name"));
    EXPECT_EQ (formValues (rename, "name"), juce::StringArray ("Night Drive"));
    EXPECT_EQ (serviceRecord (cloud->m_id)["title"].toString(), "Night Drive");
    // `m_title` follows on the message thread, while `snapshot()` and `getData()` already had the
    // new title above. The title told to the listener proves that it was in place before the
    // notification went out.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return heard.changed.load() == 1; }));
    EXPECT_EQ (heard.titleWhenChanged, "Night Drive");
    EXPECT_EQ (cloud->m_title, "Night Drive");
    EXPECT_EQ (cloud->m_fileName, fileName) << "the file keeps its name";
}

// Covers the three ends of a rename: the service refuses, the service cannot be reached, the
// service takes it. All cases rename the same folder, so each expected title builds on the case
// before.
TEST_F (MediaLibEditsTest, ARenameTellsItsOutcome)
{
    auto& m = manager();
    auto* folder = cloudFolder ("Told Folder");
    const auto path = api ("sounds/" + juce::String (folder->m_id));
    using Outcome = MediaLibManager::RenameOutcome;

    struct Case
    {
        juce::var fault;
        juce::String name;
        Outcome outcome;
        juce::String titleAfter;
    };
    // The two refusals leave "Told Folder". The dropped connection keeps "Kept Name" here although
    // the service has not seen it, and the last case, without a fault, replaces it with "Taken
    // Name" on both sides.
    const Case cases[] = {
        { faultRule (path, "status", 403, 1), "Refused Name", Outcome::notTaken, "Told Folder" },
        { faultRule (path, "status", 404, 1), "Refused Name", Outcome::notTaken, "Told Folder" },
        { faultRule (path, "reset", true, 1), "Kept Name", Outcome::keptForLater, "Kept Name" },
        { juce::var(), "Taken Name", Outcome::renamed, "Taken Name" },
    };

    bool keptOnce = false;

    for (const auto& c : cases)
    {
        service->clearFaults();

        if (!c.fault.isVoid())
            service->injectFault (c.fault);

        // The callback writes into this local variable by reference, so the loop must wait for the
        // answer before the iteration ends. The answer comes through the message loop, possibly
        // after the task's thread has ended, hence the second wait.
        std::optional<Outcome> told;
        auto task = m.editFileNameAndAnswerAsync (folder, c.name, [&told] (Outcome o) { told = o; });
        ASSERT_TRUE (finished (task)) << c.name;
        ASSERT_TRUE (runMessageLoopUntil ([&] { return told.has_value(); })) << c.name;
        EXPECT_EQ (*told, c.outcome) << c.name;
        // A kept rename counts as a job that succeeded; just a refusal marks the task as failed.
        EXPECT_EQ (task->m_failed.load(), c.outcome == Outcome::notTaken) << c.name;
        EXPECT_EQ (folder->m_title, c.titleAfter) << c.name;
        // A kept rename waits for the synchronisation. Once the service answers again, the synchronisation its
        // return starts may replay it at any moment: after the later rename the edit is kept or already sent, and
        // either way the later title is the one the service ends with (checked below).
        keptOnce = keptOnce || c.outcome == Outcome::keptForLater;
        if (c.outcome != Outcome::renamed)
        {
            EXPECT_EQ (isPendingEdit (folder), keptOnce) << c.name;
        }
    }

    EXPECT_EQ (serviceRecord (folder->m_id)["title"].toString(), "Taken Name");
    // Without an item no task is started and null is returned, so a caller has to check the result
    // before waiting on it.
    EXPECT_EQ (m.editFileNameAndAnswerAsync (nullptr, "x", nullptr), nullptr);
}

TEST_F (MediaLibEditsTest, AFolderRenamedWithoutTheServiceIsShownAndReachesItOnceItIsBack)
{
    auto& m = manager();
    auto* folder = cloudFolder ("Before Offline");
    const auto path = api ("sounds/" + juce::String (folder->m_id));
    ItemListener heard (folder);

    // The service cannot be reached: every request to it drops its connection.
    service->injectFault (faultRule (path, "reset", true));
    m.editFileNameAsync (folder, "Renamed Offline");
    auto task = lastRunningTask();
    ASSERT_TRUE (finished (task));
    EXPECT_FALSE (task->m_failed.load()) << "the rename is kept";

    // Shown at once, kept in memory and in the database for the synchronisation.
    EXPECT_EQ (folder->snapshot().title, "Renamed Offline");
    EXPECT_TRUE (runMessageLoopUntil ([&] { return heard.changed.load() >= 1; }));
    EXPECT_EQ (heard.titleWhenChanged, "Renamed Offline");
    EXPECT_EQ (folder->m_title, "Renamed Offline");
    // The edit is held twice on purpose: the list in memory serves the synchronisation of this
    // run, and the database row is what remains if the program ends before the service is back.
    EXPECT_TRUE (isPendingEdit (folder));
    const auto stored = m.getDB()->getEditedSounds();
    ASSERT_EQ (stored.size(), 1);
    EXPECT_EQ ((juce::int64)stored[0]["id"], folder->m_id.load());
    EXPECT_EQ (stored[0]["title"].toString(), "Renamed Offline");

    // The service is back: the synchronisation sends the new name once, and only once.
    service->clearFaults();
    EXPECT_EQ (serviceRecord (folder->m_id)["title"].toString(), "Before Offline") << "nothing reached it meanwhile";
    service->forgetRequests();
    // Run directly on the test's thread, so the outcome can be checked without waiting. The second
    // run has to find nothing left to send, which proves that the first one removed the edit after
    // the service took it.
    ASSERT_TRUE (m.runOfflineSyncJob (nullptr));
    ASSERT_TRUE (m.runOfflineSyncJob (nullptr));

    const auto edits = requestsTo (path, "PATCH");
    ASSERT_EQ (edits.size(), 1);
    EXPECT_EQ (formValues (edits[0], "name"), juce::StringArray ("Renamed Offline"));
    EXPECT_EQ (serviceRecord (folder->m_id)["title"].toString(), "Renamed Offline");
    EXPECT_FALSE (isPendingEdit (folder));
    EXPECT_TRUE (m.getDB()->getEditedSounds().isEmpty());
    EXPECT_EQ (folder->m_title, "Renamed Offline");
}

// Two renames of one folder overlap: an old one being replayed by the synchronisation and a new
// one by the user. The new one must arrive after the old, otherwise the service would end with the
// outdated name.
TEST_F (MediaLibEditsTest, ARenameSentWhileTheSynchronisationReplaysAKeptOneReachesTheServiceLast)
{
    auto& m = manager();
    auto* folder = cloudFolder ("First Name");
    const auto path = api ("sounds/" + juce::String (folder->m_id));

    // A rename kept for later.
    service->injectFault (faultRule (path, "reset", true, 1));
    ASSERT_TRUE (finished (m.editFileNameAndAnswerAsync (folder, "Kept Name", nullptr)));
    ASSERT_TRUE (isPendingEdit (folder));
    // Counted, not forgotten: the service's return after the refused request may start a synchronisation of
    // its own, whose replay would otherwise be forgotten before the one below looked for it.
    const auto patchesBefore = requestsTo (path, "PATCH").size();

    // The synchronisation replays it, slowly; the user renames the folder again meanwhile.
    service->clearFaults();
    // The delay holds the replay's request for 800 ms, long enough for the second rename to begin
    // while the first is still under way.
    service->injectFault (faultRule (path, "delay_ms", 800, 1));
    std::thread sync ([&m] { m.runOfflineSyncJob (nullptr); });
    // Waits until the service has the replayed PATCH, so the new rename starts in the middle of
    // the replay and not before it. The count is compared with the one taken earlier, since PATCH
    // requests may already have been recorded.
    const bool replaySent = waitUntil ([&] { return requestsTo (path, "PATCH").size() > patchesBefore; }, 10000);
    const bool renamed = finished (m.editFileNameAndAnswerAsync (folder, "Taken Name", nullptr));
    // Joined before the ASSERTs, with the results kept in variables: an ASSERT returns from the
    // test, and destroying a `std::thread` that was not joined ends the whole process.
    sync.join();

    ASSERT_TRUE (replaySent);
    ASSERT_TRUE (renamed);
    EXPECT_EQ (serviceRecord (folder->m_id)["title"].toString(), "Taken Name");
    EXPECT_EQ (folder->snapshot().title, "Taken Name");
}

//==============================================================================
// Favourites

TEST_F (MediaLibEditsTest, AFavouriteGoesToTheServiceByItsFlag)
{
    auto& m = manager();
    auto* cloud = ownSounds (1).getFirst();

    // `modifyFavorite` reads the flag and takes no value of its own, so the caller sets
    // `m_favourite` first: true is sent as a POST, false as a DELETE to the same path.
    cloud->m_favourite = true;
    EXPECT_TRUE (m.modifyFavorite (cloud));
    cloud->m_favourite = false;
    EXPECT_TRUE (m.modifyFavorite (cloud));

    const auto requests = requestsTo ("sounds/favorites/" + juce::String (cloud->m_id));
    ASSERT_EQ (requests.size(), 2);
    EXPECT_EQ (requests[0]["method"].toString(), "POST");
    EXPECT_EQ (requests[1]["method"].toString(), "DELETE");

    // The flag is still false from above, so each of these is a DELETE. An answer of "{}" counts
    // as a failure too, because it does not confirm anything.
    for (const auto& fault :
         { faultRule (api ("sounds/favorites/*"), "status", 500, 1), faultRule (api ("sounds/favorites/*"), "body", "{}", 1),
           faultRule (api ("sounds/favorites/*"), "not_json", true, 1) })
    {
        service->clearFaults();
        service->injectFault (fault);
        EXPECT_FALSE (m.modifyFavorite (cloud)) << juce::JSON::toString (fault, true);
    }
}

// Three kinds of item in one call, each stored in another place: the cloud sound at the service,
// the local sound in its offline row, the sound source in the table of sound sources.
TEST_F (MediaLibEditsTest, FavouritesOfLocalAndCloudItemsAreStoredWhereEachLives)
{
    auto& m = manager();
    auto* cloud = ownSounds (1).getFirst();
    auto* local = localItem ("Pad.wav");

    SoundFile row;
    row.fileName = "Local Source.zbs";
    row.relativePath = "SoundSources/Local Source.zbs";
    row.name = "Local Source";
    row.isOffline = true;
    m.getDB()->insertSoundSource (row, {});
    auto* source = m.createMediaFile (row);
    ASSERT_TRUE (source->m_local);
    ASSERT_EQ (source->m_mainType, MediaMainType::SoundSource);

    // The flags are set before the job starts, as the job stores what the items say and does not
    // toggle anything.
    for (auto* item : { cloud, local, source })
        item->m_favourite = true;

    auto task = m.modifyFavoriteAsync ({ source, local, cloud });
    ASSERT_TRUE (finished (task));
    EXPECT_FALSE (task->m_failed.load());

    // One request for three items: the sound source and the local sound are stored without asking
    // the service.
    EXPECT_EQ (requestsTo ("sounds/favorites/").size(), 1);
    EXPECT_EQ (requestsTo ("sounds/favorites/" + juce::String (cloud->m_id), "POST").size(), 1);
    EXPECT_TRUE ((bool)offlineRows (*m.getDB())[local->m_id]["favourite"]);

    bool sourceFavourite = false;
    for (const auto& stored : m.getDB()->getSoundSources())
        if (stored.offlineId == source->m_soundSourceRowId)
            sourceFavourite = stored.isFavorite;
    EXPECT_TRUE (sourceFavourite);

    {
        const juce::ScopedLock sl (listener.lock);
        ASSERT_EQ (listener.changed.size(), 1) << "told once, with all three";
        EXPECT_EQ (listener.changed[0], (juce::Array<VTMediaLibFile*> { source, local, cloud }));
    }

    // A cloud item the service does not confirm is kept as an offline edit; the job still succeeds.
    service->injectFault (faultRule (api ("sounds/favorites/*"), "status", 500, 1));
    cloud->m_favourite = false;
    task = m.modifyFavoriteAsync ({ cloud });
    ASSERT_TRUE (finished (task));
    EXPECT_FALSE (task->m_failed.load());
    EXPECT_TRUE (isPendingEdit (cloud));
}

//==============================================================================
// Folders on the service

TEST_F (MediaLibEditsTest, AFolderIsCreatedWithItsParentNameAndTags)
{
    auto& m = manager();
    // The result is the new folder's id, and 0 stands for failure, as the faults further down
    // show. A parent of 0 means the top, and without tags the form has no tag field at all.
    const auto top = m.createFolder ("Sketches", 0, {});
    EXPECT_GT (top, 0);
    auto request = requestsTo ("sounds/personal/folder", "POST").getLast();
    EXPECT_EQ (formNames (request), juce::StringArray ({ "folder_id", "name" }));
    EXPECT_EQ (formValues (request, "folder_id"), juce::StringArray ("0"));
    EXPECT_EQ (formValues (request, "name"), juce::StringArray ("Sketches"));

    std::shared_ptr<VTMediaLibTag> known;
    {
        const juce::ScopedLock sl (m.m_tags.getLock());
        for (auto& tag : m.m_tags)
            if (tag != nullptr && !tag->offline && tag->id > 0 && known == nullptr)
                known = tag;
    }
    ASSERT_NE (known, nullptr);

    const auto inner = m.createFolder ("Inner", top, { known->id });
    EXPECT_GT (inner, top);
    request = requestsTo ("sounds/personal/folder", "POST").getLast();
    EXPECT_EQ (formValues (request, "folder_id"), juce::StringArray (juce::String (top)));
    // The field for tags is called "styles_id[]" when a folder is created but "styles[]" in an
    // edit; the two must not be mixed up.
    EXPECT_EQ (formValues (request, "styles_id[]"), juce::StringArray (juce::String (known->id)));
    EXPECT_EQ ((juce::int64)serviceRecord (inner)["parent"], top);

    service->injectFault (faultRule (api ("sounds/personal/folder"), "status", 500, 1));
    EXPECT_EQ (m.createFolder ("Lost", 0, {}), 0);
    service->injectFault (faultRule (api ("sounds/personal/folder"), "body", R"({"results": {}})", 1));
    EXPECT_EQ (m.createFolder ("No Id", 0, {}), 0);
    service->injectFault (faultRule (api ("sounds/personal/folder"), "body", "nonsense", 1));
    EXPECT_EQ (m.createFolder ("Garbled", 0, {}), 0);
    // 5000000000 does not fit in 32 bits. Cut to its low 32 bits it would come back as 705032704,
    // a positive id that looks valid but names something else.
    service->injectFault (faultRule (api ("sounds/personal/folder"), "body", R"({"results": {"id": 5000000000}})", 1));
    EXPECT_EQ (m.createFolder ("Wide", 0, {}), 5000000000LL) << "ids are 64-bit";
}

//==============================================================================
// The switch of an uploaded item from local to cloud

TEST_F (MediaLibEditsTest, AnUploadedFolderMovesItsRowsAndItsChildrenBecomeRoots)
{
    auto& m = manager();
    auto* folder = localItem ("Takes", nullptr, true);
    auto* first = localItem ("Take 1.wav", folder);
    auto* second = localItem ("Take 2.wav", folder);
    // Both old ids are saved now, because the switch replaces `m_id` and `getLookupId` then
    // answers with the cloud id. They are needed below to prove that nothing is still filed under
    // them.
    const auto oldId = folder->m_id.load();
    const auto oldWireId = folder->getLookupId();
    ASSERT_TRUE (isOfflineRoot (folder));
    ASSERT_FALSE (isOfflineRoot (first));

    auto db = m.getDB();
    // An offline pack goes by -5 - its id, so -5 - 3 = -8 names pack 3. The folder is entered
    // under its local wire id, which the switch has to replace with the new cloud id.
    db->addMediaToPackOffline (-5 - 3, PackType::Collection, oldWireId);
    const auto newId = m.createFolder ("Takes", 0, {});
    ASSERT_GT (newId, 0);

    m.updateFileIdAndState (folder, newId, {});

    EXPECT_FALSE (folder->m_local);
    EXPECT_EQ (folder->m_id, newId);
    EXPECT_EQ (folder->m_fileState.load(), MediaFileState::Remote);
    EXPECT_FALSE (isOfflineRoot (folder));
    // The children were reached through their local parent until now. That parent is a cloud
    // folder from here on, so they must be on the root list themselves or the synchronisation
    // would not find them for upload.
    EXPECT_TRUE (isOfflineRoot (first));
    EXPECT_TRUE (isOfflineRoot (second));
    EXPECT_EQ (m.m_filesById.get (newId, nullptr), folder);
    EXPECT_EQ (m.m_filesById.get (oldWireId, nullptr), nullptr);
    EXPECT_EQ (m.m_offlineFilesById.get (oldId, nullptr), nullptr);

    // The rows: the folder's offline row gave way to a downloaded row; the children name the cloud parent.
    auto rows = offlineRows (*db);
    EXPECT_EQ (rows.count (oldId), 0u);
    for (auto* child : { first, second })
    {
        ASSERT_EQ (rows.count (child->m_id), 1u);
        EXPECT_EQ ((juce::int64)rows[child->m_id]["parent"], newId);
        EXPECT_FALSE ((bool)rows[child->m_id]["isParentLocal"]);
    }
    EXPECT_EQ (downloadedRows (*db).count (newId), 1u);
    EXPECT_EQ (db->getOfflinePackContent (-5 - 3, PackType::Collection), (juce::Array<long long> { newId }));
    // The path is looked up by wire id, so the entry has to move from the old key to the new one;
    // a leftover under the old id would still point at the folder.
    EXPECT_EQ (m.m_localPaths.get (newId, {}), folder->getItemAsFile().getFullPathName());
    EXPECT_TRUE (m.m_localPaths.get (oldWireId, {}).isEmpty());

    juce::Array<long long> below;
    db->getOfflineIdsByParent (newId, below);
    EXPECT_TRUE (below.contains (first->m_id) && below.contains (second->m_id));
}

// The switch writes a cloud row and takes away the offline row. This test makes the first of these
// fail and checks that the second does not happen, nor the change of the pack's content.
TEST_F (MediaLibEditsTest, AnUploadedFileWhoseCloudRowCannotBeWrittenKeepsItsLocalRow)
{
    auto& m = manager();
    auto* item = localItem ("Kept Take.wav");
    const auto oldId = item->m_id.load();
    const auto oldWireId = item->getLookupId();
    auto db = m.getDB();
    db->addMediaToPackOffline (-5 - 4, PackType::Collection, oldWireId);
    // The cloud row cannot be written, as when the process ends between the two writes.
    ASSERT_EQ (
        sqlite3_exec (db->getHandle(),
                      "CREATE TEMP TRIGGER refuse BEFORE INSERT ON DOWNLOADED_SOUNDS BEGIN SELECT RAISE(ABORT, 'refused'); END;",
                      nullptr, nullptr, nullptr),
        SQLITE_OK);

    m.updateFileIdAndState (item, 910000, "digest");
    sqlite3_exec (db->getHandle(), "DROP TRIGGER temp.refuse;", nullptr, nullptr, nullptr);

    // Still a local file kept for upload, as it was: never a file of neither kind, which the next start would
    // take for a new one and never send.
    EXPECT_EQ (offlineRows (*db).count (oldId), 1u);
    EXPECT_EQ (downloadedRows (*db).count (910000), 0u);
    // The pack still names the local wire id. Had it changed to 910000 on its own, it would point
    // at an item without a row.
    EXPECT_EQ (db->getOfflinePackContent (-5 - 4, PackType::Collection), (juce::Array<long long> { oldWireId }));
}

TEST_F (MediaLibEditsTest, AnUploadedItemIsFactoryOnlyForEditors)
{
    auto& m = manager();

    for (int permissions : { 0, 1, 2 })
    {
        user->permissions = permissions;
        auto* item = localItem ("Hit " + juce::String (permissions) + ".wav");
        // Set beforehand, as the switch copies this local hash to `m_previewHash` once the item is
        // a cloud item.
        item->m_localPreviewHash = "preview";
        m.updateFileIdAndState (item, 900000 + permissions, "digest");
        // Of the three values tried, 2 makes the item a factory item; 0 and 1 leave it an ordinary
        // one.
        EXPECT_EQ (item->m_factory, permissions == 2) << permissions;
        EXPECT_EQ (item->m_hash, "digest");
        EXPECT_EQ (item->m_previewHash, "preview");
        const juce::ScopedLock sl (m.m_downloadedLock);
        EXPECT_TRUE (m.m_downloadedFiles.contains (item));
    }
}

TEST_F (MediaLibEditsTest, AFailedUploadOnlyMarksTheItemLocal)
{
    auto& m = manager();
    auto* item = localItem ("Stays.wav");
    const auto id = item->m_id.load();
    // Starts from Uploading, the state an item has during its upload, so that the return to Local
    // can be seen.
    item->setFileState (MediaFileState::Uploading, false);

    // An id of 0 says that the upload failed, the same value `createFolder` returns on failure.
    // The digest is passed all the same and has to be ignored.
    m.updateFileIdAndState (item, 0, "digest");

    EXPECT_EQ (item->m_fileState.load(), MediaFileState::Local);
    EXPECT_TRUE (item->m_local);
    EXPECT_EQ (item->m_id, id);
    EXPECT_TRUE (item->m_hash.isEmpty()) << "the hash is not stored";
    EXPECT_TRUE (isOfflineRoot (item));
    EXPECT_EQ (offlineRows (*m.getDB()).count (id), 1u);
}

//==============================================================================
// Moves

TEST_F (MediaLibEditsTest, LocalItemsMoveAtOnceAndCloudItemsOnceTheServiceAgrees)
{
    auto& m = manager();
    auto* folder = cloudFolder ("Beats");
    auto* a = localItem ("A.wav");
    auto* b = localItem ("B.wav");
    auto* cloud = ownSounds (1).getFirst();
    auto* oldParent = cloud->getParent();
    service->forgetRequests();
    // Stopped first, so that finding it running after the move proves that the move armed it.
    m.m_offlineSyncTimer.stopTimer();

    m.moveMediaContentItems ({ a, cloud, b }, folder);

    // The local items are there at once, in memory and in their rows.
    EXPECT_EQ (a->getParent(), folder);
    EXPECT_EQ (b->getParent(), folder);
    auto rows = offlineRows (*m.getDB());
    // "parent" alone does not say which kind of id it holds; "isParentLocal" decides between a row
    // id and a cloud id, so the two must be written together.
    EXPECT_EQ ((juce::int64)rows[a->m_id]["parent"], folder->m_id);
    EXPECT_FALSE ((bool)rows[a->m_id]["isParentLocal"]);
    EXPECT_TRUE (m.m_offlineSyncTimer.isTimerRunning());

    auto task = lastRunningTask();
    ASSERT_TRUE (finished (task));
    // The move is a GET whose path has the ids in square brackets, followed by the folder's id.
    // One request is sent for the cloud item, and the two local items are not in it.
    const auto moves = requestsTo ("/folder/", "GET");
    ASSERT_EQ (moves.size(), 1);
    EXPECT_TRUE (pathOf (moves[0]).endsWith ("sounds/[" + juce::String (cloud->m_id) + "]/folder/" + juce::String (folder->m_id)))
        << pathOf (moves[0]);
    EXPECT_EQ (cloud->getParent(), folder);
    EXPECT_NE (cloud->getParent(), oldParent);
    EXPECT_EQ (cloud->m_fileState.load(), MediaFileState::Remote);
    EXPECT_EQ ((juce::int64)serviceRecord (cloud->m_id)["parent"], folder->m_id);
}

// While a move is under way the items show another state, so a failure must give each item back
// its own earlier one. The two items start with different states, which a reset of both to one
// fixed state would not survive.
TEST_F (MediaLibEditsTest, AFailedCloudMoveGivesTheItemsTheirStatesBack)
{
    auto& m = manager();
    auto* folder = cloudFolder ("Keep Out");
    auto items = ownSounds (2);
    items[1]->setFileState (MediaFileState::Local, false); // a downloaded item shows itself as local
    const auto before0 = items[0]->m_fileState.load();
    auto* parent0 = items[0]->getParent();

    for (const auto& fault : { faultRule (api ("sounds/*"), "status", 500, 1, "GET"),
                               faultRule (api ("sounds/*"), "body", R"({"results": false})", 1, "GET"),
                               faultRule (api ("sounds/*"), "body", "", 1, "GET") })
    {
        service->clearFaults();
        service->injectFault (fault);
        auto task = m.addFilesToFolderAsync (items, folder);
        ASSERT_TRUE (finished (task));
        // A refused move does not mark the job as failed, so the task's result does not tell
        // whether the items moved; their parents do.
        EXPECT_FALSE (task->m_failed.load());
        EXPECT_EQ (items[0]->m_fileState.load(), before0) << juce::JSON::toString (fault, true);
        EXPECT_EQ (items[1]->m_fileState.load(), MediaFileState::Local);
        EXPECT_EQ (items[0]->getParent(), parent0);
        // This request also fits the fault's pattern and method, but the move has already used up
        // its single count, so the real record is read.
        EXPECT_NE ((juce::int64)serviceRecord (items[0]->m_id)["parent"], folder->m_id);
    }
}

// Covers the moves that must change nothing: a folder into itself or below itself, an item into
// the folder it is in, and a cloud item into a local folder, for which the service has no id.
TEST_F (MediaLibEditsTest, MovesThatWouldLoopOrCrossToALocalFolderAreLeftAlone)
{
    auto& m = manager();
    auto* outer = localItem ("Outer", nullptr, true);
    auto* inner = localItem ("Inner", outer, true);
    auto* deepest = localItem ("Deepest", inner, true);
    auto* cloudOuter = cloudFolder ("Cloud Outer");
    auto* cloudInner = cloudFolder ("Cloud Inner", cloudOuter);
    auto* cloud = ownSounds (1).getFirst();
    service->forgetRequests();

    struct Case
    {
        VTMediaLibFile* item;
        VTMediaLibFile* folder;
        VTMediaLibFile* parentAfter;
    };
    const Case cases[] = {
        { outer, deepest, m.m_userFolder }, // into its own descendant
        { outer, outer, m.m_userFolder }, // into itself
        { inner, outer, outer }, // into its own parent
        { cloudOuter, cloudInner, cloudOuter->getParent() }, // a cloud folder into its descendant
        { cloud, inner, cloud->getParent() }, // a cloud item into a local folder
    };

    for (const auto& c : cases)
    {
        // Stopped for each case, so the check after the move does not see a timer armed by the
        // case before.
        m.m_offlineSyncTimer.stopTimer();
        m.moveMediaContentItems ({ c.item }, c.folder);
        EXPECT_EQ (c.item->getParent(), c.parentAfter) << c.item->m_title << " into " << c.folder->m_title;
        EXPECT_TRUE (m.m_offlineSyncTimer.isTimerRunning()) << "armed in every case";
    }

    // Climbs from the innermost folder to the top. Had a refused move been carried out after all,
    // a folder above would have `deepest` as its parent, and the ASSERT would stop the walk
    // instead of letting it go round for ever.
    for (auto* walker = deepest; walker != nullptr; walker = walker->getParent())
        ASSERT_NE (walker->getParent(), deepest);

    runMessageLoopFor (50);
    EXPECT_TRUE (requestsTo ("/folder/").isEmpty()) << "nothing was sent";
    // -7 is what the row of an item directly in the user's folder holds as its parent, so the
    // refused moves did not reach the database either.
    EXPECT_EQ ((juce::int64)offlineRows (*m.getDB())[outer->m_id]["parent"], -7);

    // The emulator refuses such a move too, and the manager leaves the folder where it was.
    auto task = m.addFilesToFolderAsync ({ cloudOuter }, cloudInner);
    // The asynchronous call refuses as well, yet still returns a task that ends normally, so a
    // caller can wait on it in the same way.
    ASSERT_TRUE (finished (task));
    EXPECT_TRUE (requestsTo ("/folder/").isEmpty()) << "not even asked";
    EXPECT_EQ (cloudInner->getParent(), cloudOuter);
}

// Three records describe where a local item is: its parent in memory, the list of offline roots
// and the stored ancestors. If a move updated just some of them, the item would be skipped by the
// synchronisation or found under its old folder.
TEST_F (MediaLibEditsTest, MovesKeepTheOfflineRootsAndTheAncestorRowsInStep)
{
    auto& m = manager();
    auto* localFolder = localItem ("Box", nullptr, true);
    auto* cloud = cloudFolder ("Shelf");
    auto* loose = localItem ("Loose.wav");
    auto* boxed = localItem ("Boxed.wav", localFolder);
    auto* deep = localItem ("Deep", localFolder, true);
    auto* deeper = localItem ("Deeper.wav", deep);

    // A local item under a local folder is no root; one whose new parent is a cloud folder is.
    m.moveMediaContentItems ({ loose }, localFolder);
    EXPECT_FALSE (isOfflineRoot (loose));
    m.moveMediaContentItems ({ boxed, loose }, cloud);
    EXPECT_TRUE (isOfflineRoot (boxed));
    EXPECT_TRUE (isOfflineRoot (loose));

    // The next synchronisation's work list has it once the cloud folder is synced, without a restart.
    cloud->m_synced = true;
    juce::Array<VTMediaLibFile*> roots;
    {
        const juce::ScopedLock sl (m.m_offlineRoots.getLock());
        // Copied under the lock, so the rules below work on a list of their own and the lock is
        // not held meanwhile.
        roots.addArray (m.m_offlineRoots);
    }
    const auto work = MediaLibSyncRules::localItemsToUpload (roots, false);
    EXPECT_TRUE (work.contains (boxed));
    EXPECT_TRUE (work.contains (loose));

    // A local folder moved below another: its own rows and those of everything below it follow.
    auto* target = localItem ("Archive", nullptr, true);
    m.moveMediaContentItems ({ deep }, target);
    EXPECT_FALSE (isOfflineRoot (deep));
    auto db = m.getDB();
    // `getOfflineIdsByParent` answers with everything below a folder, not just its direct
    // children: "Deeper.wav" lies two levels under "Archive" and must be listed there. Local
    // parents are asked for by lookup id, while the "parent" column of a row has the plain row id.
    juce::Array<long long> belowTarget, belowOldFolder;
    db->getOfflineIdsByParent (target->getLookupId(), belowTarget);
    db->getOfflineIdsByParent (localFolder->getLookupId(), belowOldFolder);
    EXPECT_TRUE (belowTarget.contains (deep->m_id));
    EXPECT_TRUE (belowTarget.contains (deeper->m_id));
    EXPECT_FALSE (belowOldFolder.contains (deep->m_id));
    EXPECT_FALSE (belowOldFolder.contains (deeper->m_id));
    EXPECT_EQ ((juce::int64)offlineRows (*db)[deep->m_id]["parent"], target->m_id);
    EXPECT_TRUE ((bool)offlineRows (*db)[deep->m_id]["isParentLocal"]);

    // Moving it out again to a cloud folder makes it a root again.
    m.moveMediaContentItems ({ deep }, cloud);
    // The folder is a root again, but the file inside it is not: its parent is still a local
    // folder, and it goes along with that one.
    EXPECT_TRUE (isOfflineRoot (deep));
    EXPECT_FALSE (isOfflineRoot (deeper));
}

TEST_F (MediaLibEditsTest, AMovedItemLeavesTheListModelsAndJoinsTheFolder)
{
    auto& m = manager();
    auto* folder = cloudFolder ("Models");
    auto* local = localItem ("Listed.wav");
    auto model = m.getListModel (MediaType::Saved);
    ASSERT_NE (model, nullptr);
    {
        const juce::ScopedLock sl (model->getLock());
        // Put into the list by hand, so there is something for the move to take out.
        model->m_items.add (local);
    }
    // Fetched before the move, so the check below proves that an existing model is updated and not
    // that a new one is filled correctly.
    auto content = folder->getContentModel();

    m.moveMediaFile (local, folder);

    {
        const juce::ScopedLock sl (model->getLock());
        EXPECT_FALSE (model->m_items.contains (local));
    }
    {
        const juce::ScopedLock sl (content->getLock());
        EXPECT_TRUE (content->m_items.contains (local));
    }
    {
        const juce::ScopedLock sl (m.m_userFolder->m_contentLock);
        EXPECT_FALSE (m.m_userFolder->m_content.contains (local));
    }
    // The path follows the item to its new folder while the key stays the same, since a move does
    // not change the lookup id.
    EXPECT_EQ (m.m_localPaths.get (local->getLookupId(), {}), local->getItemAsFile().getFullPathName());
}

//==============================================================================
// Synced folders

TEST_F (MediaLibEditsTest, OnlyFoldersWhoseFlagDiffersAreSyncedAndStored)
{
    auto& m = manager();
    auto* already = localItem ("Already", nullptr, true);
    already->m_synced = true;
    auto* local = localItem ("Fresh", nullptr, true);
    auto* cloud = cloudFolder ("Remote Set");
    // The helper created the directory, so it is removed here; finding it again below proves that
    // syncing makes it.
    local->getItemAsFile().deleteRecursively();
    ItemListener heardAlready (already), heardLocal (local);

    m.m_offlineSyncTimer.stopTimer();
    m.syncFolders ({}, true);
    EXPECT_FALSE (m.m_offlineSyncTimer.isTimerRunning()) << "an empty list does nothing";

    m.syncFolders ({ already, local, cloud }, true);
    EXPECT_TRUE (m.m_offlineSyncTimer.isTimerRunning());
    EXPECT_TRUE (local->m_synced);
    EXPECT_TRUE (cloud->m_synced);
    EXPECT_TRUE (local->getItemAsFile().isDirectory());
    EXPECT_TRUE (cloud->getItemAsFile().isDirectory());
    EXPECT_TRUE ((bool)offlineRows (*m.getDB())[local->m_id]["synced"]);
    EXPECT_TRUE ((bool)downloadedRows (*m.getDB())[cloud->m_id]["synced"]);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return heardLocal.changed.load() == 1; }));
    // Checked after the notification of `local` has arrived. `already` comes earlier in the list,
    // so a change posted for it would have been heard by now.
    EXPECT_EQ (heardAlready.changed.load(), 0);

    m.syncFolders ({ local }, false);
    EXPECT_FALSE (local->m_synced);
    EXPECT_FALSE ((bool)offlineRows (*m.getDB())[local->m_id]["synced"]);
}

// Two ways out of the user's folder are tried: a path that lies elsewhere, and one that looks
// inside but passes through a link. In both the folder is still marked as synced; just the
// directory on disk is not created.
TEST_F (MediaLibEditsTest, SyncingNeverCreatesAFolderOutsideTheUsersFolder)
{
    auto& m = manager();
    const auto outside = makeTempFolder ("outside").getChildFile ("Elsewhere");
    auto* folder = localItem ("Placed", nullptr, true);
    folder->m_localFile = outside;

    m.syncFolders ({ folder }, true);
    EXPECT_TRUE (folder->m_synced);
    EXPECT_FALSE (outside.exists());

    // A folder inside the user's folder in name, reached through a link that leads out of it.
    const auto target = makeTempFolder ("link-target");
    const auto link = m.m_userFolder->getItemAsFile().getChildFile ("Linked");
    ASSERT_TRUE (target.createSymbolicLink (link, true));
    auto* linked = localItem ("Through Link", nullptr, true);
    // The folder made by the helper is an ordinary one, so it is removed and the item is pointed
    // at a path below the link instead.
    linked->getItemAsFile().deleteRecursively();
    linked->m_localFile = link.getChildFile ("Sub");

    m.syncFolders ({ linked }, true);
    EXPECT_TRUE (linked->m_synced);
    // Looks in the link's target, because that is where a directory created through the link would
    // appear.
    EXPECT_FALSE (target.getChildFile ("Sub").exists());
}

//==============================================================================
// Packs and collections

TEST_F (MediaLibEditsTest, PackMembershipReachesTheItemsAndThePacksRecord)
{
    auto& m = manager();
    auto* local = localItem ("Member.wav");
    auto* cloud = ownSounds (1).getFirst();

    // Without a pack the call does nothing, even for an item that is loaded.
    m.updateSoundsBinds (nullptr, { local->getLookupId() }, false, packListLock);
    EXPECT_EQ (local->m_packId, 0);

    auto pack = std::make_shared<VTSoundPack>();
    pack->id = 3;
    pack->offline = true;
    pack->type = PackType::Pack;
    pack->name = "Offline Pack";
    pack->getThumbnail()->setThumbnailURL ("https://images.example/pack.png");
    auto db = m.getDB();
    // The membership is stored beforehand under the pack's wire id, -5 - 3 = -8, the same number
    // the items get as `m_packId` below.
    db->addMediaToPackOffline (-8, PackType::Pack, local->getLookupId());

    ItemListener heard (local);
    // The last id belongs to no loaded item and must be passed over without stopping the others.
    // Of the two members that are found, just the local one counts in `offlineItems`, which
    // therefore ends at 1.
    m.updateSoundsBinds (pack, { local->getLookupId(), cloud->getLookupId(), 123456789 }, false, packListLock);
    EXPECT_EQ (local->m_packId, -8);
    EXPECT_EQ (cloud->m_packId, -8);
    EXPECT_EQ (pack->offlineItems, 1);
    EXPECT_EQ (local->getThumbnail()->getURL(), "https://images.example/pack.png");
    EXPECT_EQ ((juce::int64)offlineRows (*db)[local->m_id]["pack_id"], -8);
    EXPECT_EQ ((juce::int64)downloadedRows (*db)[cloud->m_id]["pack_id"], -8);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return heard.changed.load() == 1; }));

    // The flag turns the call into a removal: the same item loses the pack in memory and its row
    // goes back to 0, which stands for no pack.
    m.updateSoundsBinds (pack, { local->getLookupId() }, true, packListLock);
    EXPECT_EQ (local->m_packId, 0);
    EXPECT_EQ ((juce::int64)offlineRows (*db)[local->m_id]["pack_id"], 0);

    // Ids that are not loaded: the pack's record is still stored.
    auto cloudPack = std::make_shared<VTSoundPack>();
    cloudPack->id = 77;
    cloudPack->type = PackType::Pack;
    cloudPack->name = "Cloud Pack";
    m.updateSoundsBinds (cloudPack, { 99999999 }, false, packListLock);
    bool stored = false;
    for (const auto& record : db->getDownloadedPacks())
        stored = stored || (int)record["id"] == 77;
    EXPECT_TRUE (stored);
}

// An item can be in a pack and in collections at once, but shows one picture. That of the pack has
// priority, and a collection's picture is used just for an item without a pack.
TEST_F (MediaLibEditsTest, CollectionMembershipKeepsThePacksPicture)
{
    auto& m = manager();
    auto* inPack = localItem ("In Pack.wav");
    auto* loose = localItem ("Loose.wav");
    inPack->m_packId = 501;
    inPack->getThumbnail()->setThumbnailURL ("https://images.example/501.png");

    auto collection = std::make_shared<VTSoundPack>();
    collection->id = 40;
    collection->type = PackType::Collection;
    collection->name = "Mine";
    collection->getThumbnail()->setThumbnailURL ("https://images.example/40.png");

    m.updateSoundsBinds (collection, { inPack->getLookupId(), loose->getLookupId() }, false, packListLock);
    EXPECT_EQ (inPack->m_collectionId, 40);
    EXPECT_EQ (inPack->m_collectionIds, (juce::Array<juce::int64> { 40 }));
    EXPECT_EQ (inPack->getThumbnail()->getURL(), "https://images.example/501.png");
    EXPECT_EQ (loose->getThumbnail()->getURL(), "https://images.example/40.png");

    m.updateSoundsBinds (collection, { inPack->getLookupId() }, true, packListLock);
    EXPECT_EQ (inPack->m_collectionId, 0);
    EXPECT_TRUE (inPack->m_collectionIds.isEmpty());
}

TEST_F (MediaLibEditsTest, CloudItemsWhoseIdsShareTheirLow32BitsAreAllStored)
{
    auto& m = manager();
    auto* low = ownSounds (1).getFirst();
    auto* object = new juce::DynamicObject();
    // Adds 2^32, so both ids are the same in their low 32 bits: 12 and 4294967308 would become one
    // number if an id were cut to an int on the way, and one row would replace the other.
    object->setProperty ("id", (juce::int64)low->m_id + 4294967296LL);
    object->setProperty ("title", "Wide Id");
    object->setProperty ("filename", "Wide Id.wav");
    object->setProperty ("type", "file");
    auto* wide = cloudItem (juce::var (object));

    auto collection = std::make_shared<VTSoundPack>();
    collection->id = 41;
    collection->type = PackType::Collection;
    m.updateSoundsBinds (collection, { wide->getLookupId(), low->getLookupId() }, false, packListLock);

    const auto rows = downloadedRows (*m.getDB());
    ASSERT_EQ (rows.count (low->m_id), 1u);
    ASSERT_EQ (rows.count (wide->m_id), 1u);
    EXPECT_EQ ((juce::int64)rows.at (wide->m_id)["collection_id"], 41);
    EXPECT_EQ ((juce::int64)rows.at (low->m_id)["collection_id"], 41);
}

//==============================================================================
// Tags on items: a tag is its key wherever an item holds it

TEST_F (MediaLibEditsTest, ATagTakenOffAfterALoadChangedItLeavesTheSoundItsRecordAndTheService)
{
    auto& m = manager();
    const auto tags = serviceTags (3);
    auto* cloud = ownSounds (1).getFirst();
    auto* local = localItem ("Tagged.wav");
    bindNow ({ cloud, local }, tags, true);

    // The keys are read from the tags before the load. The objects are replaced later, but the
    // keys stay, and the rest of the test relies on them.
    const juce::Array<int> allKeys { tags[0]->id, tags[1]->id, tags[2]->id };
    ASSERT_EQ (styleKeys (offlineRows (*m.getDB())[local->m_id]["style"]), allKeys);
    for (auto key : allKeys)
        ASSERT_TRUE (styleKeys (serviceRecord (cloud->m_id)["style"]).contains (key)) << key;

    // A load that renames the first tag and gives the second other aliases: each is a new object in the list.
    auto answer = storedTagList();
    ASSERT_TRUE (answer["results"].isArray());
    // Two kinds of change are made, a new name and new aliases, because either must lead to a new
    // object. The third tag is left as it is and shows later that taking off the others does not
    // touch it.
    for (auto& element : *answer["results"].getArray())
    {
        if ((int)element["id"] == tags[0]->id)
            element.getDynamicObject()->setProperty ("value", "Renamed Meanwhile");
        else if ((int)element["id"] == tags[1]->id)
            element.getDynamicObject()->setProperty ("aliases", "otherAlias");
    }
    service->injectFault (faultRule (api ("sounds/styles"), "body", juce::JSON::toString (answer, true), 0, "GET"));
    loadTagsNow();
    service->clearFaults();
    const auto renamed = m.accessTagByID (tags[0]->id);
    const auto realiased = m.accessTagByID (tags[1]->id);
    // Objects are compared here, not keys: the test needs the list to hold new objects, otherwise
    // taking the tags off by pointer would work as well and prove nothing.
    ASSERT_NE (renamed, tags[0]);
    ASSERT_NE (realiased, tags[1]);
    ASSERT_EQ (renamed->value, "Renamed Meanwhile");

    // Both sounds show the new name, and write it with their key.
    for (auto* item : { cloud, local })
    {
        EXPECT_TRUE (item->getCurrentTags().contains (renamed)) << item->m_title;
        EXPECT_FALSE (item->getCurrentTags().contains (tags[0])) << item->m_title;
    }
    // Formatted from the old object on purpose. The current name comes out, so the name is looked
    // up by key and not taken from the object passed in.
    EXPECT_EQ (VTMediaLibFile::formatTags ({ tags[0] }), "Renamed Meanwhile");
    EXPECT_TRUE (juce::String (local->getDataText())
                     .contains (R"({"name": "Renamed Meanwhile", "style_id": )" + juce::String (tags[0]->id)))
        << local->getDataText();

    // Taken off with the list's current objects, as the tag editor and the manager's unbinding name them.
    bindNow ({ cloud, local }, { renamed, realiased }, false);

    // Checked by key. The items were given the old objects and the removal named the new ones, so
    // a comparison of pointers would have left both tags in place.
    for (auto* item : { cloud, local })
    {
        EXPECT_FALSE (item->carriesTag (tags[0]->id)) << item->m_title;
        EXPECT_FALSE (item->carriesTag (tags[1]->id)) << item->m_title;
        EXPECT_TRUE (item->carriesTag (tags[2]->id)) << item->m_title;
    }

    EXPECT_EQ (styleKeys (offlineRows (*m.getDB())[local->m_id]["style"]), juce::Array<int> ({ tags[2]->id }));
    const auto left = styleKeys (serviceRecord (cloud->m_id)["style"]);
    EXPECT_FALSE (left.contains (tags[0]->id));
    EXPECT_FALSE (left.contains (tags[1]->id));
    EXPECT_TRUE (left.contains (tags[2]->id));
}

TEST_F (MediaLibEditsTest, ASoundKeepsItsTagKeysWhileTheTagListLacksThemAndAnEditWritesThemAll)
{
    const auto tags = serviceTags (4);
    const juce::Array<int> firstThree { tags[0]->id, tags[1]->id, tags[2]->id };
    auto* local = localItem ("Kept.wav");
    // Saved because deleting the manager ends its items: `local` must not be used after that, and
    // the row id is what finds the sound again in the new manager.
    const auto localId = local->m_id.load();
    bindNow ({ local }, { tags[0], tags[1], tags[2] }, true);
    ASSERT_EQ (styleKeys (offlineRows (*manager().getDB())[localId]["style"]), firstThree);

    // The next start finds a stored list of no tags, and the service's list cannot be had.
    manager().removeListener (&listener);
    // The listener is removed before this, since TearDown would look for it on the new instance.
    // The message loop then runs briefly for what is still queued, and the cleared flag makes the
    // next `manager()` settle the new one.
    MediaLibManager::deleteInstance();
    runMessageLoopFor (20);
    managerReady = false;
    const auto misc = FoldersManager::getFolder (FoldersManager::FolderType::MISC, true);
    // Both stored files are dealt with, so that the new manager starts with no tags, and the fault
    // is set before `manager()` is called because the start-up itself loads the list from the
    // service.
    misc.getChildFile ("tags_b").deleteFile();
    ASSERT_TRUE (misc.getChildFile ("tags").replaceWithText (R"({"results": []})"));
    service->injectFault (faultRule (api ("sounds/styles"), "status", 503, 0, "GET"));
    auto& m = manager();
    ASSERT_EQ (m.m_tagsModel->size(), 0);

    auto* reloaded = m.m_offlineFilesById.get (localId, nullptr);
    ASSERT_NE (reloaded, nullptr);
    for (auto key : firstThree)
        EXPECT_TRUE (reloaded->carriesTag (key)) << key << ": kept while the list does not know it";
    // The item holds the keys, and `getCurrentTags` gives those the list can resolve. An empty
    // answer here does not mean that the item has no tags, so nothing may write it back as the
    // item's tags.
    EXPECT_TRUE (reloaded->getCurrentTags().isEmpty()) << "shown once the list knows them";

    // A cloud sound listed meanwhile keeps its keys too.
    auto* object = new juce::DynamicObject();
    object->setProperty ("id", 990077);
    object->setProperty ("title", "Listed meanwhile");
    object->setProperty ("style", juce::JSON::parse (R"([{"style_id": )" + juce::String (tags[0]->id) + "}]"));
    auto* cloud = cloudItem (juce::var (object));
    EXPECT_TRUE (cloud->carriesTag (tags[0]->id));

    // Once the service answers, the sounds show their tags; one more tag written keeps the others.
    service->clearFaults();
    loadTagsNow();
    ASSERT_GT (m.m_tagsModel->size(), 0);
    EXPECT_EQ (reloaded->getCurrentTags().size(), 3);
    EXPECT_EQ (cloud->getCurrentTags().size(), 1);

    // The dangerous step: writing one more tag rewrites the whole "style" array. All four keys
    // must come out in order, the three from before the restart first, or tags would be lost
    // without the user having removed them.
    bindNow ({ reloaded }, { m.accessTagByID (tags[3]->id) }, true);
    EXPECT_EQ (styleKeys (offlineRows (*m.getDB())[localId]["style"]),
               juce::Array<int> ({ tags[0]->id, tags[1]->id, tags[2]->id, tags[3]->id }));
}
