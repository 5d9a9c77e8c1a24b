// Deleting items through the media library manager against the emulator: who may delete what on the service,
// what happens when the service does not delete, and that nothing outside the user's folder is ever deleted.
#include "library/LibraryScanFixture.h"

#include "library/SoundPacksManager.h"

using vt::test::ChangeCounter;
using vt::test::DevService;
using vt::test::LibraryScanFixture;

namespace
{
enum class Kind
{
    Factory,
    Own,
    Others
};

struct PermissionCase
{
    const char* name;
    bool editorAccount;
    /** What the manager believes of the user. */
    int permissions;
    Kind kind;
    bool sentToService;
    /** The service deletes it (and so the item leaves the library); false with sentToService: it refuses. */
    bool deleted;
};

std::ostream& operator<< (std::ostream& out, const PermissionCase& c)
{
    return out << c.name;
}

/** Collects the alerts the manager shows instead of opening windows. */
struct AlertRecorder
{
    juce::CriticalSection lock;
    juce::StringArray shown;

    void install (MediaLibManager& m)
    {
        m.m_alerts.setWindowFactory (
            [this] (const juce::String& title, const juce::String& text)
            {
                const juce::ScopedLock sl (lock);
                shown.add (title + ": " + text);
                return std::make_unique<juce::Component>();
            });
    }

    juce::String all()
    {
        const juce::ScopedLock sl (lock);
        return shown.joinIntoString ("\n");
    }
};
} // namespace

class MediaLibManagerDeleteTest : public LibraryScanFixture
{
protected:
    /** A sound of the service of that kind for the signed-in account, not deleted yet. */
    juce::int64 serviceSound (Kind kind, const juce::String& email)
    {
        const auto user = juce::String (userIdOf (email));
        const juce::String base = "SELECT id FROM sounds WHERE kind = 'sound' AND state = 'ready' AND ";
        const auto rows = query (base
                                 + (kind == Kind::Factory   ? "factory = 1 AND published = 1 AND pack_id = 0"
                                        : kind == Kind::Own ? "factory = 0 AND owner = " + user
                                                            : "factory = 0 AND owner != " + user)
                                 + " ORDER BY id LIMIT 1");
        EXPECT_FALSE (rows.isEmpty());
        return rows.isEmpty() ? 0 : rows[0].getLargeIntValue();
    }

    static bool existsOnService (juce::int64 id)
    {
        return !query ("SELECT id FROM sounds WHERE id = " + juce::String (id)).isEmpty();
    }

    /** The item is listed in the folder: by a load of the folder's list, its content or its content list. */
    static bool listedIn (MediaLibManager& m, VTMediaLibFile* item, VTMediaLibFile* folder)
    {
        auto filter = std::make_shared<MediaLibFilterModel>();
        filter->mediaType = MediaType::Saved;
        if (folder != m.m_userFolder)
        {
            filter->ownerType = 1;
            filter->ownerId = (int)folder->getLookupId();
        }
        auto model = std::make_shared<MediaLibListModel>();
        juce::Array<VTMediaLibFile*> collected;
        m.loadSounds (model, filter, collected);
        const juce::ScopedLock sl (folder->m_contentLock);
        return model->getIndexOf (item) >= 0 || folder->m_content.contains (item)
            || folder->getContentModel()->getIndexOf (item) >= 0;
    }

    /** Deletes the items through the manager's task and waits for its end. */
    static std::shared_ptr<VTServerTask> deleteAndWait (MediaLibManager& m, juce::Array<VTMediaLibFile*> items)
    {
        auto task = m.deleteFilesAsync (items);
        EXPECT_TRUE (vt::test::runMessageLoopWhileProgressing ([&] { return !task->isThreadRunning(); },
                                                               vt::test::workOf ({ service->pid() })));
        vt::test::runMessageLoopFor (30);
        return task;
    }
};

class DeletePermissionTest : public MediaLibManagerDeleteTest, public ::testing::WithParamInterface<PermissionCase>
{
};

TEST_P (DeletePermissionTest, DeletesOnTheServiceOnlyWhatTheUserMayDelete)
{
    const auto& c = GetParam();
    const juce::String email = c.editorAccount ? DevService::editorEmail : DevService::demoEmail;
    signInAs (email, c.editorAccount ? DevService::editorPassword : DevService::demoPassword, c.permissions);

    auto& m = settledManager();
    AlertRecorder alerts;
    alerts.install (m);
    const auto id = serviceSound (c.kind, email);
    ASSERT_GT (id, 0);
    const auto owner = query ("SELECT owner FROM sounds WHERE id = " + juce::String (id))[0].getLargeIntValue();
    auto* item = addDownloaded (m, id, "User/Delete/Sound" + juce::String (id) + ".wav", c.kind == Kind::Factory, owner);
    const auto file = item->getItemAsFile();
    ChangeCounter counter;
    item->addListener (&counter);
    service->forgetRequests();

    auto task = deleteAndWait (m, { item });

    EXPECT_EQ (requestsTo ("sounds/" + juce::String (id), "DELETE").size(), c.sentToService ? 1 : 0);
    EXPECT_EQ (existsOnService (id), !c.deleted);

    if (c.deleted)
    {
        EXPECT_FALSE (task->m_failed.load());
        EXPECT_EQ (m.m_filesById.get (id, nullptr), nullptr);
        EXPECT_TRUE (m.m_deletedFiles.contains (item));
        EXPECT_FALSE (isDownloaded (m, item));
        EXPECT_FALSE (file.exists());
    }
    else if (c.sentToService)
    {
        // Refused by the service: reported, and nothing of the item goes.
        EXPECT_TRUE (task->m_failed.load());
        EXPECT_EQ (task->m_errorText.get(), item->m_title);
        EXPECT_TRUE (vt::test::runMessageLoopUntil ([&] { return alerts.all().contains (item->m_title); }));
        EXPECT_TRUE (alerts.all().startsWith (MediaLibManager::deleteFailedTitle));
        EXPECT_EQ (m.m_filesById.get (id, nullptr), item);
        EXPECT_TRUE (isDownloaded (m, item));
        EXPECT_TRUE (file.existsAsFile());
    }
    else
    {
        // Not the user's to delete: only the local copy goes, and the item's listeners hear of it.
        EXPECT_FALSE (task->m_failed.load());
        EXPECT_EQ (m.m_filesById.get (id, nullptr), item);
        EXPECT_FALSE (file.exists());
        EXPECT_TRUE (vt::test::runMessageLoopUntil ([&] { return counter.changed > 0; }));
    }

    item->removeListener (&counter);
}

INSTANTIATE_TEST_SUITE_P (
    Matrix, DeletePermissionTest,
    ::testing::Values (PermissionCase { "factory item, permissions 0", false, 0, Kind::Factory, false, false },
                       PermissionCase { "own item, permissions 0", false, 0, Kind::Own, true, true },
                       PermissionCase { "someone else's item, permissions 0", false, 0, Kind::Others, false, false },
                       PermissionCase { "factory item, permissions 2", true, 2, Kind::Factory, true, true },
                       PermissionCase { "own item, permissions 2", true, 2, Kind::Own, true, true },
                       PermissionCase { "someone else's item, permissions 2", true, 2, Kind::Others, false, false },
                       // The manager believes in a right that the service does not grant.
                       PermissionCase { "factory item, permissions 2 on the client only", false, 2, Kind::Factory, true, false }),
    [] (const auto& info) { return "Case" + std::to_string (info.index); });

TEST_F (MediaLibManagerDeleteTest, AFailedDeletionIsReportedAndKeepsTheItem)
{
    auto& m = settledManager();
    AlertRecorder alerts;
    alerts.install (m);

    for (const auto& [kind, value] : std::initializer_list<std::pair<const char*, juce::var>> {
             { "status", 500 }, { "body", R"({"success": false})" }, { "body", "" }, { "not_json", true } })
    {
        SCOPED_TRACE (kind + juce::String (" ") + value.toString());
        const auto id = serviceSound (Kind::Own, DevService::demoEmail);
        auto* item
            = addDownloaded (m, id, "User/Fail/Sound" + juce::String (id) + ".wav", false, userIdOf (DevService::demoEmail));
        service->injectFault (vt::test::faultRule ("/api/v3/sounds/" + juce::String (id), kind, value, 1, "DELETE"));

        auto task = deleteAndWait (m, { item });

        EXPECT_TRUE (task->m_failed.load());
        EXPECT_TRUE (task->m_errorText.get().contains (item->m_title));
        EXPECT_EQ (m.m_filesById.get (id, nullptr), item);
        EXPECT_TRUE (isDownloaded (m, item));
        EXPECT_TRUE (item->getItemAsFile().existsAsFile());
        EXPECT_TRUE (vt::test::runMessageLoopUntil ([&] { return alerts.all().contains (item->m_title); }));
    }
}

TEST_F (MediaLibManagerDeleteTest, NothingOutsideTheUsersFolderIsDeleted)
{
    auto& m = settledManager();
    const auto outside = vt::test::makeTempFolder ("outside");
    const auto outsideFile = vt::test::makeFile (outside.getChildFile ("Local.wav"));
    const auto linkedFile = vt::test::makeFile (outside.getChildFile ("Linked.wav"));
    const auto linkedFolder = outside.getChildFile ("Folder");
    vt::test::makeFile (linkedFolder.getChildFile ("Inside.wav"));

    // An offline item whose file lies outside: the file stays and is recorded as untracked.
    auto* offline = addOffline (m, outsideFile, m.m_userFolder);
    // Items whose files are links inside the user's folder to files and folders outside: only the links go.
    const auto fileLink = userFolder.getChildFile ("User/Links/Linked.wav");
    fileLink.getParentDirectory().createDirectory();
    ASSERT_TRUE (linkedFile.createSymbolicLink (fileLink, true));
    auto* linkedOffline = addOffline (m, fileLink, m.m_userFolder);
    auto* notMine = addDownloaded (m, 900101, "User/Links/Other.wav", false, userIdOf (DevService::editorEmail));
    notMine->getItemAsFile().deleteFile();
    ASSERT_TRUE (linkedFolder.createSymbolicLink (notMine->getItemAsFile(), true));
    // Items that name places outside through "..", or an absolute path.
    auto* climbing = addDownloaded (m, 900102, "User/Climb.wav", false, userIdOf (DevService::editorEmail));
    climbing->m_localFile = userFolder.getChildFile ("User/../../../" + outside.getFileName() + "/Local.wav");
    auto* absolute = addDownloaded (m, 900103, "User/Absolute.wav", false, userIdOf (DevService::editorEmail));
    absolute->m_localFile = outsideFile;

    deleteAndWait (m, { offline, linkedOffline, notMine, climbing, absolute });

    EXPECT_TRUE (outsideFile.existsAsFile());
    EXPECT_TRUE (linkedFile.existsAsFile());
    EXPECT_TRUE (linkedFolder.getChildFile ("Inside.wav").existsAsFile());
    EXPECT_FALSE (fileLink.existsAsFile() || fileLink.isSymbolicLink());
    EXPECT_FALSE (notMine->getItemAsFile().isSymbolicLink());

    EXPECT_EQ (m.m_offlineFilesById.get (offline->m_id, nullptr), nullptr);
    {
        const juce::ScopedLock sl (m.m_untrackedLock);
        ASSERT_EQ (m.m_untrackedFiles.count (offline->m_localId), 1u);
        EXPECT_EQ (m.m_untrackedFiles[offline->m_localId], outsideFile);
    }
    std::unordered_map<long long, juce::File> stored;
    DBWrapper().getUntrackedFiles (stored);
    EXPECT_EQ (stored[offline->m_localId], outsideFile);
}

TEST_F (MediaLibManagerDeleteTest, AnItemWithoutAUsableFileNameDeletesNothing)
{
    auto& m = settledManager();
    const auto demo = juce::String (userIdOf (DevService::demoEmail));
    const auto own = query ("SELECT id FROM sounds WHERE kind = 'sound' AND state = 'ready' AND factory = 0 AND owner = " + demo
                            + " ORDER BY id LIMIT 6");
    const auto factory = query ("SELECT id FROM sounds WHERE kind = 'sound' AND state = 'ready' AND factory = 1 AND published = 1 "
                                "ORDER BY id LIMIT 6");
    ASSERT_EQ (own.size(), 6);
    ASSERT_EQ (factory.size(), 6);

    // The library holds files wherever a name joined to a folder could lead.
    for (const auto* path : { "User/Keep.wav", "User/Drums/Kicks/Kick.wav", "User/a/b.wav", "User/etc/passwd", "Factory/Keep.wav",
                              "Factory/Drums/Kicks/Kick.wav", "Keep.wav" })
        libraryFile (path);

    const auto tree = [this]
    {
        juce::StringArray entries;

        for (const auto& entry : juce::RangedDirectoryIterator (userFolder, true, "*", juce::File::findFilesAndDirectories))
            if (!entry.getFile().getRelativePathFrom (userFolder).startsWith (".misc"))
                entries.add (entry.getFile().getRelativePathFrom (userFolder));

        entries.sort (false);
        return entries;
    };

    const auto before = tree();

    struct Case
    {
        const char* name;
        /** The service's "filename"; absent when null. */
        const char* fileName;
        bool folder;
    };

    const Case cases[] = {
        { "no name", nullptr, false }, { "empty name", "", false },          { "a path", "a/b.wav", false },
        { "climbing", "..", false },   { "a folder path", "Drums/Kicks", true }, { "absolute", "/etc/passwd", false },
    };

    for (int i = 0; i < (int)std::size (cases); ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE (c.name);

        // The user's own item (deleted on the service, then forgotten here) and a factory item the user may not
        // delete (only its local copy would go).
        for (const auto& [id, mayDelete] : { std::pair (own[i].getLargeIntValue(), true), std::pair (factory[i].getLargeIntValue(), false) })
        {
            // A later change date: the manager takes more than the tags of an item it knows.
            auto* set = new juce::DynamicObject();
            set->setProperty ("modified", "2031-01-01 00:00:00");

            if (c.fileName != nullptr)
                set->setProperty ("filename", juce::String::fromUTF8 (c.fileName));

            if (c.folder)
                set->setProperty ("type", "folder");

            changeServiceItem (*service, id, juce::var (set), c.fileName == nullptr ? juce::StringArray ("filename") : juce::StringArray());
            const auto answer = juce::JSON::parse (VTAPI::call (VTAPI::getSoundDetail, { juce::String (id) }, {}, nullptr))["results"];
            ASSERT_TRUE (answer.isObject());
            ASSERT_EQ (answer.hasProperty ("filename"), c.fileName != nullptr);

            juce::Array<VTMediaLibFile*> collected;
            auto* item = m.mergeCloudResult (answer, mayDelete ? MediaType::Saved : MediaType::Factory, collected);
            ASSERT_NE (item, nullptr);
            EXPECT_EQ (item->getItemAsFile(), juce::File()) << item->getItemAsFile().getFullPathName();
            EXPECT_FALSE (isDownloaded (m, item));

            auto task = deleteAndWait (m, { item });

            EXPECT_FALSE (task->m_failed.load());
            EXPECT_EQ (existsOnService (id), !mayDelete);
            EXPECT_TRUE (userFolder.getChildFile ("User").isDirectory());
            EXPECT_TRUE (userFolder.getChildFile ("Factory").isDirectory());
            EXPECT_EQ (tree(), before);
        }
    }
}

TEST_F (MediaLibManagerDeleteTest, AnUntrackedFolderOutsideIsNotImportedAgain)
{
    auto& m = settledManager();
    const auto outside = vt::test::makeTempFolder ("outside");
    const auto parentFolder = outside.getChildFile ("Projects");
    const auto childFolder = parentFolder.getChildFile ("Takes");
    vt::test::makeFile (childFolder.getChildFile ("Take1.wav"));
    auto* parent = addOffline (m, parentFolder, m.m_userFolder);
    auto* child = addOffline (m, childFolder, parent);
    ASSERT_TRUE (parent->m_isFolder && child->m_isFolder);

    deleteAndWait (m, { child });
    EXPECT_TRUE (childFolder.getChildFile ("Take1.wav").existsAsFile());
    EXPECT_TRUE (m.m_deletedFiles.contains (child));

    scan (m);

    const juce::ScopedLock sl (parent->m_contentLock);
    EXPECT_TRUE (parent->m_content.isEmpty());
}

TEST_F (MediaLibManagerDeleteTest, RemovingDownloadsUpdatesTheirPacks)
{
    auto& m = settledManager();
    auto* packs = SoundPacksManager::getInstance();
    auto small = std::make_shared<VTSoundPack> (juce::JSON::parse (R"({"id": 12, "type": "pack"})"));
    auto large = std::make_shared<VTSoundPack> (juce::JSON::parse (R"({"id": 30, "type": "pack"})"));
    packs->addPackById (small);
    packs->addPackById (large);

    auto* a = addDownloaded (m, 900201, "User/Packs/A.wav", true, 0);
    auto* b = addDownloaded (m, 900202, "User/Packs/B.wav", true, 0);
    auto* loose = addDownloaded (m, 900203, "User/Packs/C.wav", true, 0);
    a->m_packId = 30;
    b->m_packId = 12;

    for (auto* item : juce::Array<VTMediaLibFile*> { a, b })
        (item->m_packId == 12 ? small : large)->addDownloadedItem (item);

    m.removeDownloaded ({ a, b, loose });

    EXPECT_TRUE (small->downloadedItems.getMap().empty());
    EXPECT_TRUE (large->downloadedItems.getMap().empty());

    for (auto* item : juce::Array<VTMediaLibFile*> { a, b, loose })
        EXPECT_FALSE (isDownloaded (m, item));

    juce::Array<juce::var> records;
    DBWrapper().getDownloadedSounds (records);

    for (auto& record : records)
        EXPECT_LT (static_cast<juce::int64> (record["id"]), 900201);

    SoundPacksManager::deleteInstance();
}

TEST_F (MediaLibManagerDeleteTest, AFolderKnowsTheIdentitiesOfItsFilesButNotOfFactoryItems)
{
    auto& m = settledManager();
    auto* folder = addDownloaded (m, 900301, "User/Known", false, 0, "folder");
    std::unordered_set<unsigned long long> ids;
    m.getSubFilesLocalIds (folder, ids);
    EXPECT_TRUE (ids.empty());

    auto* own = addDownloaded (m, 900302, "User/Known/Own.wav", false, 0);
    auto* factory = addDownloaded (m, 900303, "User/Known/Factory.wav", true, 0);
    auto* gone = addDownloaded (m, 900304, "User/Known/Gone.wav", false, 0);

    for (auto* item : juce::Array<VTMediaLibFile*> { own, factory, gone })
        item->m_parent = folder;

    gone->getItemAsFile().deleteFile();
    auto* local = addOffline (m, vt::test::makeFile (userFolder.getChildFile ("User/Known/Local.wav")), folder);

    m.getSubFilesLocalIds (folder, ids);
    EXPECT_EQ (
        ids,
        (std::unordered_set<unsigned long long> { (unsigned long long)own->m_localId, (unsigned long long)local->m_localId }));
}

TEST_F (MediaLibManagerDeleteTest, AnItemDeletedStaysDeletedWhenMovedLater)
{
    // Local items of the top and of a local folder, moved after their deletion through a reference held from before
    // it (as a menu or a drag still open does): the item stays out of every folder, list, the offline roots and the
    // database, and a load of the library does not list it; nothing goes into a deleted folder either.
    auto& m = settledManager();
    const auto listed = [&] (VTMediaLibFile* item, VTMediaLibFile* folder) { return listedIn (m, item, folder); };

    struct Case
    {
        const char* what;
        bool soundInFolder;
        bool deleteTheFolder;
    };
    const Case cases[] = {
        { "a sound of the top, deleted, then moved into a folder", false, false },
        { "a sound of a folder, deleted, then moved to the top", true, false },
        { "a folder deleted, then a sound of the top moved into it", false, true },
    };

    for (int i = 0; i < (int)std::size (cases); ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE (c.what);
        const auto name = "Moves" + juce::String (i);
        const auto folderPath = userFolder.getChildFile ("User/" + name);
        ASSERT_TRUE (folderPath.createDirectory());
        auto* folder = addOffline (m, folderPath, m.m_userFolder);
        ASSERT_TRUE (folder->m_isFolder);
        auto* from = c.soundInFolder ? folder : m.m_userFolder;
        auto* to = c.soundInFolder ? m.m_userFolder : folder;
        auto* sound = addOffline (
            m, libraryFile ("User/" + juce::String (c.soundInFolder ? name + "/" : "") + "Sound" + juce::String (i) + ".wav"),
            from);
        ASSERT_TRUE (listed (sound, from));
        folder->getContentModel();
        m.m_userFolder->getContentModel();

        auto* deleted = c.deleteTheFolder ? folder : sound;
        deleteAndWait (m, { deleted });
        m.moveMediaContentItems ({ sound }, to);
        vt::test::runMessageLoopFor (30);

        EXPECT_FALSE (listed (sound, to));
        EXPECT_TRUE (m.m_deletedFiles.contains (deleted));
        EXPECT_TRUE (m.getDB()->getOfflineContent ({ deleted->m_id.load() }).isEmpty());
        EXPECT_FALSE (isOfflineRoot (m, deleted));
        EXPECT_EQ (m.m_filesById.get (deleted->getLookupId(), nullptr), nullptr);
        EXPECT_FALSE (listed (deleted, m.m_userFolder));

        // A sound moved into a deleted folder stays where it was.
        if (c.deleteTheFolder)
        {
            EXPECT_EQ (sound->getParent(), from);
            EXPECT_TRUE (listed (sound, from));
        }
    }
}

TEST_F (MediaLibManagerDeleteTest, ASoundMovedOutOfAFolderWhileTheFolderIsDeletedStaysDeleted)
{
    // A local folder is deleted; its sound is moved to the top while the deletion has taken the folder out of its
    // lists but not yet out of the library's maps (the deletion waits for the map's lock, held here). The sound is
    // deleted with the folder: the move finds it so and leaves it, and no list shows it afterwards.
    auto& m = settledManager();
    const auto folderPath = userFolder.getChildFile ("User/Leaving");
    ASSERT_TRUE (folderPath.createDirectory());
    auto* folder = addOffline (m, folderPath, m.m_userFolder);
    auto* sound = addOffline (m, libraryFile ("User/Leaving/Sound.wav"), folder);
    auto topList = m.m_userFolder->getContentModel();
    ASSERT_EQ (sound->getParent(), folder);

    std::shared_ptr<VTServerTask> task;
    {
        // The deletion notes the folder among the deleted ones, then waits to take it out of the map.
        const juce::ScopedReadLock holding (m.m_filesById.getLock());
        task = m.deleteFilesAsync ({ folder });
        ASSERT_TRUE (vt::test::waitWhileProgressing ([&]
                                                     { return m.m_deletedFiles.contains (folder) || !task->isThreadRunning(); },
                                                     vt::test::workOf ({ service->pid() })));
        ASSERT_TRUE (task->isThreadRunning()) << "the deletion waits for the map";
        m.moveMediaContentItems ({ sound }, m.m_userFolder);
    }
    ASSERT_TRUE (vt::test::runMessageLoopWhileProgressing ([&] { return !task->isThreadRunning(); },
                                                           vt::test::workOf ({ service->pid() })));
    vt::test::runMessageLoopFor (30);

    EXPECT_TRUE (m.m_deletedFiles.contains (sound));
    EXPECT_LT (topList->getIndexOf (sound), 0);
    EXPECT_FALSE (listedIn (m, sound, m.m_userFolder));
    EXPECT_EQ (m.m_filesById.get (sound->getLookupId(), nullptr), nullptr);
    EXPECT_TRUE (m.getDB()->getOfflineContent ({ sound->m_id.load() }).isEmpty());
    EXPECT_FALSE (isOfflineRoot (m, sound));
}

TEST_F (MediaLibManagerDeleteTest, ASoundDeletedWhileTheServiceTakesItsMoveStaysDeleted)
{
    // The service takes the move of a sound into a folder and holds its answer; the sound is deleted before the
    // answer comes, after it, or the answer comes while the deletion, the sound taken out of its lists already, waits
    // for the library's map (its lock held here). Whatever the order it ends deleted, in no folder's list; an answer
    // that comes once the deletion has begun leaves the deleted sound as it was (its place and its date).
    auto& m = settledManager();
    const auto owner = userIdOf (DevService::demoEmail);
    const auto folders
        = query ("SELECT id FROM sounds WHERE kind = 'folder' AND owner = " + juce::String (owner) + " ORDER BY id LIMIT 1");
    ASSERT_FALSE (folders.isEmpty());
    const auto folderId = folders[0].getLargeIntValue();
    auto* folder = addDownloaded (m, folderId, "User/Cloud folder", false, owner, "folder");
    auto folderList = folder->getContentModel();
    const auto working = vt::test::workOf ({ service->pid() });

    // The library has its pack records, as one that has downloaded a pack does. Without any, every synchronisation
    // the edits start rebuilds them from the service's content of the downloaded folders, which places the sound
    // where the service holds it, in the folder, whenever it happens to run between the move and the deletion:
    // another writer than the move's answer, which this test is about.
    m.m_db->addPackSoundMapping ({ PackSoundMapping { folderId, 1, "User/Cloud folder", 0, 1 } });
    ASSERT_GT (m.m_db->numOfDownloadedSounds(), 0);

    enum class Answer
    {
        beforeTheDeletion,
        afterIt,
        whileItRuns
    };

    for (const auto answer : { Answer::beforeTheDeletion, Answer::afterIt, Answer::whileItRuns })
    {
        SCOPED_TRACE (answer == Answer::beforeTheDeletion ? "the move's answer before the deletion"
                          : answer == Answer::afterIt     ? "the move's answer after the deletion"
                                                          : "the move's answer while the deletion runs");
        const auto id = serviceSound (Kind::Own, DevService::demoEmail);
        ASSERT_GT (id, 0);
        auto* sound = addDownloaded (m, id, "User/Cloud" + juce::String (id) + ".wav", false, owner);

        service->injectFault (vt::test::faultRule ("/api/v3/sounds/*/folder/*", "answer_held", true, 1, "GET"));
        auto move = m.addFilesToFolderAsync ({ sound }, folder);
        ASSERT_NE (move, nullptr);
        ASSERT_TRUE (vt::test::runMessageLoopWhileProgressing (
            [&] {
                return query ("SELECT parent FROM sounds WHERE id = " + juce::String (id))
                    == juce::StringArray (juce::String (folderId));
            },
            working));
        ASSERT_TRUE (move->isThreadRunning()) << "the move's answer is held";

        if (answer == Answer::beforeTheDeletion)
        {
            service->releaseHeldAnswers();
            ASSERT_TRUE (vt::test::runMessageLoopWhileProgressing ([&] { return !move->isThreadRunning(); }, working));
            vt::test::runMessageLoopFor (30);
            EXPECT_EQ (sound->getParent(), folder);
            deleteAndWait (m, { sound });
        }
        else
        {
            const auto before = sound->snapshot();
            const auto parentBefore = sound->getParent();

            if (answer == Answer::afterIt)
            {
                deleteAndWait (m, { sound });
                ASSERT_TRUE (move->isThreadRunning()) << "the move's answer is held";
                service->releaseHeldAnswers();
                ASSERT_TRUE (vt::test::runMessageLoopWhileProgressing ([&] { return !move->isThreadRunning(); }, working));
            }
            else
            {
                std::shared_ptr<VTServerTask> deletion;
                {
                    // The deletion, done on the service, takes the sound out of its lists and deletes its file, then
                    // waits to take it out of the map; the move's answer comes meanwhile.
                    const juce::ScopedReadLock holding (m.m_filesById.getLock());
                    const auto file = sound->getItemAsFile();
                    deletion = m.deleteFilesAsync ({ sound });
                    ASSERT_TRUE (vt::test::runMessageLoopWhileProgressing (
                        [&] { return !file.existsAsFile() || !deletion->isThreadRunning(); }, working));
                    ASSERT_TRUE (deletion->isThreadRunning()) << "the deletion waits for the map";
                    service->releaseHeldAnswers();
                    ASSERT_TRUE (vt::test::runMessageLoopWhileProgressing ([&] { return !move->isThreadRunning(); }, working));
                }
                ASSERT_TRUE (vt::test::runMessageLoopWhileProgressing ([&] { return !deletion->isThreadRunning(); }, working));
            }

            vt::test::runMessageLoopFor (30);
            EXPECT_EQ (sound->getParent(), parentBefore);
            EXPECT_NE (sound->getParent(), folder);
            EXPECT_TRUE (sound->snapshot().modified == before.modified) << sound->snapshot().modified.toString();
        }

        EXPECT_FALSE (existsOnService (id));
        EXPECT_LT (folderList->getIndexOf (sound), 0);
        EXPECT_EQ (m.m_filesById.get (id, nullptr), nullptr);
        EXPECT_TRUE (m.m_deletedFiles.contains (sound));
    }
}
