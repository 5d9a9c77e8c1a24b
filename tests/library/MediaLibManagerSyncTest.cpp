// The offline synchronisation against the emulator: what it uploads, which edits it pushes and how, what it
// keeps for the next run, the repair of lost pack records, and the lock order of that repair.
#include "TransferTestSupport.h"

#include "database/DBWrapper.h"
#include "library/LibraryFiles.h"
#include "server/TaskQueue.h"

#include <functional>
#include <thread>
#include <utility>

using namespace vt::test;

namespace
{
juce::var object (std::initializer_list<std::pair<const char*, juce::var>> members)
{
    return jsonObject (members);
}
} // namespace

class MediaLibSyncTest : public LibraryTransfersTest
{
protected:
    void TearDown() override
    {
        if (std::exchange (signedInAsEditor, false))
            VTAPI::getInstance()->setToken (service->signIn());

        SoundPacksManager::deleteInstance();
        LibraryTransfersTest::TearDown();
    }

    /** The manager, with the runs of the synchronisation that its start-up queues over. */
    MediaLibManager& syncManager()
    {
        auto& m = manager();
        EXPECT_TRUE (
            runMessageLoopUntil ([&] { return !m.m_offlineSyncTimer.isTimerRunning() && isIdle (*m.m_offlineSyncTask); }, 15000));
        service->forgetRequests();
        return m;
    }

    /** Queues one run of the synchronisation as its timer does and waits for its end; the run's result. What is
        given as `meanwhile` is called at each look at the run while it is waited for. */
    bool runSync (
        MediaLibManager& m, const std::function<void()>& meanwhile = [] {})
    {
        auto task = m.m_offlineSyncTask;
        // The queue lets go of the last run a little after its end: until then it takes no new run.
        EXPECT_TRUE (runMessageLoopUntil (
            [&]
            {
                meanwhile();
                if (!isIdle (*task))
                    return false;

                task->reset();
                return m.addPullTask (task);
            },
            15000));
        EXPECT_TRUE (runMessageLoopUntil (
            [&]
            {
                meanwhile();
                const juce::ScopedLock sl (m.m_alerts.getLock());
                return isIdle (*task) && !m.m_pullTasks.contains (task);
            },
            30000));
        runMessageLoopFor (20);
        return !task->m_failed;
    }

    /** A local item (as an import makes it) for a new file or folder below the parent. */
    VTMediaLibFile* localItem (const juce::String& fileName, VTMediaLibFile* parent, bool synced,
                               const juce::String& soundType = "one_shot")
    {
        auto& m = manager();
        const bool folder = soundType.isEmpty();
        const auto place = (parent != nullptr ? parent : m.m_userFolder)->getItemAsFile();
        const auto file = place.getChildFile (fileName);
        place.createDirectory();

        if (folder)
            file.createDirectory();
        else
            file.replaceWithText ("sound " + fileName);

        auto data = object ({ { "type", folder ? "folder" : "file" },
                              { "title", file.getFileNameWithoutExtension() },
                              { "filename", fileName },
                              { "filetype", folder ? "" : "sound" },
                              { "soundtype", soundType },
                              { "is_viewable", true },
                              { "local", true },
                              { "synced", synced },
                              { "size", folder ? 0 : file.getSize() },
                              { "relativePath", LibraryFiles::getPathInUserFolder (file) } });

        auto* item = m.createMediaFile (data, parent != nullptr ? parent : m.m_userFolder);
        item->m_id = m.getDB()->addOfflineFile (item, parent, {});
        m.m_offlineFilesById.set (item->m_id, item);
        m.m_filesById.set (item->getLookupId(), item);

        if (parent != nullptr)
            parent->addContentFile (item, false);
        else
            m.m_offlineRoots.add (item);

        return item;
    }

    /** A downloaded cloud item of the pack, known to the manager but not asked for. */
    VTMediaLibFile* downloadedItem (juce::int64 id, juce::int64 packId, bool isFolder = false)
    {
        auto& m = manager();
        auto data = object ({ { "id", id },
                              { "type", isFolder ? "folder" : "file" },
                              { "title", "item " + juce::String (id) },
                              { "filename", "item" + juce::String (id) + (isFolder ? "" : ".wav") },
                              { "filetype", isFolder ? "" : "sound" },
                              { "soundtype", isFolder ? "" : "one_shot" },
                              { "is_viewable", true },
                              { "pack_id", packId },
                              { "size", 1000 } });
        auto* item = m.createMediaFile (data, m.m_userFolder);
        m.m_filesById.set (item->getLookupId(), item);
        const juce::ScopedLock sl (m.m_downloadedLock);
        m.m_downloadedFiles.add (item);
        return item;
    }

    /** A pack the packs manager knows. */
    std::shared_ptr<VTSoundPack> knownPack (int id)
    {
        auto pack = std::make_shared<VTSoundPack> (
            object ({ { "id", id }, { "type", "pack" }, { "name", "Pack " + juce::String (id) } }));
        pack->type = PackType::Pack;
        SoundPacksManager::getInstance()->addPackById (pack);
        return pack;
    }

    /** The file names of the uploads the emulator was asked to register. */
    juce::StringArray registeredUploads()
    {
        juce::StringArray names;

        for (const auto& request : requestsTo ("sounds/upload/", "POST"))
            for (const auto& registration : formValues (request, "soundfile"))
                names.add (juce::JSON::parse (registration)["filename"].toString());

        return names;
    }

    bool uploadRegistered (const juce::String& fileName) { return registeredUploads().contains (fileName); }

    static bool editRecorded (juce::int64 id)
    {
        for (const auto& row : DBWrapper().getEditedSounds())
            if ((juce::int64)row["id"] == id)
                return true;

        return false;
    }

    /** A tag created while the service did not take it, as the manager keeps one. */
    std::shared_ptr<VTMediaLibTag> offlineTag (const juce::String& name, TagType type)
    {
        auto& m = manager();
        auto tag = std::make_shared<VTMediaLibTag> (0, type, name, juce::StringArray(), 2);
        tag->id = (int)m.getDB()->addOfflineTag (tag);
        tag->offline = true;
        EXPECT_GT (tag->id, 0);
        m.addNewTags ({ tag });
        return tag;
    }

    /** Requests from now on come from the account with the factory right (which may create tags), until the
        end of the test. */
    void signInAsEditor()
    {
        signedInAsEditor = true;
        VTAPI::getInstance()->setToken (service->signIn (DevService::editorEmail, DevService::editorPassword));
    }

    EditTagsFlag editTags;
    bool signedInAsEditor = false;
};

//==============================================================================
TEST_F (MediaLibSyncTest, OfflineAtTheStartReturnsFalseAndChangesNothing)
{
    auto& m = syncManager();
    auto* loose = localItem ("loose-synced.wav", nullptr, true);
    auto tag = offlineTag ("offline genre", TagType::Genre);
    auto* edited = downloadedItem (990001, 0);
    m.editSoundOffline (edited);

    setOnline (false);
    m.m_offlineSyncTask->setMessage ("before", VTIcomoonIcons::NONE);
    EXPECT_FALSE (runSync (m));

    // (Checked while still offline: online again arms the next run.)
    EXPECT_NE (m.m_offlineSyncTask->m_message.get(), "Syncing...");
    EXPECT_TRUE (requestsTo ("/api/").isEmpty());
    EXPECT_TRUE (tag->offline);
    EXPECT_TRUE (m.m_editedFiles.contains (edited));
    EXPECT_TRUE (editRecorded (990001));
    EXPECT_EQ (loose->m_fileState, MediaFileState::Local);
    EXPECT_TRUE (loose->m_local);
}

TEST_F (MediaLibSyncTest, TheWorkListTakesSyncedContentInstrumentsWithUploadsOnAndChangedDownloads)
{
    auto& m = syncManager();

    // An unsynced folder holding a synced folder with a file, and a loose file of its own.
    auto* outer = localItem ("outer", nullptr, false, {});
    auto* inner = localItem ("inner", outer, true, {});
    auto* innerFile = localItem ("inner.wav", inner, false);
    auto* outerFile = localItem ("outer.wav", outer, false);
    auto* syncedRoot = localItem ("synced.wav", nullptr, true);
    auto* looseRoot = localItem ("loose.wav", nullptr, false);
    auto* preset = localItem ("preset.vtp", nullptr, false, "instruments");

    auto* unchanged = downloadedItem (990010, 0);
    auto* changedFile = downloadedItem (990011, 0);
    auto* changedPreview = downloadedItem (990012, 0);
    unchanged->m_hash = unchanged->m_localHash = "aa";
    changedFile->m_hash = "aa";
    changedFile->m_localHash = "bb";
    changedPreview->m_previewHash = "cc";
    changedPreview->m_localPreviewHash = "dd";

    struct Case
    {
        juce::var uploadMedia;
        juce::Array<VTMediaLibFile*> expected;
    };

    const Case cases[] = {
        { juce::var(), { syncedRoot, preset, inner, changedFile, changedPreview } }, // never set: on
        { true, { syncedRoot, preset, inner, changedFile, changedPreview } },
        { false, { syncedRoot, inner, changedFile, changedPreview } },
    };

    for (const auto& c : cases)
    {
        if (!c.uploadMedia.isVoid())
            m.getDB()->setSetting (DBUserSetting::UPLOAD_MEDIA, c.uploadMedia);

        const auto work = m.offlineSyncWorkList();
        EXPECT_EQ (work, c.expected) << c.uploadMedia.toString();
        EXPECT_FALSE (work.contains (outer));
        EXPECT_FALSE (work.contains (outerFile));
        EXPECT_FALSE (work.contains (innerFile)); // goes up with its synced folder
        EXPECT_FALSE (work.contains (looseRoot));
        EXPECT_FALSE (work.contains (unchanged));
    }
}

TEST_F (MediaLibSyncTest, ARunUploadsTheSyncedContentOfAnUnsyncedFolderOnly)
{
    auto& m = syncManager();
    auto* outer = localItem ("unsynced-outer", nullptr, false, {});
    auto* inner = localItem ("synced-inner", outer, true, {});
    auto* innerFile = localItem ("inside-synced.wav", inner, false);
    auto* outerFile = localItem ("outside-synced.wav", outer, false);
    localItem ("loose-unsynced.wav", nullptr, false);

    EXPECT_TRUE (runSync (m));

    EXPECT_TRUE (uploadRegistered ("inside-synced.wav")) << registeredUploads().joinIntoString (" | ");
    EXPECT_FALSE (uploadRegistered ("outside-synced.wav"));
    EXPECT_FALSE (uploadRegistered ("loose-unsynced.wav"));
    EXPECT_FALSE (innerFile->m_local);
    EXPECT_FALSE (inner->m_local);
    // The outer folder is made on the service only to hold the synced folder (the upload makes the local
    // folders above what it sends); its own file stays here.
    EXPECT_TRUE (outerFile->m_local);
}

TEST_F (MediaLibSyncTest, WithUploadsOffOnlyTagsAndEditsArePushed)
{
    auto& m = syncManager();
    user->permissions = 1;
    editTags.set (true);
    m.getDB()->setSetting (DBUserSetting::UPLOAD_MEDIA, false);
    localItem ("synced-but-off.wav", nullptr, true);
    auto* changed = downloadedItem (990020, 0);
    changed->m_hash = "aa";
    changed->m_localHash = "bb";

    offlineTag ("pushed genre", TagType::Genre);
    const auto own = serviceList ("personal", "sound");
    ASSERT_FALSE (own.isEmpty());
    auto* edited = cloudItem (own.getFirst());
    edited->m_tempo = 97;
    m.editSoundOffline (edited);

    EXPECT_TRUE (runSync (m));
    editTags.set (false);

    EXPECT_TRUE (registeredUploads().isEmpty());
    const auto tagRequests = requestsTo ("/api/v3/sounds/styles", "POST");
    ASSERT_EQ (tagRequests.size(), 1);
    EXPECT_EQ (formValues (tagRequests.getFirst(), "value"), juce::StringArray ("pushed genre"));
    EXPECT_EQ (requestsTo ("sounds/" + juce::String (edited->m_id), "PATCH").size(), 1);
    EXPECT_FALSE (m.m_editedFiles.contains (edited));
    EXPECT_FALSE (editRecorded (edited->m_id));
}

TEST_F (MediaLibSyncTest, PermissionsDecideBetweenFullEditsAndTheFavouriteOnly)
{
    auto& m = syncManager();
    const auto factory = serviceList ("factory", "sound").getFirst();
    const auto own = serviceList ("personal", "sound").getFirst();
    ASSERT_TRUE (factory.isObject());
    ASSERT_TRUE (own.isObject());

    struct Case
    {
        int permissions;
        const char* kind; // "factory", "shared" or "own"
        bool fullEdit;
    };

    const Case cases[] = {
        { 2, "factory", true }, { 2, "shared", true }, { 2, "own", true },      { 0, "factory", false },
        { 0, "shared", false }, { 0, "own", true },    { 1, "factory", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.permissions) + " " + c.kind);
        user->permissions = c.permissions;
        const juce::String kind (c.kind);
        auto* item = cloudItem (kind == "own" ? own : factory);
        item->m_factory = kind == "factory";
        item->m_shared = kind == "shared";
        item->m_favourite = !item->m_favourite;
        m.editSoundOffline (item);
        service->forgetRequests();

        runSync (m);

        const auto id = juce::String (item->m_id);
        EXPECT_EQ (requestsTo ("sounds/" + id, "PATCH").size(), c.fullEdit ? 1 : 0);
        EXPECT_EQ (requestsTo ("sounds/favorites/" + id).size(), c.fullEdit ? 0 : 1);

        // What the emulator did not take stays for the next run; the rest is gone.
        m.m_editedFiles.removeAllInstancesOf (item);
        m.getDB()->removeEditedSound (item);
    }
}

TEST_F (MediaLibSyncTest, ARefusedOrUnclearEditStaysForTheNextRun)
{
    auto& m = syncManager();
    const auto own = serviceList ("personal", "sound");
    ASSERT_FALSE (own.isEmpty());
    auto* item = cloudItem (own.getFirst());
    const auto path = "/api/v3/sounds/" + juce::String (item->m_id);

    struct Case
    {
        const char* kind;
        juce::var value;
    };

    const Case cases[] = {
        { "status", 500 },    { "body", R"({"error": "refused"})" }, { "body", R"({"success": false})" }, { "body", "" },
        { "not_json", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.kind) + " " + c.value.toString());
        item->m_tempo = 80;
        m.editSoundOffline (item);
        service->injectFault (faultRule (path, c.kind, c.value, 1, "PATCH"));
        service->forgetRequests();

        EXPECT_TRUE (runSync (m));

        EXPECT_EQ (requestsTo ("sounds/" + juce::String (item->m_id), "PATCH").size(), 1);
        EXPECT_TRUE (m.m_editedFiles.contains (item));
        EXPECT_TRUE (editRecorded (item->m_id));
        EXPECT_EQ (item->m_fileState, MediaFileState::Remote);
        service->clearFaults();
    }

    // A clear success drops it, from the list and from the table.
    EXPECT_TRUE (runSync (m));
    EXPECT_FALSE (m.m_editedFiles.contains (item));
    EXPECT_FALSE (editRecorded (item->m_id));
}

TEST_F (MediaLibSyncTest, AnOfflineTagTheServiceRefusesStaysOfflineUntilItIsTaken)
{
    auto& m = syncManager();
    user->permissions = 1;
    editTags.set (true);
    auto tag = offlineTag ("refused mood", TagType::Mood);
    const auto key = tag->getLookupId();
    service->injectFault (faultRule ("/api/v3/sounds/styles", "status", 500, 0, "POST"));

    // Refused twice: kept each time, under its key and with its record.
    for (int run = 0; run < 2; ++run)
    {
        service->forgetRequests();
        EXPECT_TRUE (runSync (m));
        EXPECT_EQ (requestsTo ("/api/v3/sounds/styles", "POST").size(), 1);
        EXPECT_TRUE (tag->offline);
        EXPECT_EQ (m.accessTagByID (key), tag);
        EXPECT_EQ (DBWrapper().getOfflineTags().size(), 1);
    }

    // Taken (from an account that may create tags): a service tag now, its offline record gone.
    service->clearFaults();
    signInAsEditor();
    EXPECT_TRUE (runSync (m));
    editTags.set (false);
    EXPECT_FALSE (tag->offline);
    EXPECT_GT (tag->id, 0);
    EXPECT_EQ (m.accessTagByID (tag->id), tag);
    EXPECT_EQ (m.accessTagByID (key), nullptr);
    EXPECT_TRUE (DBWrapper().getOfflineTags().isEmpty());
}

TEST_F (MediaLibSyncTest, OfflineTagsPushedWhileTheTagsAreLoadedAgainAreEachTakenOnce)
{
    // The tag load refreshes the known tags on its own thread while a run of the synchronisation reads and
    // changes them: loads are started again and again for as long as several runs go on.
    auto& m = syncManager();
    user->permissions = 1;
    editTags.set (true);
    signInAsEditor();
    juce::Array<std::shared_ptr<VTMediaLibTag>> pushed;
    for (int i = 0; i < 8; ++i)
        pushed.add (offlineTag ("overlapping mood " + juce::String (i), TagType::Mood));

    int loads = 0;
    const auto loadAgain = [&]
    {
        if (!m.m_loadTagsTask->isThreadRunning())
        {
            m.m_loadTagsTask->start();
            ++loads;
        }
    };

    for (int run = 0; run < 6; ++run)
        EXPECT_TRUE (runSync (m, loadAgain));

    EXPECT_TRUE (runMessageLoopUntil ([&] { return !m.m_loadTagsTask->isThreadRunning(); }, 15000));
    editTags.set (false);

    EXPECT_GT (loads, 1);
    EXPECT_EQ (requestsTo ("/api/v3/sounds/styles", "POST").size(), pushed.size());
    for (const auto& tag : pushed)
    {
        EXPECT_FALSE (tag->offline) << tag->value;
        EXPECT_EQ (m.accessTagByID (tag->id), tag) << tag->value;
    }
    EXPECT_TRUE (DBWrapper().getOfflineTags().isEmpty());
}

//==============================================================================
TEST_F (MediaLibSyncTest, TheRepairRunsOnlyWithoutMappingsAndWithDownloads)
{
    struct Case
    {
        bool mappingPresent;
        bool downloads;
        bool repaired;
    };

    const Case cases[] = { { false, true, true }, { true, true, false }, { false, false, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ((int)c.mappingPresent) + " " + juce::String ((int)c.downloads));
        auto& m = syncManager();
        auto pack = knownPack (4401);

        if (c.mappingPresent)
        {
            PackSoundMapping row;
            row.packId = 9999;
            row.fileId = 9999;
            row.relativePath = "other.wav";
            m.getDB()->addPackSoundMapping ({ row });
        }

        if (c.downloads)
        {
            downloadedItem (990031, 4401);
            downloadedItem (990032, 4401);
            downloadedItem (990033, 4402); // a pack the packs manager does not know
            downloadedItem (990034, 0);
        }

        EXPECT_EQ (m.needsPackRecordRepair(), c.repaired);
        EXPECT_TRUE (runSync (m));

        const auto packs = m.getDB()->getDownloadedPacks();
        EXPECT_EQ (packs.size(), c.repaired ? 1 : 0);

        if (c.repaired)
        {
            EXPECT_EQ ((int)packs.getFirst()["id"], 4401);
            EXPECT_EQ (m.getDB()->numOfDownloadedSounds(), 3); // 990033's mapping is kept too
            const juce::ScopedReadLock rl (pack->downloadedItems.getLock());
            EXPECT_EQ (pack->downloadedItems.getMap().count (990031), 1u);
            EXPECT_EQ (pack->downloadedItems.getMap().count (990032), 1u);
        }
        else
        {
            EXPECT_EQ (m.getDB()->numOfDownloadedSounds(), c.mappingPresent ? 1 : 0);
            const juce::ScopedReadLock rl (pack->downloadedItems.getLock());
            EXPECT_TRUE (pack->downloadedItems.getMap().empty());
        }

        TearDown();
        SetUp();
        managerReady = false;
    }
}

TEST_F (MediaLibSyncTest, TheRepairLetsGoOfTheDownloadedListWhileItWaitsForALoad)
{
    auto& m = syncManager();
    knownPack (4501);
    auto* folder = downloadedItem (990040, 0, true);
    ASSERT_TRUE (folder->m_isFolder);

    // The service lists one sound of the pack in the folder.
    const auto answer = object (
        { { "results",
            juce::Array<juce::var> { object (
                { { "id", 990040 },
                  { "sub",
                    juce::Array<juce::var> { object ({ { "details",
                                                         object ({ { "id", 990041 },
                                                                   { "type", "file" },
                                                                   { "title", "in folder" },
                                                                   { "filename", "in folder.wav" },
                                                                   { "filetype", "sound" },
                                                                   { "soundtype", "one_shot" },
                                                                   { "is_viewable", true },
                                                                   { "pack_id", 4501 },
                                                                   { "modified", "2026-01-02 10:00:00" } }) } }) } } }) } } });
    service->injectFault (faultRule ("/api/v3/sounds/components", "body", juce::JSON::toString (answer, true), 1, "POST"));

    // A sound-list load holds m_loadLock and wants the downloaded list next, as loads do.
    std::atomic<bool> gotDownloadedLock { false };
    juce::WaitableEvent loadHeld, letLoadGo;
    std::thread load (
        [&]
        {
            const juce::ScopedLock loadLock (m.m_loadLock);
            loadHeld.signal();

            // Wait (bounded) until the synchronisation has asked for the folder's content...
            waitUntil ([&] { return !requestsTo ("sounds/components").isEmpty(); }, 10000);

            // ...then the downloaded list must be free: the repair may not hold it across the request.
            const auto deadline = juce::Time::getMillisecondCounter() + 5000;

            while (juce::Time::getMillisecondCounter() < deadline)
            {
                if (m.m_downloadedLock.tryEnter())
                {
                    gotDownloadedLock = true;
                    m.m_downloadedLock.exit();
                    break;
                }

                juce::Thread::sleep (5);
            }

            letLoadGo.wait (10000);
        });

    ASSERT_TRUE (loadHeld.wait (5000));
    auto task = m.m_offlineSyncTask;
    ASSERT_TRUE (runMessageLoopUntil (
        [&]
        {
            task->reset();
            return m.addPullTask (task);
        },
        15000));

    EXPECT_TRUE (waitUntil ([&] { return gotDownloadedLock.load(); }, 15000));
    letLoadGo.signal();
    load.join();

    ASSERT_TRUE (runMessageLoopUntil ([&] { return isIdle (*task); }, 30000));
    EXPECT_FALSE (task->m_failed);
    EXPECT_EQ (m.getDB()->numOfDownloadedSounds(), 1);
    EXPECT_EQ (m.getDB()->getDownloadedPacks().size(), 1);
}

//==============================================================================
TEST_F (MediaLibSyncTest, ALocalItemMovedIntoASyncedCloudFolderGoesUpWithTheNextRun)
{
    auto& m = syncManager();
    const auto folderId = m.createFolder ("Cloud target", 0, {});
    ASSERT_GT (folderId, 0);
    auto* cloudFolder = m.createMediaFile (object ({ { "id", folderId },
                                                     { "type", "folder" },
                                                     { "title", "Cloud target" },
                                                     { "filename", "Cloud target" },
                                                     { "synced", true } }),
                                           m.m_userFolder);
    m.m_filesById.set (cloudFolder->getLookupId(), cloudFolder);
    ASSERT_TRUE (cloudFolder->m_synced);

    // A file in a local folder is reached through that folder: no run considers it for upload.
    auto* localFolder = localItem ("local holder", nullptr, false, {});
    auto* moved = localItem ("moved.wav", localFolder, false);
    EXPECT_FALSE (m.m_offlineRoots.contains (moved));
    EXPECT_FALSE (m.offlineSyncWorkList().contains (moved));

    // Moved into the synced cloud folder, it is sent by the run the move arms, in this session.
    m.moveMediaContentItems ({ moved }, cloudFolder);
    EXPECT_TRUE (m.m_offlineRoots.contains (moved));
    EXPECT_TRUE (m.m_offlineSyncTimer.isTimerRunning());

    ASSERT_TRUE (runMessageLoopUntil ([&] { return !moved->m_local && isIdle (*m.m_offlineSyncTask); }, 30000))
        << registeredUploads().joinIntoString (" | ");
    EXPECT_TRUE (uploadRegistered ("moved.wav"));
    EXPECT_GT (moved->m_id, 0);
    EXPECT_FALSE (m.m_offlineRoots.contains (moved));
    EXPECT_TRUE (localFolder->m_local);
}

//==============================================================================
namespace
{
/** A file of the dropped tree: its place below the tree and its SHA-256. */
struct DroppedFile
{
    juce::String path;
    juce::String digest;
};

/** The names of a list's items in its order, as one text. */
juce::String namesIn (MediaLibListModel& model)
{
    juce::StringArray names;
    const juce::ScopedLock sl (model.getLock());

    for (auto* item : model.m_items)
        names.add (item != nullptr ? item->m_fileName : juce::String ("(null)"));

    return names.joinIntoString ("|");
}

VTMediaLibFile* contentNamed (VTMediaLibFile* folder, const juce::String& fileName)
{
    const juce::ScopedLock sl (folder->m_contentLock);

    for (auto* item : folder->m_content)
        if (item != nullptr && item->m_fileName == fileName)
            return item;

    return nullptr;
}
} // namespace

TEST_F (MediaLibSyncTest, SyncOfADroppedFolderSendsEveryFileIntoItsFolderAndItsListShowsThemThroughout)
{
    struct Case
    {
        const char* name;
        juce::StringArray files; // below the dropped folder
        bool askedOffline;
    };

    const Case cases[] = {
        { "Dropped takes", { "Kick.wav", "Snare.wav", "Hat.wav" }, false },
        { "Dropped kit", { "Top.wav", "Drums/Kick.wav", "Drums/Snare.wav", "Drums/Room/Tail.wav", "Keys/Chord.wav" }, false },
        { "Dropped offline", { "Pad.wav", "Bass/Low.wav" }, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto& m = syncManager();
        // The import leaves the items local: the user asks for their upload with Sync.
        ASSERT_TRUE (m.getDB()->setSetting (DBUserSetting::UPLOAD_MEDIA, false));

        const auto tree = makeTempFolder ("drops").getChildFile (c.name);
        std::vector<DroppedFile> files;

        for (const auto& path : c.files)
        {
            const auto file = tree.getChildFile (path);
            file.getParentDirectory().createDirectory();
            // Bytes of this run only, so that no earlier upload of the emulator answers for them.
            file.replaceWithText ("take " + path + " " + juce::Uuid().toString());
            files.push_back ({ path, LibraryFiles::sha256Of (file) });
        }

        // Dropped on the library's list, as the views import it.
        {
            std::shared_ptr<MediaLibPullTask> import;
            {
                const juce::ScopedLock sl (m.m_alerts.getLock());
                m.addFilesAsync ({ tree }, m.m_userFolder, {}, nullptr, nullptr);
                import = m.m_pullTasks.getLast();
            }
            ASSERT_NE (import, nullptr);
            ASSERT_TRUE (waitForTask (import));
        }

        auto* folder = contentNamed (m.m_userFolder, c.name);
        ASSERT_NE (folder, nullptr);
        ASSERT_TRUE (folder->m_local);
        ASSERT_TRUE (m.getDB()->setSetting (DBUserSetting::UPLOAD_MEDIA, true));

        // The folder's page: its content list under the folder's id, loaded again whenever the last load has
        // answered, as the page does on every change. Each answer names every entry of the dropped folder once. A
        // load asked under an id the folder no longer has is not judged: the folder tells of its new id (below),
        // and the page asks again under it.
        juce::StringArray expectedTop;

        for (const auto& path : c.files)
            expectedTop.addIfNotAlreadyThere (path.upToFirstOccurrenceOf ("/", false, false));

        expectedTop.sort (false);
        auto filter = std::make_shared<MediaLibFilterModel>();
        filter->mediaType = MediaType::Saved;
        filter->ownerType = 1;
        filter->page = 1;
        std::shared_ptr<VTServerTask> load;
        juce::StringArray wrongAnswers;
        juce::String phase = "before the sync";
        int answers = 0;

        // True when a load has just answered.
        const auto lookAtTheList = [&]
        {
            auto model = folder->getContentModel();

            if (load != nullptr && (load->isThreadRunning() || model->isLoading()))
                return false;

            const bool answered = load != nullptr && filter->ownerId == (int)folder->getLookupId();

            if (answered)
            {
                auto names = juce::StringArray::fromTokens (namesIn (*model), "|", {});
                names.sort (false);
                ++answers;

                if (names != expectedTop)
                    wrongAnswers.addIfNotAlreadyThere (phase + ": " + names.joinIntoString ("|"));
            }

            filter = std::make_shared<MediaLibFilterModel> (*filter);
            filter->ownerId = (int)folder->getLookupId();
            load = m.loadSoundsAsync (model, filter);
            return answered;
        };

        // The ids under which the folder tells of its changes.
        struct Changes : VTMediaLibFile::Listener
        {
            void VTMediaLibFileChanged (VTMediaLibFile* item) override { ids.addIfNotAlreadyThere (item->getLookupId()); }
            juce::Array<juce::int64> ids;
        } changes;
        folder->m_listeners.add (&changes);

        // The waits below last while the lists answer, the run moves on or the emulator works.
        const ProgressMark listWork = [&]
        {
            return juce::String (answers) + " " + progressOf (*m.m_offlineSyncTask) + " "
                + juce::String (processorTicksOf (service->pid()));
        };

        if (c.askedOffline)
            setOnline (false);

        phase = "during the sync";
        m.syncFolders ({ folder }, true);

        if (c.askedOffline)
        {
            // The run that the request arms finds the service out of reach and sends nothing.
            ASSERT_TRUE (runMessageLoopWhileProgressing (
                [&]
                {
                    lookAtTheList();
                    return !m.m_offlineSyncTimer.isTimerRunning() && isIdle (*m.m_offlineSyncTask);
                },
                listWork));
            EXPECT_TRUE (folder->m_local);
            EXPECT_TRUE (registeredUploads().isEmpty());
            // Reached again, the service gets what was asked for meanwhile.
            setOnline (true);
        }

        const auto allSent = [&]
        {
            if (folder->m_local || !isIdle (*m.m_offlineSyncTask) || m.m_offlineSyncTimer.isTimerRunning())
                return false;

            for (const auto& f : files)
                if (!service->dataFolder().getChildFile ("uploads").getChildFile (f.digest).existsAsFile())
                    return false;

            return true;
        };

        EXPECT_TRUE (runMessageLoopWhileProgressing (
            [&]
            {
                lookAtTheList();
                return allSent();
            },
            [&] { return registeredUploads().joinIntoString ("|") + progressOf (*m.m_offlineSyncTask); }, 30000))
            << registeredUploads().joinIntoString (" | ");

        // The answers once the run is over.
        phase = "after the sync";
        const int before = answers;
        EXPECT_TRUE (runMessageLoopWhileProgressing (
            [&]
            {
                lookAtTheList();
                return answers >= before + 3;
            },
            listWork));
        EXPECT_TRUE (runMessageLoopWhileProgressing (
            [&] { return !load->isThreadRunning() && !folder->getContentModel()->isLoading(); }, listWork));
        EXPECT_GT (before, 0);
        EXPECT_EQ (wrongAnswers.joinIntoString (" / "), "") << "each answer lists " << expectedTop.joinIntoString ("|");

        // The service holds each file by its SHA-256 in its own folder.
        std::function<void (juce::int64, const juce::String&)> checkFolder = [&] (juce::int64 id, const juce::String& below)
        {
            VTAPI::Params params;
            params.insert ({ "page", { "1", TextPart } });
            params.insert ({ "num_per_page", { "100", TextPart } });
            const auto answer = juce::JSON::parse (VTAPI::call (VTAPI::getFolderSounds, { juce::String (id) }, params, nullptr));
            std::map<juce::String, juce::var> held;

            if (const auto* results = answer["results"].getArray())
                for (const auto& element : *results)
                    if (element.isObject())
                        held[element["type"].toString() == "folder" ? element["title"].toString() + "/"
                                                                    : element["hash"].toString()]
                            = element;

            juce::StringArray expected, found;

            for (const auto& f : files)
            {
                if (!f.path.startsWith (below))
                    continue;

                const auto rest = f.path.substring (below.length());
                expected.addIfNotAlreadyThere (rest.contains ("/") ? rest.upToFirstOccurrenceOf ("/", true, false) : f.digest);
            }

            for (const auto& [key, element] : held)
                found.add (key);

            expected.sort (false);
            found.sort (false);
            EXPECT_EQ (found.joinIntoString ("|"), expected.joinIntoString ("|")) << "folder " << below;

            for (const auto& [key, element] : held)
                if (key.endsWith ("/"))
                    checkFolder ((juce::int64)element["id"], below + key);
        };

        ASSERT_GT (folder->m_id, 0);
        checkFolder (folder->m_id, {});
        runMessageLoopFor (20);
        folder->m_listeners.remove (&changes);
        EXPECT_TRUE (changes.ids.contains (folder->m_id))
            << "the folder told of its changes under " << changes.ids.size() << " ids";
        service->forgetRequests();
    }
}
