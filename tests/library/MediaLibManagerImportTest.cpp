// Import of the user's files and folders as local items, tags, key and tempo from their names, WAV recordings
// as previews, and what an import never does: follow links out of the chosen tree, loop on a link cycle,
// write outside the user's folder, or register an item that the database did not store.
#include "FileTreeTestSupport.h"
#include "TransferTestSupport.h"

#include "core/FileStatus.h"
#include "core/FileSystemWatcher.h"
#include "database/DBWrapper.h"
#include "library/LibraryFiles.h"
#include "library/MediaLibImportRules.h"
#include "model/PostImportTask.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <sqlite3.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace vt::test;

namespace
{
/** A real WAV recording of a short tone, written through the WAV writer. */
juce::File writeWav (const juce::File& file, double seconds = 0.2, double frequency = 440.0)
{
    // The parent folders are made here, so a caller can name a nested path such as
    // "Sub/Deeper/Snare 120.wav" without preparing the tree.
    file.getParentDirectory().createDirectory();
    // JUCE opens an output stream on an existing file at its end. Without the delete, writing the
    // same path twice would leave a second WAV appended to the first.
    file.deleteFile();
    const double rate = 22050.0;
    // The cast drops the fraction: 0.2 s at 22050 Hz gives 4410 samples, and 0.15 s gives 3307
    // from 3307.5.
    const int samples = (int)(rate * seconds);
    juce::AudioBuffer<float> buffer (1, samples);

    // Half-scale sine. Two files of equal length still differ in their bytes when their
    // frequencies differ, which the upload tests need because the service stores content by its
    // digest.
    for (int i = 0; i < samples; ++i)
        buffer.setSample (0, i, 0.5f * (float)std::sin (2.0 * juce::MathConstants<double>::pi * frequency * i / rate));

    juce::WavAudioFormat wav;
    auto out = file.createOutputStream();
    EXPECT_TRUE (out != nullptr);
    // The writer takes the stream over only if it could be created. Until that is known, out keeps
    // ownership, so a failed creation does not leak the stream.
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (out.get(), rate, 1, 16, {}, 0));
    EXPECT_TRUE (writer != nullptr);

    if (writer != nullptr)
    {
        out.release(); // the writer owns it now
        writer->writeFromAudioSampleBuffer (buffer, 0, samples);
    }

    // The writer is destroyed on leaving the function, which completes the WAV header, so the
    // caller gets a finished file whose size and digest no longer change.
    return file;
}

// Makes a symbolic link that holds the target's full path. The link's own path must still be free,
// or symlink fails and the test records it. Links with a relative or deliberately odd target are
// made by calling symlink directly instead.
juce::File makeLink (const juce::File& link, const juce::File& target)
{
    link.getParentDirectory().createDirectory();
    EXPECT_EQ (::symlink (target.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
    return link;
}

/** The file names of a folder item's content, sorted, as one text. */
juce::String contentNames (VTMediaLibFile* folder)
{
    // Only direct children are listed, so a nested folder shows up as one name and its content has
    // to be asked for separately. The folder must not be null: callers check a looked-up folder
    // first where a missing one is possible.
    juce::StringArray names;
    const juce::ScopedLock sl (folder->m_contentLock);

    for (auto* item : folder->m_content)
        names.add (item->m_fileName);

    return joined (names);
}

// Finds a direct child by its exact, case-sensitive file name, or returns nullptr. The lock covers
// the search alone; the pointer is used after it is released, which the tests do once the import
// task has ended.
VTMediaLibFile* childNamed (VTMediaLibFile* folder, const juce::String& fileName)
{
    const juce::ScopedLock sl (folder->m_contentLock);

    for (auto* item : folder->m_content)
        if (item->m_fileName == fileName)
            return item;

    return nullptr;
}

// Returns the tags' lookup ids in the order the item holds them, so a comparison with an expected
// array checks order and duplicates as well as membership. Offline tags appear with a negative
// key: the offline tag 33 reads as -33.
juce::Array<int> tagKeysOf (const VTMediaLibFile* item)
{
    juce::Array<int> keys;

    for (const auto& tag : item->m_tags)
        keys.add (tag->getLookupId());

    return keys;
}

/** Every path below the folder with its size and modification time: what a write or a delete would change. */
juce::String snapshotOf (const juce::File& folder)
{
    // Links are listed as entries of their own but not entered, so a link cycle in the tree cannot
    // make the walk endless, and a change behind a link shows only in a snapshot of the folder it
    // points to.
    juce::StringArray lines;

    for (const auto& entry :
         juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories, juce::File::FollowSymlinks::no))
    {
        const auto status = FileStatus::ofLink (entry.getFile());
        lines.add (entry.getFile().getRelativePathFrom (folder) + " " + juce::String (status.size) + " "
                   + juce::String (status.modifiedMs));
    }

    return joined (lines);
}
} // namespace

// Fixture for the import tests. It adds to the transfer fixture a source folder for the files to
// import, a way to set the two import settings, a helper that runs one import to its end, and
// lookups into the database and the manager's lists. Lists that the import job may touch are read
// under their own locks.
class MediaLibImportTest : public LibraryTransfersTest
{
protected:
    void SetUp() override
    {
        LibraryTransfersTest::SetUp();
        drops = makeTempFolder ("drops");
    }

    // Stores the settings that the next import works by. As the tests show, option 0 keeps the
    // sub-folders as folder items, 1 puts all files into one folder item, and 2 puts the files
    // straight into the target. A failed ASSERT here leaves only this helper: the test itself goes
    // on, with the failure recorded.
    void setImportSettings (int folderOption, bool uploadAtOnce)
    {
        auto db = manager().getDB();
        ASSERT_TRUE (db->setSetting (DBUserSetting::IMPORT_FOLDER_OPTION, folderOption));
        ASSERT_TRUE (db->setSetting (DBUserSetting::UPLOAD_MEDIA, uploadAtOnce));
    }

    // What one import leaves to look at. The shared pointer keeps the task alive after the manager
    // has dropped it, so its message can still be read. The first follow-up gets the items made;
    // the second is completed after the upload step, also when nothing was uploaded.
    struct ImportRun
    {
        std::shared_ptr<MediaLibPullTask> task;
        std::shared_ptr<PostImportTask> first = std::make_shared<PostImportTask>();
        std::shared_ptr<PostImportTask> second = std::make_shared<PostImportTask>();
        juce::String message;
    };

    /** Calls addFilesAsync as the views do, on the message thread, and waits for the import task to end. */
    ImportRun runImport (const juce::Array<juce::File>& files, VTMediaLibFile* target, const juce::Array<int>& tagIds = {})
    {
        auto& m = manager();
        ImportRun run;

        {
            // Held so that the task cannot leave the manager's list before it has been looked at.
            const juce::ScopedLock sl (m.m_alerts.getLock());
            m.addFilesAsync (files, target, tagIds, run.first, run.second);
            // addFilesAsync has put its task into the list by the time it returns, so the last
            // entry is this import's. The lock of m_alerts also guards m_pullTasks, and JUCE's
            // critical sections can be entered again by the same thread, so holding it across the
            // call does not block.
            run.task = m.m_pullTasks.getLast();
        }

        // EXPECT instead of ASSERT, because GoogleTest's ASSERT macros need a function that
        // returns void. The null check below therefore has to stand on its own.
        EXPECT_TRUE (run.task != nullptr);

        if (run.task != nullptr)
        {
            EXPECT_TRUE (waitForTask (run.task));
            // Read after the task has ended, when the text holds the final count.
            run.message = run.task->m_message.get();
        }

        runMessageLoopFor (30); // posted notifications and alerts
        return run;
    }

    /** The stored offline rows by full path. */
    std::map<juce::String, juce::var> storedRows()
    {
        juce::Array<juce::var> rows;
        manager().getDB()->getOfflineFiles (rows);
        std::map<juce::String, juce::var> byPath;

        // Rows with the same path fall together in the map, so its size is the number of distinct
        // stored paths, folders included.
        for (const auto& row : rows)
            byPath[row["fullPath"].toString()] = row;

        return byPath;
    }

    // Tells whether the item is in the manager's list of offline roots: the topmost local items,
    // whose parent is a cloud folder or one of the user's main folders. Items inside a local
    // folder are not listed.
    bool isOfflineRoot (VTMediaLibFile* item)
    {
        auto& m = manager();
        const juce::ScopedLock sl (m.m_offlineRoots.getLock());
        return m.m_offlineRoots.contains (item);
    }

    // Tells whether the item is offered in the model of folders that items can be moved to. The
    // model has a lock of its own, which has to be held while its items are read.
    bool isMoveToFolder (VTMediaLibFile* item)
    {
        auto& m = manager();
        const juce::ScopedLock sl (m.m_moveToFoldersModel->getLock());
        return m.m_moveToFoldersModel->m_items.contains (item);
    }

    // Registers a tag with the manager. The offline flag and the parent are set before addNewTags,
    // so the manager receives the tag complete. The id is given as a positive number for offline
    // tags too; the negative sign appears only in the lookup id.
    std::shared_ptr<VTMediaLibTag> addTag (int id, const juce::String& value, bool offline, int parent = 0)
    {
        auto tag = std::make_shared<VTMediaLibTag> (id, TagType::Genre, value, juce::StringArray(), 2);
        tag->offline = offline;
        tag->parent_tag_id = parent;
        manager().addNewTags ({ tag });
        return tag;
    }

    // Holds the files to be imported. It is made anew in SetUp, outside the library's own items,
    // and tests build their trees below it.
    juce::File drops;
};

//==============================================================================
TEST_F (MediaLibImportTest, ImportsATreeByEachFolderOption)
{
    // Five recordings on three levels. Two must not appear under any option: the hidden file, and
    // the file in the hidden folder, whose own name is not hidden.
    const auto tree = drops.getChildFile ("Kit");
    writeWav (tree.getChildFile ("Kick_A.wav"));
    writeWav (tree.getChildFile (".hidden.wav"));
    writeWav (tree.getChildFile ("Sub/Pad_C#_90bpm.wav"));
    writeWav (tree.getChildFile ("Sub/Deeper/Snare 120.wav"));
    writeWav (tree.getChildFile (".dotdir/Secret.wav"));

    struct Case
    {
        int option;
        // The message counts the items listed in run.first, not everything made below them. Option
        // 0 makes six items here (Kit, Sub, Deeper and three sounds) and still says "Importing 1
        // file", because Kit alone is listed; option 2 lists the three sounds.
        juce::String message;
        juce::String targetContent; // what lands directly in the target
        juce::String kitContent; // the "Kit" folder item's content, when there is one
    };

    const Case cases[] = {
        { 0, "Importing 1 file", "Kit", "Kick_A.wav|Sub" },
        { 1, "Importing 1 file", "Kit", "Kick_A.wav|Pad_C#_90bpm.wav|Snare 120.wav" },
        { 2, "Importing 3 files", "Kick_A.wav|Pad_C#_90bpm.wav|Snare 120.wav", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("option " + juce::String (c.option).toStdString());
        auto& m = manager();
        // Every case gets a target of its own. An entry already present in the target is skipped
        // by an import, so a shared one would hide what the later options do.
        auto* target = m.createMediaFile (juce::JSON::parse (R"({"id": 9000, "type": "folder", "title": "Cloud folder"})"),
                                          m.m_userFolder);
        target->m_id = 9000 + c.option;
        // The id was changed after the item was made, so the item is registered again under the
        // key that belongs to the new id.
        m.m_filesById.set (target->getLookupId(), target);
        setImportSettings (c.option, false);

        const auto run = runImport ({ tree }, target);

        EXPECT_EQ (run.message, c.message);
        EXPECT_EQ (contentNames (target), c.targetContent);
        // With a folder item the list holds just that folder; without one it holds the files
        // themselves.
        EXPECT_EQ (run.first->m_files.size(), c.option == 2 ? 3 : 1);
        EXPECT_TRUE (run.second->m_completed);
        // Nothing was uploaded; the follow-up still learns every item made (the import dialog acts on them).
        EXPECT_EQ (run.second->m_files, run.first->m_files);

        if (c.kitContent.isNotEmpty())
        {
            auto* kit = childNamed (target, "Kit");
            ASSERT_NE (kit, nullptr);
            EXPECT_TRUE (kit->m_isFolder);
            EXPECT_EQ (contentNames (kit), c.kitContent);
            EXPECT_TRUE (isOfflineRoot (kit)); // its parent is a cloud folder
            EXPECT_FALSE (isMoveToFolder (kit)); // only folders right under the user's main folder are

            if (c.option == 0)
            {
                auto* sub = childNamed (kit, "Sub");
                ASSERT_NE (sub, nullptr);
                EXPECT_EQ (contentNames (sub), "Deeper|Pad_C#_90bpm.wav");
                EXPECT_FALSE (isOfflineRoot (sub)); // under a local folder
                EXPECT_EQ (contentNames (childNamed (sub, "Deeper")), "Snare 120.wav");
            }
        }

        // Every item is stored, registered under its wire id and local.
        const auto rows = storedRows();
        juce::Array<VTMediaLibFile*> items;
        // Collects the local items at all depths below the target, so the checks that follow also
        // cover those inside Kit and its sub-folders.
        target->flattenOfflineContent (items, false);

        for (auto* item : items)
        {
            SCOPED_TRACE (item->m_fileName.toStdString());
            EXPECT_GT (item->m_id, 0);
            EXPECT_TRUE (item->m_local);
            // Local items share one map with the cloud items and are kept apart by a negative key:
            // stored id 5 is found under -105. The map of offline files uses the plain id 5.
            EXPECT_EQ (m.m_filesById.get (-100 - item->m_id, nullptr), item);
            EXPECT_EQ (m.m_offlineFilesById.get (item->m_id, nullptr), item);
            EXPECT_EQ (item->m_fileState.load(), MediaFileState::Local);
            EXPECT_EQ (rows.count (item->getItemAsFile().getFullPathName()), 1u);
            EXPECT_FALSE (item->m_fileName.startsWith ("."));
        }
    }
}

TEST_F (MediaLibImportTest, TheRecordOfANewItemComesFromTheFileAndItsName)
{
    auto& m = manager();
    setImportSettings (0, false);
    // Set before the import: the record of an item made under a synced folder is expected to be
    // stored as synced.
    m.m_userFolder->m_synced = true;
    const auto file = writeWav (drops.getChildFile ("Pad_C#_90bpm.wav"));
    // Inode, size and modification time are taken from the disk before the import and compared
    // afterwards with both the stored record and the item in memory.
    const auto status = FileStatus::of (file);
    const auto before = VTTime::now().time;

    const auto run = runImport ({ file }, m.m_userFolder);

    ASSERT_EQ (run.first->m_files.size(), 1);
    auto* item = run.first->m_files.getFirst();
    EXPECT_EQ (run.message, "Importing 1 file");

    const auto rows = storedRows();
    ASSERT_EQ (rows.count (file.getFullPathName()), 1u);
    const auto record = rows.at (file.getFullPathName());

    EXPECT_TRUE ((bool)record["local"]);
    EXPECT_EQ (item->m_type, "file");
    EXPECT_FALSE (item->m_isFolder);
    EXPECT_EQ (record["filename"].toString(), "Pad_C#_90bpm.wav");
    EXPECT_EQ ((int)record["owner"], 2);
    EXPECT_EQ ((juce::int64)record["size"], file.getSize());
    EXPECT_EQ ((juce::int64)record["localSize"], file.getSize());
    // The inode is kept as the local id. It identifies the file independently of its name, which
    // is how another hard link to an imported file is recognised as the same file.
    EXPECT_EQ ((juce::int64)record["localId"], status.inode);
    EXPECT_FALSE ((bool)record["factory"]);
    // Both values come out of the file name alone: "Pad_C#_90bpm.wav" gives the key C# and the
    // tempo 90. The recording itself carries neither.
    EXPECT_EQ (record["key"].toString(), "C#");
    EXPECT_EQ ((int)record["tempo"], 90);
    EXPECT_TRUE ((bool)record["synced"]);

    EXPECT_EQ (item->m_localId, status.inode);
    EXPECT_EQ (item->m_totalSize, file.getSize()) << "the size its row shows";
    EXPECT_EQ (item->m_key, "C#");
    EXPECT_EQ (item->m_tempo, 90);
    EXPECT_EQ (item->m_owner, 2);
    EXPECT_EQ (item->getLookupId(), -100 - item->m_id);
    // A second of slack allows for a creation time that was cut to whole seconds and so lies
    // slightly before the moment noted above.
    EXPECT_GE (item->m_created.time, before - 1000);
    // Compared in whole seconds, so 5750 ms and 5000 ms count as equal, both giving 5.
    // Milliseconds lost in storing the time do not fail the test.
    EXPECT_EQ (item->m_localModifiedTime.time / 1000, status.modifiedMs / 1000);
    EXPECT_TRUE (isOfflineRoot (item)); // right under a main folder
    // What is noted is the folder that holds the imported file, not the path of the file.
    EXPECT_TRUE (m.m_offlineDirs.contains (drops.getFullPathName()));
}

TEST_F (MediaLibImportTest, FilesAlreadyInTheTargetAndHiddenFilesAreSkipped)
{
    auto& m = manager();
    setImportSettings (0, false);
    const auto kick = writeWav (drops.getChildFile ("Kick.wav"));
    const auto hidden = writeWav (drops.getChildFile (".Hidden.wav"));

    const auto once = runImport ({ kick }, m.m_userFolder);
    ASSERT_EQ (once.first->m_files.size(), 1);

    // The same file, and another name of it (a hard link: the same inode), bring nothing new; a copy does.
    const auto sameFile = drops.getChildFile ("Kick again.wav");
    ASSERT_EQ (::link (kick.getFullPathName().toRawUTF8(), sameFile.getFullPathName().toRawUTF8()), 0);
    const auto copy = drops.getChildFile ("Kick copy.wav");
    // Copying makes a new file with an inode of its own, so despite equal bytes it counts as a
    // different file.
    ASSERT_TRUE (kick.copyFileTo (copy));

    // Nothing is left of the three: Kick.wav is already in the target, "Kick again.wav" has the
    // inode of that item, and the third name starts with a dot.
    const auto again = runImport ({ kick, sameFile, hidden }, m.m_userFolder);
    // The message uses the singular for zero as well as for one; the plural starts at two.
    EXPECT_EQ (again.message, "Importing 0 file");
    EXPECT_TRUE (again.first->m_files.isEmpty());
    EXPECT_TRUE (again.second->m_completed); // told of the empty list
    EXPECT_TRUE (again.second->m_files.isEmpty());

    const auto copied = runImport ({ copy, hidden }, m.m_userFolder);
    EXPECT_EQ (copied.message, "Importing 1 file");
    // "Kick again.wav" lies in the same source folder but got no item. An import takes in what it
    // was given, not the neighbours of those files.
    EXPECT_EQ (contentNames (m.m_userFolder), "Kick copy.wav|Kick.wav");
}

TEST_F (MediaLibImportTest, AFolderImportedBeforeIsCompletedByTheNextImport)
{
    auto& m = manager();
    setImportSettings (0, false);
    const auto kit = drops.getChildFile ("Kit");
    writeWav (kit.getChildFile ("Kick.wav"));
    writeWav (kit.getChildFile ("Sub/Snare.wav"));
    // The first run makes four items, Kit, Kick.wav, Sub and Snare.wav, of which only the topmost
    // is counted.
    ASSERT_EQ (runImport ({ kit }, m.m_userFolder).message, "Importing 1 file");

    // What an import stopped part-way leaves: entries of the known folders without items, at any depth.
    writeWav (kit.getChildFile ("Hat.wav"));
    writeWav (kit.getChildFile ("Sub/Clap.wav"));
    writeWav (kit.getChildFile ("Sub/Deeper/Tom.wav"));

    const auto again = runImport ({ kit }, m.m_userFolder);
    // Counted are the topmost new items wherever they were added. Tom.wav is new too but comes in
    // with its folder Deeper, so the number is 3 and not 4.
    EXPECT_EQ (again.message, "Importing 3 files"); // Hat.wav, Clap.wav and the folder Deeper

    auto* kitItem = childNamed (m.m_userFolder, "Kit");
    ASSERT_NE (kitItem, nullptr);
    EXPECT_EQ (contentNames (kitItem), "Hat.wav|Kick.wav|Sub");
    auto* sub = childNamed (kitItem, "Sub");
    ASSERT_NE (sub, nullptr);
    EXPECT_EQ (contentNames (sub), "Clap.wav|Deeper|Snare.wav");
    ASSERT_NE (childNamed (sub, "Deeper"), nullptr);
    EXPECT_EQ (contentNames (childNamed (sub, "Deeper")), "Tom.wav");
    // Three folders (Kit, Sub, Deeper) and five sounds (Kick, Snare, Hat, Clap, Tom) make eight
    // rows. A known entry stored a second time under another path would raise the number.
    EXPECT_EQ (storedRows().size(), 8u);

    // Complete, it brings nothing more.
    EXPECT_EQ (runImport ({ kit }, m.m_userFolder).message, "Importing 0 file");
    EXPECT_EQ (storedRows().size(), 8u);
}

TEST_F (MediaLibImportTest, SpecialFilesAndIllFormedNamesAreNotImported)
{
    auto& m = manager();
    setImportSettings (0, false);
    const auto kit = drops.getChildFile ("Odd");
    writeWav (kit.getChildFile ("Kick_C_.wav"));
    // Opening a named pipe for reading blocks until someone writes to it. An import that tried to
    // read this one would hang, so a pipe has to be recognised by its file type and not by its
    // .wav name.
    ASSERT_EQ (::mkfifo (kit.getChildFile ("Pipe.wav").getFullPathName().toRawUTF8(), 0644), 0);
    // The second pipe is dropped directly, since a dropped path and an entry found while walking a
    // folder both need the check.
    const auto pipeAtTop = drops.getChildFile ("TopPipe.wav");
    ASSERT_EQ (::mkfifo (pipeAtTop.getFullPathName().toRawUTF8(), 0644), 0);

    // Cut sequences, overlong forms and lone continuation bytes, as a directory listing gives them.
    const char* const badNames[]
        = { "Pad_C_\xe2\x82.wav", "\xc3", "over\xc0\xaf.wav", "\xf0\x80\x80\xaf", "\x80_A_.wav", "x\xbf" };

    for (const auto* name : badNames)
        ASSERT_TRUE (makeFileNamedByBytes (kit, name));

    const auto run = runImport ({ kit, pipeAtTop }, m.m_userFolder);
    EXPECT_EQ (run.message, "Importing 1 file");
    auto* odd = childNamed (m.m_userFolder, "Odd");
    ASSERT_NE (odd, nullptr);
    EXPECT_EQ (contentNames (odd), "Kick_C_.wav");
    // The key is read from the C between the underscores, which also shows that the ordinary file
    // was handled in full among the odd ones.
    EXPECT_EQ (childNamed (odd, "Kick_C_.wav")->m_key, "C");
    EXPECT_EQ (childNamed (m.m_userFolder, "TopPipe.wav"), nullptr);
    // One row for the folder Odd and one for Kick_C_.wav; the skipped entries left nothing in the
    // database.
    EXPECT_EQ (storedRows().size(), 2u);
}

TEST_F (MediaLibImportTest, NewItemsComeInTheReverseOrderOfTheDrop)
{
    auto& m = manager();
    setImportSettings (0, false);
    const auto a = writeWav (drops.getChildFile ("A one.wav"));
    const auto b = writeWav (drops.getChildFile ("B two.wav"));
    const auto c = writeWav (drops.getChildFile ("C three.wav"));

    const auto run = runImport ({ a, b, c }, m.m_userFolder);

    EXPECT_EQ (run.message, "Importing 3 files");
    // Has to be an ASSERT: juce::Array returns a null pointer for an index out of range, and the
    // lines below dereference the entries.
    ASSERT_EQ (run.first->m_files.size(), 3);
    EXPECT_EQ (run.first->m_files[0]->m_fileName, "C three.wav");
    EXPECT_EQ (run.first->m_files[1]->m_fileName, "B two.wav");
    EXPECT_EQ (run.first->m_files[2]->m_fileName, "A one.wav");
}

TEST_F (MediaLibImportTest, TheTargetListIsRefreshedForTheFirstAndEveryThousandthItemAndAtTheEnd)
{
    // Counts notifications, not items. The counter is atomic, so it stays correct whichever thread
    // a notification arrives on.
    struct Counter : ListModelListener
    {
        std::atomic<int> changes { 0 };
        void modelChanged (VTAbstractListModelBase*) override { ++changes; }
    };

    auto& m = manager();
    // Option 2 puts the files into the target itself, so the 1001 additions all concern the one
    // list that is being watched.
    setImportSettings (2, false);
    const auto folder = drops.getChildFile ("Many");

    // 1001 is the smallest number that reaches the second periodic refresh: item 1 triggers the
    // first, item 1001 the next. Files without a recording are enough, because an item is made for
    // them all the same.
    for (int i = 0; i < 1001; ++i)
        makeFile (folder.getChildFile ("sample " + juce::String (i) + ".wav"));

    auto* target = m.createMediaFile (juce::JSON::parse (R"({"type": "folder", "title": "Target"})"), m.m_userFolder);
    target->m_id = 8200;
    Counter counter;
    auto model = target->getContentModel();
    model->addListener (&counter);

    const auto run = runImport ({ folder }, target);
    // Lets notifications that are still queued arrive before the listener is taken off; they would
    // be missing from the count otherwise.
    runMessageLoopFor (50);
    // The counter lives on this function's stack and the model may outlive it, so it has to be
    // removed before the test ends.
    model->removeListener (&counter);

    EXPECT_EQ (run.message, "Importing 1001 files");
    EXPECT_EQ (counter.changes.load(), 3); // the 1st and the 1001st item, then once more at the end
}

TEST_F (MediaLibImportTest, AFolderRightUnderTheUserFolderJoinsTheMoveToFolders)
{
    auto& m = manager();
    setImportSettings (0, false);
    writeWav (drops.getChildFile ("Loops/Loop.wav"));

    const auto run = runImport ({ drops.getChildFile ("Loops") }, m.m_userFolder);

    auto* folder = childNamed (m.m_userFolder, "Loops");
    ASSERT_NE (folder, nullptr);
    EXPECT_TRUE (isMoveToFolder (folder));
    EXPECT_TRUE (isOfflineRoot (folder));
    // The sound's parent is itself a local folder, so only the folder is a root.
    EXPECT_FALSE (isOfflineRoot (childNamed (folder, "Loop.wav")));
}

TEST_F (MediaLibImportTest, TagsComeFromNamesTheirParentsTheCallerAndTheFolders)
{
    auto& m = manager();
    // The lists below are compared exactly, so the tag words must match nothing but the names made
    // for them. Any further tag found in "one", "two", "kit" or "sub" would add a key.
    addTag (7101, "Zorblax", false);
    // No file or folder here is named after Zorblax. Where 7101 turns up, it was added because it
    // is the parent of a tag that was found.
    addTag (7102, "Quuxle", false, 7101); // its parent is Zorblax
    addTag (33, "Frobnic", true); // an offline tag: key -33
    addTag (7103, "Wibblet", false);

    struct Case
    {
        int option;
        juce::String path; // below the dropped folder "Frobnic kit"
        // The keys in the order the item carries them: tags of its own name, their parents, then
        // what it was given from above. A tag that arrives twice is kept once, at its first place.
        // In "Wibblet sub" under option 0, 7103 comes from the folder's name ahead of the
        // inherited -33, hence 7103, -33 there and -33, 7103 elsewhere.
        juce::Array<int> expected;
    };

    // The dropped folder is named after the offline tag, its sub-folder after Wibblet; the import names 7103.
    const Case cases[] = {
        // Each level is a folder item carrying the tags of its name and those it was given.
        { 0, "Quuxle one.wav", { 7102, 7101, -33, 7103 } },
        { 0, "Wibblet sub/Quuxle two.wav", { 7102, 7101, 7103, -33 } },
        // One folder item: the files of sub-folders also get the tags named by the folder that holds them.
        { 1, "Quuxle one.wav", { 7102, 7101, -33, 7103 } },
        { 1, "Wibblet sub/Quuxle two.wav", { 7102, 7101, -33, 7103 } },
        // No folder item: every file gets the tags of the dropped folder's name, not those given to the import.
        { 2, "Quuxle one.wav", { 7102, 7101, -33 } },
        { 2, "Wibblet sub/Quuxle two.wav", { 7102, 7101, -33 } },
    };

    const auto kit = drops.getChildFile ("Frobnic kit");
    writeWav (kit.getChildFile ("Quuxle one.wav"));
    writeWav (kit.getChildFile ("Wibblet sub/Quuxle two.wav"));

    for (int option = 0; option <= 2; ++option)
    {
        SCOPED_TRACE ("option " + juce::String (option).toStdString());
        // A new target for each option, so the same files are imported again and not skipped as
        // already present.
        auto* target = m.createMediaFile (juce::JSON::parse (R"({"type": "folder", "title": "Target"})"), m.m_userFolder);
        target->m_id = 8000 + option;
        setImportSettings (option, false);
        runImport ({ kit }, target, { 7103 });

        // The files lie at different depths depending on the option, so the content is flattened
        // and each file is found by its path on disk.
        juce::Array<VTMediaLibFile*> items;
        target->flattenOfflineContent (items, false);

        for (const auto& c : cases)
        {
            if (c.option != option)
                continue;

            const auto file = kit.getChildFile (c.path);
            auto found
                = std::find_if (items.begin(), items.end(), [&] (VTMediaLibFile* i) { return i->getItemAsFile() == file; });
            // Stops the test before the iterator is dereferenced, which would be undefined for a
            // file that got no item.
            ASSERT_NE (found, items.end()) << c.path;
            EXPECT_EQ (tagKeysOf (*found), c.expected) << c.path;
        }

        // Option 2 makes no item for the dropped folder, so there is none to look up.
        if (option != 2)
        {
            auto* folder = childNamed (target, "Frobnic kit");
            ASSERT_NE (folder, nullptr);
            // The folder item: its name's offline tag, then the import's tag.
            EXPECT_EQ (tagKeysOf (folder), (juce::Array<int> { -33, 7103 }));
        }
    }
}

TEST_F (MediaLibImportTest, AnOfflineTagMadeByTheUserTagsFilesNamedAfterIt)
{
    auto& m = manager();
    setImportSettings (0, false);
    user->permissions = 0; // the service does not take tags from this user: the tag is kept offline
    m.addTagsForType ("Plonkwave", TagType::Genre);
    auto tag = m.getTagByName ("Plonkwave");
    ASSERT_NE (tag, nullptr);
    ASSERT_TRUE (tag->offline);
    // The id comes from the stored row, so a positive value shows that the insert worked.
    ASSERT_GT (tag->id, 0);

    // The file name has the tag's word in lower case while the tag starts with a capital: the
    // match ignores case. Key and tempo are still read from the rest of the name.
    const auto run = runImport ({ writeWav (drops.getChildFile ("plonkwave_C#_90bpm.wav")) }, m.m_userFolder);

    ASSERT_EQ (run.first->m_files.size(), 1);
    auto* item = run.first->m_files.getFirst();
    EXPECT_EQ (tagKeysOf (item), (juce::Array<int> { -tag->id }));
    EXPECT_EQ (item->m_key, "C#");
    EXPECT_EQ (item->m_tempo, 90);
}

TEST_F (MediaLibImportTest, AnOfflineTagThatCannotBeStoredIsNotKept)
{
    auto& m = manager();
    user->permissions = 0;
    // The trigger aborts every insert into the tag table, so storing fails while the database
    // stays open and readable.
    ASSERT_EQ (sqlite3_exec (m.getDB()->getHandle(),
                             "CREATE TRIGGER refuse_tags BEFORE INSERT ON TAGS_OFFLINE BEGIN SELECT RAISE(ABORT, 'full'); END;",
                             nullptr, nullptr, nullptr),
               SQLITE_OK);

    m.addTagsForType ("Blorptone", TagType::Genre);

    EXPECT_EQ (m.getTagByName ("Blorptone"), nullptr);
    // A failed insert yields no row id. A tag registered in spite of that would be found under id
    // 0.
    EXPECT_EQ (m.accessTagByID (0), nullptr);
    // The alert is shown through the message loop, so the loop has to run before the user's
    // message can be seen.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return alerts->lines().contains ("Blorptone"); }));
}

TEST_F (MediaLibImportTest, AFileThatCannotBeStoredIsNotRegisteredAndIsReported)
{
    auto& m = manager();
    setImportSettings (0, false);
    // Refuses just the rows whose path contains "broken", so one import has both a file that can
    // be stored and one that cannot. SQLite's LIKE ignores the case of ASCII letters and looks at
    // the whole path, folders included.
    ASSERT_EQ (sqlite3_exec (m.getDB()->getHandle(),
                             "CREATE TRIGGER refuse_broken BEFORE INSERT ON SOUNDS_OFFLINE WHEN NEW.path LIKE '%broken%' "
                             "BEGIN SELECT RAISE(ABORT, 'full'); END;",
                             nullptr, nullptr, nullptr),
               SQLITE_OK);

    const auto good = writeWav (drops.getChildFile ("good.wav"));
    const auto broken = writeWav (drops.getChildFile ("broken.wav"));

    const auto run = runImport ({ good, broken }, m.m_userFolder);

    // The file that was refused is not counted, and its failure does not stop the other from being
    // imported.
    EXPECT_EQ (run.message, "Importing 1 file");
    EXPECT_EQ (contentNames (m.m_userFolder), "good.wav");
    EXPECT_EQ (m.m_filesById.get (-100, nullptr), nullptr); // nothing under the id of a failed insert
    EXPECT_EQ (m.m_offlineFilesById.get (0, nullptr), nullptr);

    {
        // The braces end the lock before the message loop runs below, so that code run by the loop
        // on other threads is not kept waiting for the list.
        const juce::ScopedLock sl (m.m_offlineRoots.getLock());
        for (auto* root : m.m_offlineRoots)
            EXPECT_NE (root->m_fileName, "broken.wav");
    }

    ASSERT_TRUE (runMessageLoopUntil ([&] { return alerts->lines().contains ("broken.wav"); }));
    const juce::ScopedLock sl (alerts->lock);
    EXPECT_TRUE (alerts->titles.contains ("The following files couldn't be imported"));
}

TEST_F (MediaLibImportTest, APresetThatCannotBeImportedIsReportedAndMakesNoItem)
{
    auto& m = manager();
    setImportSettings (0, false);
    const auto preset = makeFile (drops.getChildFile ("Broken preset.zbp"), "not a preset");
    // Treated as an ordinary file: it gets an item without its content being parsed, whereas the
    // lower-case extension sends a file through the preset import.
    const auto upperCase = makeFile (drops.getChildFile ("Upper.ZBP"), "only the exact extension names a preset");
    const auto sound = writeWav (drops.getChildFile ("Fine.wav"));

    const auto run = runImport ({ preset, upperCase, sound }, m.m_userFolder);

    // The two items are Upper.ZBP and Fine.wav. The unreadable preset is left out of the count and
    // reported by name instead.
    EXPECT_EQ (run.message, "Importing 2 files");
    EXPECT_EQ (contentNames (m.m_userFolder), "Fine.wav|Upper.ZBP");
    ASSERT_TRUE (
        runMessageLoopUntil ([&] { return alerts->lines().contains ("Failed to parse the preset file Broken preset.zbp"); }));
}

TEST_F (MediaLibImportTest, LinksOutOfTheTreeAndLinkCyclesAreNotFollowed)
{
    auto& m = manager();
    // Outside lies beside Tree, not in it, so that "../Outside" seen from Tree leads there and
    // anything imported from it would show a link that was followed out.
    const auto outside = drops.getChildFile ("Outside");
    writeWav (outside.getChildFile ("Foreign.wav"));
    writeWav (outside.getChildFile ("More/Foreign two.wav"));

    const auto tree = drops.getChildFile ("Tree");
    writeWav (tree.getChildFile ("Inner.wav"));
    writeWav (tree.getChildFile ("Sub/Deep.wav"));
    makeLink (tree.getChildFile ("Sub/loop"), tree); // a cycle back to the top
    makeLink (tree.getChildFile ("Sub/upward"), tree.getChildFile ("Sub/..")); // the same cycle through ".."
    makeLink (tree.getChildFile ("out"), outside); // absolute, out of the tree
    // Made with symlink directly, because makeLink stores full paths. A relative target is
    // resolved from the folder that holds the link, here Tree.
    ASSERT_EQ (::symlink ("../Outside/Foreign.wav", tree.getChildFile ("relative-out").getFullPathName().toRawUTF8()), 0);
    // The target does not exist, so where it leads has to be judged from the path alone; looking
    // for the file would find nothing to compare.
    ASSERT_EQ (::symlink ("../Outside/Not there yet.wav", tree.getChildFile ("dangling-out").getFullPathName().toRawUTF8()), 0);
    makeLink (tree.getChildFile ("Sub/inner-link.wav"), tree.getChildFile ("Inner.wav")); // inside: kept

    // Both snapshots are taken after the links are in place and compared after all three imports,
    // so a write, a deletion or a new entry by any of the options would show.
    const auto outsideBefore = snapshotOf (outside);
    const auto treeBefore = snapshotOf (tree);

    // The same files are expected under each option, since the options differ in the folder items
    // they make and not in the files they accept.
    const juce::String expected[] = {
        "Inner.wav|Sub/Deep.wav|Sub/inner-link.wav",
        "Inner.wav|Sub/Deep.wav|Sub/inner-link.wav",
        "Inner.wav|Sub/Deep.wav|Sub/inner-link.wav",
    };

    for (int option = 0; option <= 2; ++option)
    {
        SCOPED_TRACE ("option " + juce::String (option).toStdString());
        auto* target = m.createMediaFile (juce::JSON::parse (R"({"type": "folder", "title": "Target"})"), m.m_userFolder);
        target->m_id = 8100 + option;
        setImportSettings (option, false);

        runImport ({ tree }, target);

        juce::Array<VTMediaLibFile*> items;
        target->flattenOfflineContent (items, false);
        juce::Array<juce::File> files;

        // Folder items are left out, which makes the three results comparable although their
        // structure differs.
        for (auto* item : items)
            if (!item->m_isFolder)
                files.add (item->getItemAsFile());

        EXPECT_EQ (relativeNames (files, tree), expected[option]);
    }

    EXPECT_EQ (snapshotOf (outside), outsideBefore);
    EXPECT_EQ (snapshotOf (tree), treeBefore);
}

TEST_F (MediaLibImportTest, TheImportRunsOffTheMessageThreadUnderTheSyncLock)
{
    auto& m = manager();
    setImportSettings (0, false);
    const auto file = writeWav (drops.getChildFile ("Kick.wav"));
    // The first flag starts with the value that fails the test and the others start false, so an
    // action that did not run cannot pass for a success.
    std::atomic<bool> onMessageThread { true }, lockHeldByTheJob { false }, ran { false };

    auto first = std::make_shared<PostImportTask>();
    // The follow-up's action runs inside the import job, which makes it a place to look at the
    // job's thread and locks while the job is still busy. It captures the test's locals by
    // reference, so the test must not return before the job is over.
    first->setPostAction (
        [&]
        {
            onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
            // Another thread cannot take the lock while the import holds it.
            std::thread other (
                [&]
                {
                    // The job's own thread could not tell: a JUCE critical section lets its holder
                    // enter again, so tryEnter would succeed there even though the lock is held.
                    const bool taken = m.m_offlineSyncLock.tryEnter();
                    lockHeldByTheJob = !taken;

                    // A lock that was taken after all is given back by the thread that took it;
                    // otherwise the import would wait for it for good.
                    if (taken)
                        m.m_offlineSyncLock.exit();
                });
            // Joined before the result counts as complete, so ran is set only after
            // lockHeldByTheJob has its value.
            other.join();
            ran = true;
            return true;
        });

    m.addFilesAsync ({ file }, m.m_userFolder, {}, first, nullptr);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ran.load(); }, 15000));
    EXPECT_FALSE (onMessageThread);
    EXPECT_TRUE (lockHeldByTheJob);
    // Waits until the import's task has left the list. The offline sync task may be there on its
    // own account and does not count against this.
    ASSERT_TRUE (runMessageLoopUntil (
        [&]
        {
            const juce::ScopedLock sl (m.m_alerts.getLock());
            return m.m_pullTasks.isEmpty() || (m.m_pullTasks.size() == 1 && m.m_pullTasks.getFirst() == m.m_offlineSyncTask);
        },
        15000));
}

TEST_F (MediaLibImportTest, OnlineWithUploadsOnTheNewItemsAreUploadedByTheSameTask)
{
    auto& m = manager();
    setImportSettings (0, true);
    // The service keeps uploaded content in this folder, with the SHA-256 of the bytes as the file
    // name.
    const auto store = service->dataFolder().getChildFile ("uploads");

    // Files of the user's folder, and files imported where the user keeps them: both are sent as they lie.
    struct Case
    {
        const char* what;
        juce::File folder;
        // The two files use this pitch and the pitch plus 200 Hz. Over both cases that makes 300,
        // 500, 700 and 900 Hz: four different contents, so none is taken as already known to the
        // service.
        double pitch;
    };
    const Case cases[] = { { "inside the user's folder", m.getMediaLibLocation().getChildFile ("Imported"), 300.0 },
                           { "where the user keeps them", drops.getChildFile ("Kept here"), 700.0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Clears the log of requests, so the counts of two below belong to this case alone.
        service->forgetRequests();
        const auto a = writeWav (c.folder.getChildFile ("Upload one.wav"), 0.1, c.pitch);
        const auto b = writeWav (c.folder.getChildFile ("Upload two.wav"), 0.1, c.pitch + 200.0);
        // Taken after the recordings are written and before the import, so a difference could come
        // only from the import.
        const auto libraryBefore = snapshotOf (m.getMediaLibLocation().getChildFile ("User"));

        const auto run = runImport ({ a, b }, m.m_userFolder);

        ASSERT_EQ (run.second->m_files.size(), 2); // what the upload was given, in reverse order
        EXPECT_EQ (run.second->m_files[0]->m_fileName, "Upload two.wav");
        // Each file is announced once and confirmed once. A retry or a second upload of the same
        // item would raise these numbers.
        EXPECT_EQ (requestsTo ("sounds/upload/personal").size(), 2);
        EXPECT_EQ (requestsTo ("sounds/upload/confirm").size(), 2);

        for (auto* item : run.second->m_files)
        {
            // The upload turns the item into a cloud item: it is no longer local and keeps a
            // positive id.
            EXPECT_FALSE (item->m_local) << item->m_fileName;
            EXPECT_GT (item->m_id, 0);
            // The service holds the very bytes under their SHA-256, and the item keeps its file where it was.
            const auto file = c.folder.getChildFile (item->m_fileName);
            const auto digest = LibraryFiles::sha256Of (file);
            EXPECT_EQ (item->m_hash, digest) << item->m_fileName;
            EXPECT_TRUE (store.getChildFile (digest).hasIdenticalContentTo (file)) << item->m_fileName;
            EXPECT_EQ (item->getItemAsFile(), file);
        }
        // Nothing was copied into the library for files kept elsewhere.
        if (!c.folder.isAChildOf (m.getMediaLibLocation()))
        {
            EXPECT_EQ (snapshotOf (m.getMediaLibLocation().getChildFile ("User")), libraryBefore);
        }
    }
}

TEST_F (MediaLibImportTest, EveryFileTheServiceRefusesIsNamedWithWhatTheServiceAnswered)
{
    auto& m = manager();
    setImportSettings (0, true);

    // A dropped folder: the service refuses one file's registration (a backslash is no file name to it; the
    // library keeps no title for it either) and the other's bytes, a file whose name holds control characters.
    const auto folder = drops.getChildFile ("Dropped");
    // Tones of their own: the service keeps what earlier tests sent, and takes a file it has without its bytes.
    writeWav (folder.getChildFile ("back\\slash.wav"), 0.15, 1310.0);
    writeWav (folder.getChildFile ("Two\nlines\tand a tab.wav"), 0.15, 1730.0);
    service->injectFault (faultRule ("/files/upload/*", "status", 400));

    runImport ({ folder }, m.m_userFolder);
    // The upload's failures reach the user after the import task is done, through the message
    // loop.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return !alerts->titles.isEmpty(); }));

    // Exactly one title is expected, so both refusals are collected in one alert even though they
    // happen at different steps of the upload.
    EXPECT_EQ (alerts->titles, juce::StringArray ("The following files couldn't be uploaded"));
    auto lines = alerts->lines();
    // The order in which the refusals arrive is not part of the rule, so the lines are sorted. In
    // the case-sensitive order "T" comes before "b".
    lines.sort (false);
    // The line break and the tab in the file name are shown as spaces. Left as they are, they
    // would split one entry of the alert over several lines.
    EXPECT_EQ (lines.joinIntoString ("|"),
               juce::String ("Two lines and a tab.wav: refused (HTTP 400)|back\\slash.wav: refused (HTTP 400)"));
    // A confirmation follows the transfer of the bytes, and neither file got that far.
    EXPECT_TRUE (requestsTo ("sounds/upload/confirm").isEmpty());
}

TEST_F (MediaLibImportTest, OfflineTheNewItemsStayLocal)
{
    auto& m = manager();
    // Uploading is switched on, so it is the missing connection alone that keeps the item local.
    setImportSettings (0, true);
    setOnline (false);
    const auto run = runImport ({ writeWav (drops.getChildFile ("Offline.wav")) }, m.m_userFolder);
    // Set back before the first ASSERT that could leave the test early.
    setOnline (true);

    EXPECT_EQ (run.message, "Importing 1 file");
    EXPECT_TRUE (run.second->m_completed);
    EXPECT_EQ (run.second->m_files, run.first->m_files) << "told of the item though it was not uploaded";
    ASSERT_EQ (run.first->m_files.size(), 1);
    EXPECT_TRUE (run.first->m_files.getFirst()->m_local);
    EXPECT_TRUE (requestsTo ("sounds/upload").isEmpty());
}

TEST_F (MediaLibImportTest, AddFilesOfflineWithoutATargetDoesNothing)
{
    auto& m = manager();
    juce::Array<juce::File> files { writeWav (drops.getChildFile ("a.wav")) };
    double progress = 0.0;
    // addFilesOffline is called here without the import job, so the test takes the sync lock that
    // the job holds during an import.
    const juce::ScopedLock sl (m.m_offlineSyncLock);

    // Without a target the call returns at once: no items, the caller's file list unchanged and
    // the progress left at its starting value.
    EXPECT_TRUE (m.addFilesOffline (files, nullptr, {}, MediaLibManager::ImportFolderOption::KeepSubFolders, progress).isEmpty());
    EXPECT_EQ (files.size(), 1);
    EXPECT_EQ (progress, 0.0);
}

TEST_F (MediaLibImportTest, AddFilesOfflineDropsHiddenFilesAndCountsDirectEntriesForProgress)
{
    auto& m = manager();
    writeWav (drops.getChildFile ("Folder/One.wav"));
    writeWav (drops.getChildFile ("Folder/Nested/Two.wav"));
    writeWav (drops.getChildFile ("Folder/Nested/Three.wav"));
    // Not const, because addFilesOffline edits the caller's list and removes the entries it will
    // not import.
    juce::Array<juce::File> files { drops.getChildFile ("Folder"), writeWav (drops.getChildFile (".hidden.wav")) };
    double progress = 0.0;
    const juce::ScopedLock sl (m.m_offlineSyncLock);

    const auto created
        = m.addFilesOffline (files, m.m_userFolder, {}, MediaLibManager::ImportFolderOption::KeepSubFolders, progress);

    EXPECT_EQ (files, (juce::Array<juce::File> { drops.getChildFile ("Folder") })); // the hidden file left the list
    // Only the dropped folder is returned; the four items below it are reached through its
    // content.
    ASSERT_EQ (created.size(), 1);
    // Total: two dropped files + the folder's two direct entries; five items were made.
    EXPECT_DOUBLE_EQ (progress, 5.0 / 4.0);
}

//==============================================================================
TEST_F (MediaLibImportTest, WavRecordingsBecomePreviewsOfDownloadedItemsAndAreUploaded)
{
    auto& m = manager();
    const auto elements = serviceList ("factory", "sound", 5);
    // Two items are indexed below, so the test stops if the service offers fewer.
    ASSERT_GE (elements.size(), 2);
    auto* kick = cloudItem (elements[0]);
    auto* snare = cloudItem (elements[1]);

    // A recording is matched against the downloaded items, so each item needs both a file on disk
    // and an entry in the downloaded list, which has a lock of its own.
    for (auto* item : { kick, snare })
    {
        writeWav (item->getItemAsFile());
        const juce::ScopedLock sl (m.m_downloadedLock);
        m.m_downloadedFiles.add (item);
    }

    const auto recordings = makeTempFolder ("recordings");
    const auto kickWav = writeWav (recordings.getChildFile (kick->m_title + ".wav"), 0.3, 220.0);
    // Title and extension are in capitals, so a match here shows that the case of both is ignored.
    const auto snareWav = writeWav (recordings.getChildFile (snare->m_title.toUpperCase() + ".WAV"), 0.3, 660.0);
    const auto unmatched = writeWav (recordings.getChildFile ("Nothing like it.wav"));
    // Noted so that it can be shown afterwards that the recordings served as previews and did not
    // become items themselves.
    const auto numItemsBefore = m.m_files.size();

    m.importPreviewsAsync ({ kickWav, snareWav, unmatched });

    // The recording without a matching title is reported by an alert, which serves as the sign
    // that all three have been worked through.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return alerts->lines().contains ("Nothing like it.wav"); }, 15000));
    {
        const juce::ScopedLock sl (alerts->lock);
        EXPECT_TRUE (alerts->titles.contains ("Failed to import preview files"));
        EXPECT_EQ (alerts->lines(), juce::StringArray ("Nothing like it.wav"));
    }

    // The preview is stored beside the item's own file, under the same name with the extension
    // .ogg.
    for (auto* item : { kick, snare })
        EXPECT_TRUE (item->getItemAsFile().withFileExtension (".ogg").existsAsFile()) << item->m_title;

    // The items go to the service again in one upload of their own; nothing else joins the library.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return requestsTo ("sounds/upload/personal").size() >= 2; }, 30000));
    EXPECT_EQ (m.m_files.size(), numItemsBefore);

    // The upload's job records the digests again on its own thread: they are read once it has ended.
    ASSERT_TRUE (runMessageLoopUntil (
        [&]
        {
            const juce::ScopedLock sl (m.m_alerts.getLock());
            return m.m_pullTasks.isEmpty();
        },
        30000));

    // A SHA-256 digest has 32 bytes, written as 64 hexadecimal digits. An item without a recorded
    // preview digest would have the length 0.
    for (auto* item : { kick, snare })
        EXPECT_EQ (item->m_localPreviewHash.length(), 64) << item->m_title;
}

TEST_F (MediaLibImportTest, APreviewIsNeverWrittenOutsideTheUserFolder)
{
    auto& m = manager();
    const auto elements = serviceList ("factory", "sound", 3);
    ASSERT_GE (elements.size(), 1);
    auto* item = cloudItem (elements[0]);

    // An item whose file the database names outside the user's folder.
    const auto outside = makeTempFolder ("outside");
    // The recording matches this item by its title, so the location of the item's file is the only
    // reason for refusing it. A preview placed beside that file would end up in the outside
    // folder.
    item->m_localFile = writeWav (outside.getChildFile ("elsewhere.wav"));
    {
        const juce::ScopedLock sl (m.m_downloadedLock);
        m.m_downloadedFiles.add (item);
    }
    // Taken once elsewhere.wav is in place, so that file belongs to the state that must not
    // change.
    const auto before = snapshotOf (outside);
    // Kept in a folder of its own, so writing the recording does not alter the folder being
    // watched.
    const auto recording = writeWav (makeTempFolder ("recordings").getChildFile (item->m_title + ".wav"));

    m.importPreviewsAsync ({ recording });

    // The refusal is reported by the name of the recording, and the folder is compared only after
    // that, when the import has dealt with it.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return alerts->lines().contains (recording.getFileName()); }, 15000));
    EXPECT_EQ (snapshotOf (outside), before);
    EXPECT_TRUE (requestsTo ("sounds/upload").isEmpty());
}
