// The library scan of the media library manager over real folder trees, against the emulator: moved, renamed,
// trashed, changed and new files, and the scan's limits (links, stop requests, precision of stored times).
#include "library/LibraryScanFixture.h"

#include "core/Fingerprint.h"
#include "core/Trash.h"
#include "model/DownloadMediaFileTask.h"
#include "support/LogCapture.h"
#include "support/ScopedEnvironment.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <thread>
#include <unordered_set>

using vt::test::ChangeCounter;
using vt::test::DevService;
using vt::test::LibraryScanFixture;

namespace
{
/** Sets the file's modification time to the second and nanosecond. */
bool setModificationTime (const juce::File& file, time_t seconds, long nanoseconds)
{
    // utimensat takes the access time first and the modification time second; both get the same
    // value here. AT_FDCWD has no effect because the path is absolute, and flags of 0 mean that a
    // link would be followed to its target.
    const timespec times[2] = { { seconds, nanoseconds }, { seconds, nanoseconds } };
    return ::utimensat (AT_FDCWD, file.getFullPathName().toRawUTF8(), times, 0) == 0;
}

/** Runs the scan on a thread that has been asked to exit before it starts. */
class StoppedScan : public juce::Thread
{
public:
    explicit StoppedScan (MediaLibManager& m) : juce::Thread ("stopped scan"), manager (m) { }

    void run() override
    {
        // The request is made from inside the thread because startThread clears the exit flag: one
        // made before the start would be lost, and the scan would run as usual.
        signalThreadShouldExit();
        manager.checkLocalFiles();
    }

private:
    // A reference, so the manager has to outlive the thread; the test that uses this waits for the
    // thread to exit first.
    MediaLibManager& manager;
};

// Reads the ids through a DBWrapper made for this call, so that a test sees what is stored and not
// what the manager holds in memory.
juce::Array<juce::int64> storedDownloadIds()
{
    juce::Array<juce::var> records;
    DBWrapper().getDownloadedSounds (records);
    juce::Array<juce::int64> ids;

    for (auto& record : records)
        ids.add (static_cast<juce::int64> (record["id"]));

    return ids;
}
} // namespace

// Adds nothing to the fixture; it gives the scan tests a suite name of their own.
class MediaLibManagerScanTest : public LibraryScanFixture
{
};

TEST_F (MediaLibManagerScanTest, StaleDownloadFilesGoAndARunningTransfersFileStays)
{
    auto& m = settledManager();

    // Left by a killed process, anywhere below the user's folder.
    const juce::File stale[] = { libraryFile ("User/Loops/kick.wav.vtdown"), libraryFile ("User/Loops/kick.wav(2).vtdown"),
                                 libraryFile ("Factory/Pack/hit.wav (3).vtdown"), libraryFile ("loose.ogg.vtdown") };
    // Sits beside two of the leftovers and shares their stem, so a removal that matched on the
    // sound's name would take it too.
    const auto kept = libraryFile ("User/Loops/kick.wav");
    // Has the suffix in the middle of its name. A search for names that merely contain ".vtdown"
    // would delete it.
    const auto notTemporary = libraryFile ("User/Loops/notes.vtdown.txt");

    // A transfer of this process that is writing its file.
    auto* item = addDownloaded (m, 900401, "User/Loops/snare.wav", false, userIdOf (DevService::demoEmail));
    // The finished file goes, so that the disk looks as it does during a first transfer: a partial
    // temporary file and no sound.
    item->getItemAsFile().deleteFile();
    // The task is built but not started here, so the test writes the temporary file itself. The
    // object stays in scope until after the scan.
    DownloadMediaFileTask transfer ({}, item, nullptr, nullptr);
    const auto writing = transfer.getTemporaryFile();
    ASSERT_TRUE (writing.replaceWithText ("half of a sound"));

    scan (m);

    for (const auto& file : stale)
        EXPECT_FALSE (file.exists()) << file.getFullPathName();

    EXPECT_TRUE (kept.existsAsFile());
    EXPECT_TRUE (notTemporary.existsAsFile());
    // The content is compared, not just the existence, so a file that was emptied or made anew
    // would fail as well.
    EXPECT_EQ (writing.loadFileAsString(), "half of a sound");
}

// Covers both kinds of item in one scan: the downloaded one is checked by its id and its local
// path, the offline one by the row stored under its new path.
TEST_F (MediaLibManagerScanTest, MovedFilesAreFollowedIntoFoldersWithAnyName)
{
    auto& m = settledManager();
    const auto other = userIdOf (DevService::editorEmail);
    auto* downloaded = addDownloaded (m, 900001, "User/Drums/Kick.wav", false, other);
    auto* offline = addOffline (m, libraryFile ("User/Mine/Idea.wav"), m.m_userFolder);
    ChangeCounter counter;
    downloaded->addListener (&counter);

    // The escapes are UTF-8 bytes, so the folder names hold characters outside ASCII whatever
    // encoding the compiler assumes for the source.
    const auto movedDownload
        = userFolder.getChildFile (juce::String::fromUTF8 ("User/Ordner \xc3\xa4/\xe6\x97\xa5\xe6\x9c\xac/Kick.wav"));
    const auto movedOffline = userFolder.getChildFile (juce::String::fromUTF8 ("User/Caf\xc3\xa9/Idea.wav"));
    // The target folders must exist first: the move is a rename, and a rename makes no folders.
    movedDownload.getParentDirectory().createDirectory();
    movedOffline.getParentDirectory().createDirectory();
    // The items are not told of the move. getItemAsFile still gives the old place until the scan
    // finds the new one.
    ASSERT_TRUE (downloaded->getItemAsFile().moveFileTo (movedDownload));
    ASSERT_TRUE (offline->getItemAsFile().moveFileTo (movedOffline));

    scan (m);

    EXPECT_EQ (downloaded->getItemAsFile(), movedDownload);
    // The title equals the file name, and a move to another folder leaves that name alone, so the
    // title must not change either.
    EXPECT_EQ (downloaded->m_title, "Kick.wav");
    EXPECT_TRUE (isDownloaded (m, downloaded));
    EXPECT_EQ (m.getLocalPath (900001), movedDownload.getFullPathName());
    EXPECT_TRUE (
        vt::test::runMessageLoopWhileProgressing ([&] { return counter.changed > 0; }, vt::test::workOf ({ service->pid() })));

    EXPECT_EQ (offline->getItemAsFile(), movedOffline);
    EXPECT_TRUE (isOfflineRoot (m, offline));
    EXPECT_TRUE (m.m_offlineDirs.contains (movedOffline.getParentDirectory().getFullPathName()));
    EXPECT_TRUE (DBWrapper().getOfflineFileByPath (movedOffline.getFullPathName()).isObject());
    // The counter lives on this function's stack while the item belongs to the manager, so it is
    // taken off before it goes out of scope.
    downloaded->removeListener (&counter);
}

TEST_F (MediaLibManagerScanTest, AMovedOfflineFileIsStoredAtItsNewPathBeforeTheMessageThreadTakesTheMove)
{
    auto& m = settledManager();
    const auto original = libraryFile ("User/Sketches/Hum.wav");
    auto* offline = addOffline (m, original, m.m_userFolder);
    const auto moved = userFolder.getChildFile ("User/Kept/Hum.wav");
    moved.getParentDirectory().createDirectory();
    ASSERT_TRUE (offline->getItemAsFile().moveFileTo (moved));
    // Waits until the manager's own scan task is idle, so that the direct call to checkLocalFiles
    // below does not run beside another scan.
    ASSERT_TRUE (vt::test::runMessageLoopWhileProgressing ([&] { return !m.m_checkLocalFilesTask->isThreadRunning(); },
                                                           vt::test::workOf ({ service->pid() })));

    // The scan writes its records on threads of its own while the message thread, which takes the new place
    // into the fields views show, is held: the record is written before the item's fields have the move.
    std::thread scanning ([&] { m.checkLocalFiles(); });
    // join blocks the message thread without running its loop, so whatever the scan posts there
    // stays pending. A scan that waited for the message thread before it wrote the record would
    // hang here.
    scanning.join();

    const auto record = DBWrapper().getOfflineFileByPath (moved.getFullPathName());
    // An assertion that ends the test, because the next line reads a field of the record.
    ASSERT_TRUE (record.isObject());
    EXPECT_EQ (static_cast<juce::int64> (record["id"]), offline->m_id.load());
    // The row was moved, not copied: leaving the old path behind would give one file two rows.
    EXPECT_FALSE (DBWrapper().getOfflineFileByPath (original.getFullPathName()).isObject());

    // Now the loop runs and the pending update reaches the item's fields.
    vt::test::runMessageLoopFor (20);
    EXPECT_EQ (offline->getItemAsFile(), moved);
}

TEST_F (MediaLibManagerScanTest, ARenamedDownloadTakesTheNewNameAsItsTitleAndSendsIt)
{
    auto& m = settledManager();
    const auto demo = userIdOf (DevService::demoEmail);
    // Takes the lowest id of a real sound that the demo user owns, because the edit has to reach
    // an existing row of the service. The made-up ids of the other tests, such as 900001, would
    // not do.
    const auto id = query ("SELECT id FROM sounds WHERE kind = 'sound' AND factory = 0 AND owner = " + juce::String (demo)
                           + " ORDER BY id LIMIT 1")[0]
                        .getLargeIntValue();
    auto* item = addDownloaded (m, id, "User/Loops/Groove.wav", false, demo);
    const auto renamed = item->getItemAsFile().getSiblingFile ("Groove Final.wav");
    ASSERT_TRUE (item->getItemAsFile().moveFileTo (renamed));
    // Clears the log of requests before the scan, so that a PATCH found afterwards comes from the
    // rename and not from the setup.
    service->forgetRequests();

    scan (m);

    EXPECT_EQ (item->getItemAsFile(), renamed);
    EXPECT_EQ (item->m_title, "Groove Final.wav");
    EXPECT_TRUE (isDownloaded (m, item));

    // The new title goes to the service as an edit of the item.
    ASSERT_TRUE (vt::test::runMessageLoopWhileProgressing (
        [&] { return !requestsTo ("sounds/" + juce::String (id), "PATCH").isEmpty(); }, vt::test::workOf ({ service->pid() })));
    const auto body = requestsTo ("sounds/" + juce::String (id), "PATCH")[0]["body"].toString();
    // The body is form-encoded, where a plus stands for a space. The pluses are replaced before
    // the percent escapes are decoded, since afterwards a real plus, sent as %2B, would look the
    // same.
    EXPECT_TRUE (juce::URL::removeEscapeChars (body.replace ("+", " ")).contains ("name=Groove Final.wav")) << body;
    // A logged request does not yet show that the service applied it, so its database is asked
    // until the title has changed.
    EXPECT_TRUE (vt::test::runMessageLoopWhileProgressing (
        [&] { return query ("SELECT title FROM sounds WHERE id = " + juce::String (id))[0] == "Groove Final.wav"; },
        vt::test::workOf ({ service->pid() })));
}

TEST_F (MediaLibManagerScanTest, ViewsReadARenamedItemWhileTheScanFollowsItAndSeeNameAndTitleChangeTogether)
{
    auto& m = settledManager();
    auto* item = addDownloaded (m, 900003, "User/Loops/Take.wav", false, userIdOf (DevService::editorEmail));

    // Keeps the title as it reads at the moment of each call. Reading it after the scan would not
    // show whether the listener was told too early.
    struct TitleWhenTold : VTMediaLibFile::Listener
    {
        void VTMediaLibFileChanged (VTMediaLibFile* changed) override { titles.add (changed->m_title); }
        juce::StringArray titles;
    } listener;

    item->addListener (&listener);
    const auto renamed = item->getItemAsFile().getSiblingFile ("Take Two.wav");
    ASSERT_TRUE (item->getItemAsFile().moveFileTo (renamed));

    // A row reads the item on the message thread all through the scan.
    juce::StringArray seen;
    // A scan that is still running could have passed this file already, and the loop below would
    // take its end for the end of the new scan.
    ASSERT_TRUE (vt::test::runMessageLoopWhileProgressing ([&] { return !m.m_checkLocalFilesTask->isThreadRunning(); },
                                                           vt::test::workOf ({ service->pid() })));
    // Started through the manager's own task, which has a thread of its own. That leaves the
    // message thread free to read the item during the scan.
    m.m_checkLocalFilesTask->start();
    ASSERT_TRUE (vt::test::runMessageLoopWhileProgressing (
        [&]
        {
            // The condition doubles as the reader. Title and file name are joined into one string,
            // so a half-made change would show as "Take Two.wav|Take.wav"; repeated pairs are
            // stored once.
            seen.addIfNotAlreadyThere (item->m_title + "|" + item->m_fileName);
            return !m.m_checkLocalFilesTask->isThreadRunning();
        },
        vt::test::workOf ({ service->pid() })));
    // The end of the scan's thread is not the end of the change: the listener may be told later by
    // the message loop, so the test waits for the new title.
    ASSERT_TRUE (vt::test::runMessageLoopWhileProgressing ([&] { return listener.titles.contains ("Take Two.wav"); },
                                                           vt::test::workOf ({ service->pid() })));
    item->removeListener (&listener);

    EXPECT_EQ (item->m_title, "Take Two.wav");
    EXPECT_EQ (item->m_fileName, "Take Two.wav");
    EXPECT_EQ (item->getItemAsFile(), renamed);
    EXPECT_EQ (m.getLocalPath (900003), renamed.getFullPathName());

    // Never half renamed; and by the time the change is told the row finds the new name.
    for (const auto& pair : seen)
        EXPECT_TRUE (pair == "Take.wav|Take.wav" || pair == "Take Two.wav|Take Two.wav") << pair;

    // Looks at the last call alone. An earlier call that still carried the old title would pass,
    // as long as the final one carries the new name.
    EXPECT_EQ (listener.titles[listener.titles.size() - 1], "Take Two.wav");
}

// The two kinds of item end differently: the offline one leaves the library with its row, while
// the downloaded ones, whoever owns them, lose just their downloaded state.
TEST_F (MediaLibManagerScanTest, FilesInTheTrashLeaveTheLibrary)
{
    vt::test::ScopedEnvironment environment;
    // Puts the home trash under the test's own root, so that the files do not land in the real
    // trash of the user who runs the tests.
    environment.set ("XDG_DATA_HOME", root.getChildFile ("data").getFullPathName().toStdString());
    // Checked before anything is moved: if the variable had no effect, the test ends here.
    ASSERT_TRUE (Trash::getHomeTrash().isAChildOf (root));

    auto& m = settledManager();
    const auto demo = userIdOf (DevService::demoEmail);
    const auto other = userIdOf (DevService::editorEmail);
    // One file right in the user's folder, so that the trash lies within the search near its old place and
    // the file is found there; the others are not found at all. Both count as gone.
    auto* offline = addOffline (m, libraryFile ("Sketch.wav"), m.m_userFolder);
    auto* notMine = addDownloaded (m, 900003, "User/Shared/Pad.wav", false, other);
    auto* mine = addDownloaded (m, 900004, "User/Own/Lead.wav", false, demo);

    for (auto* item : juce::Array<VTMediaLibFile*> { offline, notMine, mine })
        ASSERT_TRUE (Trash::moveToTrash (item->getItemAsFile()));

    scan (m);

    EXPECT_EQ (m.m_offlineFilesById.get (offline->m_id, nullptr), nullptr);
    // The item leaves the maps but its object is kept in m_deletedFiles, so pointers that are
    // still held elsewhere do not dangle at once.
    EXPECT_TRUE (m.m_deletedFiles.contains (offline));
    EXPECT_FALSE (isOfflineRoot (m, offline));
    EXPECT_FALSE (DBWrapper().getOfflineFileByPath (userFolder.getChildFile ("Sketch.wav").getFullPathName()).isObject());

    for (auto* item : juce::Array<VTMediaLibFile*> { notMine, mine })
    {
        EXPECT_FALSE (isDownloaded (m, item)) << item->m_title;
        // The stored list is checked beside the one in memory; a row left behind would bring the
        // download back at the next start.
        EXPECT_FALSE (storedDownloadIds().contains (item->m_id)) << item->m_title;
        // Only the downloaded state goes: the item is still known.
        EXPECT_EQ (m.m_filesById.get (item->m_id, nullptr), item);
    }
}

TEST_F (MediaLibManagerScanTest, ChangedFilesAreHashedOnlyForPermissionsTwo)
{
    // Each round uses a manager of its own and ids of its own: permissions 2 gives 900012 and
    // 900022, permissions 0 gives 900010 and 900020. Nothing stored by the first round can stand
    // in for a result of the second.
    for (const int permissions : { 2, 0 })
    {
        SCOPED_TRACE (permissions);
        setPermissions (permissions);
        auto& m = settledManager();
        auto* edited = addDownloaded (m, 900010 + permissions, "User/Edit/Edited.wav", false, 0);
        auto* touched = addDownloaded (m, 900020 + permissions, "User/Edit/Touched.wav", false, 0);
        // m_hash is made equal to the hash of the content, so that the file counts as the one the
        // service has, although its time will change.
        touched->m_hash = Fingerprint::ofFile (touched->getItemAsFile());
        // Not a real hash but a marker: a scan that stored a new local hash for this file would
        // overwrite it.
        touched->m_localHash = "earlier";

        // The new text has another length, so the change shows in the size even if both writes
        // fell within one tick of the clock.
        ASSERT_TRUE (edited->getItemAsFile().replaceWithText ("new content, longer than before"));
        // 1700000000 seconds and 250000000 nanoseconds make 1700000000250 milliseconds, the value
        // expected after the scan.
        ASSERT_TRUE (setModificationTime (touched->getItemAsFile(), 1700000000, 250000000));
        const auto before = edited->m_localModifiedTime;

        scan (m);

        if (permissions == 2)
        {
            EXPECT_EQ (edited->m_localHash, Fingerprint::ofFile (edited->getItemAsFile()));
            EXPECT_EQ (edited->m_localSize, edited->getItemAsFile().getSize());
            EXPECT_EQ (edited->m_localModifiedTime.time, FileStatus::of (edited->getItemAsFile()).modifiedMs);
            // Same content as the service's: new time, the local hash untouched.
            EXPECT_EQ (touched->m_localModifiedTime.time, 1700000000250);
            EXPECT_EQ (touched->m_localHash, "earlier");
        }
        else
        {
            // Without the permission nothing is taken over: the hash stays empty and the old time
            // stays in the item, so the item still differs from its file.
            EXPECT_TRUE (edited->m_localHash.isEmpty());
            EXPECT_EQ (edited->m_localModifiedTime, before);
            EXPECT_NE (touched->m_localModifiedTime.time, 1700000000250);
        }

        // The singleton is deleted so that the next round builds a new one under the other
        // permissions. References and item pointers from this round are invalid from here on.
        MediaLibManager::deleteInstance();
        vt::test::runMessageLoopFor (20);
    }
}

TEST_F (MediaLibManagerScanTest, AFileSavedAsANewOneIsRecordedWithItsNewIdentity)
{
    // Editors save by writing a new file beside the old one and renaming it over: same path, new inode.
    setPermissions (2);

    {
        auto& m = settledManager();
        auto* item = addDownloaded (m, 900040, "User/Edit/Saved.wav", false, 0);
        record (*item);
        ASSERT_TRUE (m.m_db->addDownloadedSounds ({ item }));

        const auto file = item->getItemAsFile();
        const auto aside = file.getSiblingFile ("Saved.wav.saving");
        ASSERT_TRUE (aside.replaceWithText ("saved anew, longer than the first content"));
        // Both files exist until the move, so they cannot share an inode number. Writing into the
        // old file in place would have kept its number and tested nothing.
        ASSERT_TRUE (aside.moveFileTo (file));
        const auto inode = FileStatus::of (file).inode;
        ASSERT_NE (inode, item->m_localId);

        scan (m);
        EXPECT_EQ (item->m_localId, inode);
        EXPECT_EQ (item->m_localHash, Fingerprint::ofFile (file));
    }

    // Ends the first manager, so that what follows can only come from the database. The block
    // above keeps its item pointer from being used after this.
    MediaLibManager::deleteInstance();
    vt::test::runMessageLoopFor (20);

    auto& m = settledManager();
    auto* restored = m.m_filesById.get (900040, nullptr);
    ASSERT_NE (restored, nullptr);
    // Had the scan changed the item in memory without storing it, the restored item would still
    // carry the inode of the replaced file.
    EXPECT_EQ (restored->m_localId, FileStatus::of (restored->getItemAsFile()).inode);
}

// Item i gets the kind i % kinds, which spreads the kinds evenly: with five of them, 1200 items
// give 240 of each, and every batch meets a mixture.
TEST_F (MediaLibManagerScanTest, ALargeLibraryIsTakenInTheWalksOrderAndRecordedOverSeveralBatches)
{
    // More items than one batch of records holds, of every kind the pass meets, mixed.
    enum Kind
    {
        rewritten,
        touched,
        deleted,
        withoutIdentity,
        unchanged,
        kinds
    };

    constexpr int count = 1200;
    setPermissions (2);
    juce::Array<VTMediaLibFile*> items;
    juce::StringArray expectedLog;

    {
        auto& m = settledManager();

        for (int i = 0; i < count; ++i)
        {
            auto* item = addDownloaded (m, 910000 + i, "User/Many/Sound " + juce::String (i) + ".wav", false, 0);
            items.add (item);
            const auto file = item->getItemAsFile();
            const auto path = file.getFullPathName();

            switch (i % kinds)
            {
            // Two log records are expected: one for the changed time or size, and a second because
            // the content no longer has the known hash.
            case rewritten:
                ASSERT_TRUE (file.replaceWithText ("rewritten content " + juce::String (i)));
                expectedLog.add ("File modifiedTime or size changed  : " + path);
                expectedLog.add ("File modified : " + path);
                break;
            case touched:
                // The known hash matches the content, so the scan stops after the record for the
                // changed time and logs no "File modified : " line.
                item->m_hash = Fingerprint::ofFile (file);
                // Each file gets a time of its own, so a result stored with the wrong item would
                // show: item 1 expects 1700000001000 milliseconds, item 6 expects 1700000006000.
                ASSERT_TRUE (setModificationTime (file, 1700000000 + i, 0));
                expectedLog.add ("File modifiedTime or size changed  : " + path);
                break;
            case deleted:
                break; // below, once every file is made: no later file takes its inode number
            case withoutIdentity:
                // Zero means that no inode number is known. The scan has to fill it in from the
                // file at the item's path.
                item->m_localId = 0;
                break;
            default:
                break;
            }
        }

        // Starts at index 2, the value of deleted, and steps by five: 2, 7, 12 and so on up to
        // 1197.
        for (int i = deleted; i < count; i += kinds)
            ASSERT_TRUE (items.getUnchecked (i)->getItemAsFile().deleteFile());

        // Installed after the setup, so that it captures the scan's records and not those of the
        // preparation.
        vt::test::CapturingLogger logger;
        scan (m);

        juce::StringArray log;

        // Keeps the records about these files whose text starts with "File modified", then cuts
        // the header up to "]\n" and the closing line from the last "\n-". What remains is the
        // bare message that expectedLog holds.
        for (const auto& record : logger.getRecords())
            if (record.contains ("/User/Many/") && record.contains ("]\nFile modified"))
                log.add (record.fromFirstOccurrenceOf ("]\n", false, false).upToLastOccurrenceOf ("\n-", false, false));

        EXPECT_EQ (log, expectedLog) << "one or two records per changed file, in the walk's order";

        for (int i = 0; i < count; ++i)
        {
            auto* item = items.getUnchecked (i);
            const auto file = item->getItemAsFile();
            SCOPED_TRACE (file.getFullPathName());
            EXPECT_EQ (isDownloaded (m, item), i % kinds != deleted);

            if (i % kinds == rewritten)
            {
                EXPECT_EQ (item->m_localHash, Fingerprint::ofFile (file));
            }
            else if (i % kinds == touched)
            {
                // The factor turns seconds into milliseconds; LL keeps the product in 64 bits
                // where long is shorter.
                EXPECT_EQ (item->m_localModifiedTime.time, (1700000000LL + i) * 1000);
            }

            if (i % kinds != deleted)
            {
                // Holds for the items whose identity was set to 0 as well, and for rewritten
                // files, which keep their inode or get a new one depending on how the text was
                // written.
                EXPECT_EQ (item->m_localId, FileStatus::of (file).inode);
            }
        }
    }

    // What was recorded, as a restart reads it.
    juce::Array<juce::var> records;
    DBWrapper().getDownloadedSounds (records);
    // Sorted by id, because the order in which the database returns its rows is not part of what
    // is tested.
    std::map<juce::int64, juce::var> recordById;

    for (const auto& record : records)
        recordById[static_cast<juce::int64> (record["id"])] = record;

    for (int i = 0; i < count; ++i)
    {
        if (i % kinds == deleted)
            continue;

        const auto found = recordById.find (910000 + i);
        // Has to end the test when the row is missing, since the next line reads through the
        // iterator.
        ASSERT_NE (found, recordById.end()) << i;
        const auto& record = found->second;
        const auto status = FileStatus::of (items.getUnchecked (i)->getItemAsFile());
        EXPECT_EQ (static_cast<juce::int64> (record["localId"]), status.inode) << i;
        EXPECT_EQ (static_cast<juce::int64> (record["localSize"]), status.size) << i;

        if (i % kinds == rewritten)
        {
            EXPECT_EQ (record["localHash"].toString(), Fingerprint::ofFile (items.getUnchecked (i)->getItemAsFile())) << i;
        }
    }
}

TEST_F (MediaLibManagerScanTest, AnUnchangedFileIsNotHashedAgainAfterARestart)
{
    setPermissions (2);
    const auto file = libraryFile ("User/Keep/Steady.wav", "steady content");
    // The nanoseconds hold more than a millisecond can: 987654321 is 987.654321 ms. The stored
    // value is cut to 987, where rounding would give 988.
    ASSERT_TRUE (setModificationTime (file, 1700000123, 987654321));

    {
        auto& m = settledManager();
        auto* item = addDownloaded (m, 900030, "User/Keep/Steady.wav", false, 0);
        // Set once more because addDownloaded makes the item's file, which can leave it with a new
        // time.
        ASSERT_TRUE (setModificationTime (file, 1700000123, 987654321));
        record (*item);
        // Stored as the local hash although it is no hash. A scan that read the file again would
        // replace it, so its survival shows that time, size and identity were found unchanged.
        item->m_localHash = "not hashed again";
        m.m_db->addDownloadedSounds ({ item });
    }

    MediaLibManager::deleteInstance();
    vt::test::runMessageLoopFor (20);

    auto& m = settledManager();
    auto* restored = m.m_filesById.get (900030, nullptr);
    ASSERT_NE (restored, nullptr);
    // 1700000123 seconds and 987 milliseconds. A value lost or rounded on its way through the
    // database would make the scan see a change that is none.
    EXPECT_EQ (restored->m_localModifiedTime.time, 1700000123987);
    scan (m);
    EXPECT_EQ (restored->m_localHash, "not hashed again");
}

// With no inode number there is nothing to search for, so the path decides: a file still in its
// place gets its number recorded, and an absent one counts as gone.
TEST_F (MediaLibManagerScanTest, AFileWithoutIdentityIsRecordedOrGone)
{
    auto& m = settledManager();
    auto* present = addDownloaded (m, 900040, "User/Id/Present.wav", false, 0);
    auto* missing = addDownloaded (m, 900041, "User/Id/Missing.wav", false, 0);
    present->m_localId = 0;
    missing->m_localId = 0;
    missing->getItemAsFile().deleteFile();

    scan (m);

    EXPECT_EQ (present->m_localId, FileStatus::of (present->getItemAsFile()).inode);
    EXPECT_TRUE (isDownloaded (m, present));
    EXPECT_FALSE (isDownloaded (m, missing));
}

TEST_F (MediaLibManagerScanTest, OnlyMissingOfflineSoundSourcesAreRemoved)
{
    auto& m = settledManager();
    // Makes an item for a sound source from a JSON-like object. The var takes shared ownership of
    // the raw pointer, so it is not deleted here. The test makes no file of that name, for example
    // "Gone51.zbs".
    auto source = [&] (juce::int64 id, bool local)
    {
        auto* object = new juce::DynamicObject();
        object->setProperty ("id", id);
        object->setProperty ("local", local);
        object->setProperty ("soundtype", "sound_source");
        object->setProperty ("filename", "Gone" + juce::String (id) + ".zbs");
        return m.createMediaFile (juce::var (object), m.m_soundSourcesFolder, VTMediaLibFile::DataOrigin::Application);
    };

    auto* offlineSource = source (51, true);
    auto* downloadedSource = source (900050, false);
    m.m_offlineRoots.add (offlineSource);
    {
        // m_downloadedFiles is guarded by a lock of the manager's, while m_offlineRoots brings its
        // own and needs none here.
        const juce::ScopedLock sl (m.m_downloadedLock);
        m.m_downloadedFiles.add (downloadedSource);
    }

    scan (m);

    EXPECT_FALSE (isOfflineRoot (m, offlineSource));
    // A downloaded source stays listed although its file is missing, unlike the downloaded sounds
    // in the other tests.
    EXPECT_TRUE (isDownloaded (m, downloadedSource));
}

TEST_F (MediaLibManagerScanTest, AStopRequestDuringTheFirstPassRemovesNothing)
{
    auto& m = settledManager();
    auto* first = addDownloaded (m, 900060, "User/Stop/First.wav", false, 0);
    auto* second = addDownloaded (m, 900061, "User/Stop/Second.wav", false, 0);
    first->getItemAsFile().deleteFile();
    second->getItemAsFile().deleteFile();

    StoppedScan stopped (m);
    stopped.startThread();
    // Has to succeed before the lists are read, as the scan would otherwise still be at work on
    // them. The limit is 20 seconds.
    ASSERT_TRUE (stopped.waitForThreadToExit (20000));

    // A pass that was cut short has not looked everywhere, so a file it did not find must not
    // count as gone.
    EXPECT_TRUE (isDownloaded (m, first));
    EXPECT_TRUE (isDownloaded (m, second));

    // The counterpart: the same missing files, scanned without a stop request, do leave the
    // library. That shows the first result came from the request.
    scan (m);
    EXPECT_FALSE (isDownloaded (m, first));
    EXPECT_FALSE (isDownloaded (m, second));
}

TEST_F (MediaLibManagerScanTest, TheSearchForAMovedFileFollowsNoLinkAndEndsOnACycle)
{
    auto& m = settledManager();
    auto* item = addDownloaded (m, 900070, "User/Links/Snare.wav", false, 0);
    const auto elsewhere = vt::test::makeTempFolder ("elsewhere");
    const auto links = userFolder.getChildFile ("User/Links");
    // createSymbolicLink is called on the target and takes the place of the link; true replaces
    // whatever lies there.
    ASSERT_TRUE (elsewhere.createSymbolicLink (links.getChildFile ("out"), true));
    // Points to a folder that contains the link itself, so a search that followed it would descend
    // through "User/Links/loop" again and again.
    ASSERT_TRUE (userFolder.createSymbolicLink (links.getChildFile ("loop"), true));
    // The file now lies outside the library, reachable from it only through the link.
    ASSERT_TRUE (item->getItemAsFile().moveFileTo (elsewhere.getChildFile ("Snare.wav")));

    scan (m);

    // The path "User/Links/out/Snare.wav" does reach the file. The item is dropped all the same,
    // since the search does not go through links.
    EXPECT_FALSE (isDownloaded (m, item));
    EXPECT_TRUE (elsewhere.getChildFile ("Snare.wav").existsAsFile());
}

TEST_F (MediaLibManagerScanTest, NewFilesOfAFolderItemAreImportedOnceAndNothingLeadsOutOfIt)
{
    auto& m = settledManager();
    const auto box = userFolder.getChildFile ("User/Box");
    // The folder must exist before addOffline, so that the item made for it is a folder item; the
    // assertion below confirms this.
    box.createDirectory();
    auto* folder = addOffline (m, box, m.m_userFolder);
    ASSERT_TRUE (folder->m_isFolder);
    addOffline (m, vt::test::makeFile (box.getChildFile ("Known.wav")), folder);
    vt::test::makeFile (box.getChildFile ("New.wav"));
    vt::test::makeFile (box.getChildFile ("Sub/Deep.wav"));
    vt::test::makeFile (box.getChildFile (".Hidden.wav"));
    const auto elsewhere = vt::test::makeTempFolder ("elsewhere");
    // Three links that must not be imported: one to a file outside, one to a folder outside, and
    // one up to the user's folder, which would form a cycle.
    ASSERT_TRUE (
        vt::test::makeFile (elsewhere.getChildFile ("Outside.wav")).createSymbolicLink (box.getChildFile ("Out.wav"), true));
    ASSERT_TRUE (elsewhere.createSymbolicLink (box.getChildFile ("OutFolder"), true));
    ASSERT_TRUE (userFolder.createSymbolicLink (box.getChildFile ("Up"), true));

    // Lists the names of a folder item's content under its lock and in the order they are held.
    // They are not sorted, so the expected strings check that order too.
    const auto contentNames = [] (VTMediaLibFile* parent)
    {
        juce::StringArray names;
        const juce::ScopedLock sl (parent->m_contentLock);

        for (auto* child : parent->m_content)
            names.add (child->getItemAsFile().getFileName());

        return vt::test::joined (names);
    };

    scan (m);

    // ".Hidden.wav" and the three links are absent, and the sub-folder appears as one entry that
    // holds its own file.
    EXPECT_EQ (contentNames (folder), "Known.wav|New.wav|Sub");
    VTMediaLibFile* sub = nullptr;
    {
        const juce::ScopedLock sl (folder->m_contentLock);
        for (auto* child : folder->m_content)
            if (child->getItemAsFile().getFileName() == "Sub")
                sub = child;
    }
    ASSERT_NE (sub, nullptr);
    EXPECT_EQ (contentNames (sub), "Deep.wav");

    // What was imported is known from now on.
    scan (m);
    // The same strings as before: an item imported by the first scan but not recognised by the
    // second would appear twice.
    EXPECT_EQ (contentNames (folder), "Known.wav|New.wav|Sub");
    EXPECT_EQ (contentNames (sub), "Deep.wav");
}

TEST_F (MediaLibManagerScanTest, SoundSourcesKnownToTheDatabaseAreTakenOverAndNewOnesLeftAlone)
{
    auto& m = settledManager();
    const auto sources = FoldersManager::getFolder (FoldersManager::FolderType::FACTORY_SOURCES, true);
    const auto known = vt::test::makeFile (sources.getChildFile ("Known.zbs"));
    vt::test::makeFile (sources.getChildFile ("Unknown.zbs"));

    SoundFile row;
    row.fileName = "Known.zbs";
    row.name = "Known";
    row.cloudId = 900400;
    // The path is stored relative to the user's folder. The row alone connects the file with its
    // id, as no item for it has been made in the manager.
    row.relativePath = known.getRelativePathFrom (userFolder).toStdString();
    m.m_db->insertSoundSource (row, {});

    scan (m);

    auto* item = m.findFileByName ("Known.zbs");
    ASSERT_NE (item, nullptr);
    EXPECT_TRUE (isDownloaded (m, item));
    // Taken over as a downloaded item below the sound sources folder, not as a local file of the
    // user.
    EXPECT_EQ (item->getParent(), m.m_soundSourcesFolder);
    // Automatic import is off: a file that nobody knows stays as it is.
    EXPECT_EQ (m.findFileByName ("Unknown.zbs"), nullptr);
    EXPECT_FALSE (m.m_db->isSoundSourceExistByUuid ("Unknown.zbs"));
}

TEST_F (MediaLibManagerScanTest, ASubFolderWhoseFilesTheFolderItemHoldsIsNotImportedAgain)
{
    // A folder imported without its sub-folders: the folder item holds the files of "Sub" itself.
    auto& m = settledManager();
    const auto kit = userFolder.getChildFile ("User/Kit");
    vt::test::makeFile (kit.getChildFile ("Sub/Pad.wav"));
    auto* folder = addOffline (m, kit, m.m_userFolder);
    // The parent is the item for "Kit", although the file lies one folder deeper. The folder "Sub"
    // has no item of its own, which makes it look new to a walk that compares folders only.
    addOffline (m, kit.getChildFile ("Sub/Pad.wav"), folder);
    vt::test::makeFile (kit.getChildFile ("Fresh/Hat.wav"));

    scan (m);

    juce::StringArray names;
    {
        const juce::ScopedLock sl (folder->m_contentLock);
        for (auto* child : folder->m_content)
            names.add (child->getItemAsFile().getFileName());
    }
    // The sub-folder that nobody knows is imported; the one whose file is known is not.
    EXPECT_EQ (vt::test::joined (names), "Fresh|Pad.wav");
}

TEST_F (MediaLibManagerScanTest, AKnownFolderIsWalkedForWhatItLacksAtEveryDepth)
{
    // As an import stopped part-way leaves a tree: folder items whose folders hold entries without items.
    auto& m = settledManager();
    const auto box = userFolder.getChildFile ("User/Box");
    ASSERT_TRUE (box.getChildFile ("Sub/Deeper").createDirectory());
    // The three folders are linked as parent and child, so the walk has to go on into folders it
    // already knows and not stop at the first.
    auto* folder = addOffline (m, box, m.m_userFolder);
    auto* sub = addOffline (m, box.getChildFile ("Sub"), folder);
    auto* deeper = addOffline (m, box.getChildFile ("Sub/Deeper"), sub);
    addOffline (m, vt::test::makeFile (box.getChildFile ("Sub/Known.wav")), sub);
    vt::test::makeFile (box.getChildFile ("Sub/Missing.wav"));
    vt::test::makeFile (box.getChildFile ("Sub/Deeper/Tom.wav"));
    // "New" has no item and lies below a known folder, so it has to be imported with its file,
    // while its parent must not be imported again.
    vt::test::makeFile (box.getChildFile ("Sub/Deeper/New/Ride.wav"));

    const auto contentNames = [] (VTMediaLibFile* parent)
    {
        juce::StringArray names;
        const juce::ScopedLock sl (parent->m_contentLock);

        for (auto* child : parent->m_content)
            names.add (child->getItemAsFile().getFileName());

        // Sorted here, so the expected strings do not depend on the order in which known and
        // imported entries stand.
        names.sort (false);
        return vt::test::joined (names);
    };

    scan (m);
    EXPECT_EQ (contentNames (folder), "Sub");
    EXPECT_EQ (contentNames (sub), "Deeper|Known.wav|Missing.wav");
    EXPECT_EQ (contentNames (deeper), "New|Tom.wav");

    // Once complete, nothing is imported twice.
    scan (m);
    EXPECT_EQ (contentNames (sub), "Deeper|Known.wav|Missing.wav");
    EXPECT_EQ (contentNames (deeper), "New|Tom.wav");
}

TEST_F (MediaLibManagerScanTest, FilesUploadedBeforeTheProcessEndedAreNotImportedAgainByTheNextStart)
{
    // As a process ended part-way through an upload leaves it: the folder and one file sent (their rows are cloud
    // rows with their paths), one file still kept for upload. The files lie outside the library, where an import
    // leaves them.
    const auto box = vt::test::makeTempFolder ("sent").getChildFile ("Dropped");
    // Kept as a number and outside the block, because the item itself is gone once the manager has
    // been deleted.
    juce::int64 keptId = 0;
    {
        auto& m = settledManager();
        ASSERT_TRUE (box.createDirectory());
        auto* folder = addOffline (m, box, m.m_userFolder);
        auto* sent = addOffline (m, vt::test::makeFile (box.getChildFile ("Sent.wav")), folder);
        keptId = addOffline (m, vt::test::makeFile (box.getChildFile ("Kept.wav")), folder)->m_id;
        // The ids 900500 and 900501 switch the folder and one file to cloud rows; "Kept.wav" is
        // left local, so the tree is half sent when the manager ends.
        m.updateFileIdAndState (folder, 900500, {});
        m.updateFileIdAndState (sent, 900501, "digest");
    }

    MediaLibManager::deleteInstance();
    vt::test::runMessageLoopFor (20);

    auto& m = settledManager();
    scan (m);

    juce::Array<juce::var> rows;
    DBWrapper().getOfflineFiles (rows);
    juce::StringArray local;

    for (const auto& row : rows)
        local.add (juce::String ((juce::int64)row["id"]) + " " + juce::File (row["fullPath"].toString()).getFileName());

    // One local row remains, with its old id. A second import of the folder or of "Sent.wav" would
    // add rows, and one of "Kept.wav" would change the id.
    EXPECT_EQ (vt::test::joined (local), juce::String (keptId) + " Kept.wav");
    EXPECT_TRUE (storedDownloadIds().contains (900501));
}

TEST_F (MediaLibManagerScanTest, AFolderKnowsAFileThatIsBeingSwitchedToItsCloudRow)
{
    // An upload switches a file from its folder's local content to the downloaded items while the walk for new
    // entries reads both: the walk sees it in one of them, or it takes the file for a new one.
    auto& m = settledManager();
    const auto box = vt::test::makeTempFolder ("switching").getChildFile ("Dropped");
    ASSERT_TRUE (box.createDirectory());
    auto* folder = addOffline (m, box, m.m_userFolder);
    m.updateFileIdAndState (folder, 900600, {});
    auto* file = addOffline (m, vt::test::makeFile (box.getChildFile ("Switching.wav")), folder);
    // Converted to the element type of the set, so that the count at the end compares like with
    // like.
    const auto inode = (unsigned long long)file->m_localId;

    const auto inContent = [&]
    {
        const juce::ScopedLock sl (folder->m_contentLock);
        return folder->m_content.contains (file);
    };

    std::unordered_set<unsigned long long> ids;
    // Set by the two threads and read by this one, hence atomic.
    std::atomic<bool> switched { false }, read { false };
    // Declared outside the block, so that they can be joined after the lock has been released.
    std::thread upload, walk;
    {
        // The switch is held part-way: the file has left the folder's content and is not yet a downloaded item.
        const juce::ScopedLock held (m.m_offlineRoots.getLock());
        // Runs until it needs the lock that is held here, and stops there with the file between
        // its two places.
        upload = std::thread ([&] { m.updateFileIdAndState (file, 900601, "digest"); switched = true; });
        // Starting the walk before the file has left the folder's content would let it find the
        // file there and miss the gap under test.
        EXPECT_TRUE (vt::test::waitUntil ([&] { return !inContent(); }));
        walk = std::thread ([&] { m.getSubFilesLocalIds (folder, ids); read = true; });
        // The walk either reads now (what it reads is judged below) or waits for the switch to end.
        vt::test::waitUntil ([&] { return read.load(); }, 500);
    }

    // Joined after the block has released the lock. Within it, the upload would wait for the lock
    // and this thread for the upload, without end.
    upload.join();
    walk.join();
    EXPECT_TRUE (switched);
    // A walk that read during the gap without waiting would have found the file in neither place,
    // and the count would be 0.
    EXPECT_EQ (ids.count (inode), 1u);
}
