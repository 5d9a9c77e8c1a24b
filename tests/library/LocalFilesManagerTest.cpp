/*
 * Checks how LocalFilesManager keeps its items: which containers an item enters, under what key it
 * is found again and which parent it gets. Items are made from JSON, a SoundFile, a file on disk
 * or stored rows; m_files lists them, while the maps by id and by name hold just some. The later
 * tests add the database, whose ids and rows lead back to known items, and a second thread that
 * empties the list of edits while it is being filled.
 */
#include "LibraryFixture.h"

#include "database/DBWrapper.h"
#include "library/LocalFilesManager.h"

#include <atomic>
#include <thread>

namespace
{
using vt::test::LibraryFixture;

/** A stored offline row as the database reads it: the item's JSON with the numbers given as text. */
juce::var row (long long id, long long parent, bool parentIsLocal, const juce::String& extra = {})
{
    // The extra text goes in before the closing brace, so it starts with a comma, and a key it
    // repeats replaces the earlier value. row (11, 10, true) gives id "11", parent "10",
    // isParentLocal "1" and filename "item11.wav".
    return juce::JSON::parse ("{\"id\": \"" + juce::String (id) + "\", \"local\": \"1\", \"parent\": \"" + juce::String (parent)
                              + "\", \"isParentLocal\": \"" + (parentIsLocal ? "1" : "0") + "\", \"filename\": \"item"
                              + juce::String (id) + ".wav\"" + extra + "}");
}

using LocalFiles = LibraryFixture;
} // namespace

// The constructor alone provides the three folders. Their negative ids are fixed, since stored
// rows name them as parents by these numbers.
TEST_F (LocalFiles, MainFolders)
{
    LocalFilesManager manager;

    const std::tuple<VTMediaLibFile*, long long, const char*, bool> folders[] = {
        { manager.m_userFolder, -7, "User", false },
        { manager.m_factoryFolder, -6, "Factory", true },
        { manager.m_soundSourcesFolder, -8, "SoundSources", true },
    };

    for (const auto& [item, id, name, factory] : folders)
    {
        ASSERT_NE (item, nullptr);
        EXPECT_EQ (item->m_id, id);
        EXPECT_EQ (item->m_fileName, name);
        EXPECT_EQ (item->m_relativePath.toString(), name);
        EXPECT_EQ (item->m_factory, factory);
        EXPECT_TRUE (item->m_isFolder);
        EXPECT_EQ (item->getParent(), nullptr);
        EXPECT_TRUE (manager.m_files.contains (item));
    }

    // The main folders are listed in m_files but entered in none of the lookup maps.
    EXPECT_TRUE (manager.m_filesById.getMap().empty());
    EXPECT_TRUE (manager.m_offlineFilesById.getMap().empty());
    EXPECT_TRUE (manager.m_filesByName.getMap().empty());
    EXPECT_NE (manager.m_analyzer, nullptr);
}

TEST_F (LocalFiles, OfflineItemsFindTheirParents)
{
    LocalFilesManager manager;
    auto* cloudFolder = manager.createMediaFile (juce::JSON::parse ("{\"id\": 500, \"type\": \"folder\"}"), nullptr);
    manager.m_filesById.set (500, cloudFolder);

    // The local folder 10 comes after its child 11: parents are set once every row is known.
    const juce::Array<juce::var> rows {
        row (11, 10, true),          row (10, -7, false),
        row (12, -8, false),         row (13, -6, false),
        row (14, 0, false),          row (15, -3, false),
        row (16, 500, false),        row (17, 99, true),
        row (18, 77, false),         row (19, 10, true, ", \"factory\": 1, \"local\": \"0\""),
        juce::var ("not an object"),
    };

    juce::Array<VTMediaLibFile*> items;
    manager.loadOfflineContent (rows, items);
    ASSERT_EQ (items.size(), 10);

    // Rows that are not factory content go to the user folder for the parents -7, -6, 0 and -3,
    // while -8 leads to the sound sources. Unknown parents, 99 local and 77 not, leave the item
    // without one. Row 19 is factory content and goes to the factory folder although local folder
    // 10 exists.
    const std::pair<long long, VTMediaLibFile*> expected[] = {
        { 11, manager.m_offlineFilesById.get (10, nullptr) },
        { 10, manager.m_userFolder },
        { 12, manager.m_soundSourcesFolder },
        { 13, manager.m_userFolder },
        { 14, manager.m_userFolder },
        { 15, manager.m_userFolder },
        { 16, cloudFolder },
        { 17, nullptr },
        { 18, nullptr },
        { 19, manager.m_factoryFolder },
    };

    for (const auto& [id, parent] : expected)
    {
        auto* item = manager.m_offlineFilesById.get (id, nullptr);
        ASSERT_NE (item, nullptr) << id;
        EXPECT_EQ (item->getParent(), parent) << id;
        EXPECT_EQ (manager.m_filesById.get (item->getLookupId(), nullptr), item) << id;
    }

    EXPECT_NE (manager.m_offlineFilesById.get (10, nullptr), nullptr);

    // The same rows again give the same objects, each listed once; the child keeps its parent.
    const auto owned = manager.m_files.size();
    // The output array already holds item 11, so a size of 10 after the load shows that it was not
    // added again.
    juce::Array<VTMediaLibFile*> again { manager.m_offlineFilesById.get (11, nullptr) };
    manager.loadOfflineContent (rows, again);
    EXPECT_EQ (manager.m_files.size(), owned);
    EXPECT_EQ (again.size(), 10);
    EXPECT_EQ (manager.m_offlineFilesById.get (11, nullptr)->getParent(), manager.m_offlineFilesById.get (10, nullptr));
}

// The name lookup respects case and keeps one item per name: the later p.zbp takes the place of
// the earlier, which stays in m_files. A loop is not found by name at all.
TEST_F (LocalFiles, ItemsByFileName)
{
    LocalFilesManager manager;
    auto* loop
        = manager.createMediaFile (juce::JSON::parse ("{\"id\": 1, \"soundtype\": \"loop\", \"filename\": \"a.wav\"}"), nullptr);
    auto* first = manager.createMediaFile (
        juce::JSON::parse ("{\"id\": 2, \"filetype\": \"instruments\", \"filename\": \"p.zbp\"}"), nullptr);
    auto* second = manager.createMediaFile (
        juce::JSON::parse ("{\"id\": 3, \"filetype\": \"instruments\", \"filename\": \"p.zbp\"}"), nullptr);

    EXPECT_EQ (manager.findFileByName ("a.wav"), nullptr);
    EXPECT_EQ (manager.findFileByName ("p.zbp"), second);
    EXPECT_EQ (manager.findFileByName ("P.zbp"), nullptr);
    EXPECT_TRUE (manager.m_files.contains (loop) && manager.m_files.contains (first) && manager.m_files.contains (second));

    SoundFile source;
    source.offlineId = 4;
    source.fileName = "Kick.zbs";
    source.relativePath = "Factory/Sources/Kick.zbs";
    auto* sourceItem = manager.createMediaFile (source);
    EXPECT_EQ (sourceItem->getParent(), manager.m_soundSourcesFolder);
    EXPECT_EQ (sourceItem->m_mainType, MediaMainType::SoundSource);
    EXPECT_EQ (manager.findFileByName ("Kick.zbs"), sourceItem);
}

// A component is identified by its file's path, whatever the case, so a second spelling gives the
// known object and no duplicate.
TEST_F (LocalFiles, ComponentsByFileIgnoreCase)
{
    LocalFilesManager manager;
    auto* parent = manager.createMediaFile (juce::JSON::parse ("{\"id\": 1, \"owner\": 42, \"factory\": true}"), nullptr);
    const auto file = write (root.getChildFile ("Sources/kick.zbd"), "twelve bytes");

    auto* component = manager.createOrGetOfflineComponent (file, parent);
    ASSERT_NE (component, nullptr);
    EXPECT_EQ (manager.createOrGetOfflineComponent (root.getChildFile ("SOURCES/Kick.ZBD"), parent), component);
    EXPECT_EQ (component->getParent(), parent);
    EXPECT_EQ (component->m_fileName, "kick.zbd");
    EXPECT_EQ (component->m_title, "kick.zbd");
    EXPECT_EQ (component->m_size, 12);
    // Owner and factory flag are those of the parent. A missing file, as below, still gives an
    // item, with size 0.
    EXPECT_EQ (component->m_owner, 42);
    EXPECT_TRUE (component->m_factory);
    EXPECT_TRUE (component->m_local);
    EXPECT_FALSE (component->m_viewable);
    EXPECT_EQ (component->getItemAsFile(), file);

    auto* missing = manager.createOrGetOfflineComponent (root.getChildFile ("gone.zbw"), parent);
    EXPECT_EQ (missing->m_size, 0);
    EXPECT_EQ (manager.findFileByName ("kick.zbd"), nullptr);
}

TEST_F (LocalFiles, PathsEditsAndDescendants)
{
    LocalFilesManager manager;
    auto db = manager.getDB();
    ASSERT_EQ (manager.getDB(), db);

    db->addLocalPath (7, "/music/seven.wav");
    db->getLocalPaths (manager.m_localPaths);
    EXPECT_EQ (manager.getLocalPath (7), "/music/seven.wav");
    EXPECT_EQ (manager.getLocalPath (8), juce::String());

    auto* edited = manager.createMediaFile (juce::JSON::parse ("{\"id\": 5, \"title\": \"Edited\"}"), nullptr);
    // The same edit recorded twice gives two entries in m_editedFiles but one in the database.
    manager.editSoundOffline (edited);
    manager.editSoundOffline (edited);
    EXPECT_EQ (manager.m_editedFiles.size(), 2);
    EXPECT_EQ (db->getEditedSounds().size(), 1);

    // A local folder with a child, stored; the descendants come back as the known items.
    auto* folder = manager.createMediaFile (
        juce::JSON::parse ("{\"local\": true, \"type\": \"folder\", \"filename\": \"Drums\"}"), manager.m_userFolder);
    // The database hands out the id. The folder gets its own before the child is stored with it as
    // parent.
    folder->m_id = db->addOfflineFile (folder, manager.m_userFolder, {});
    auto* child = manager.createMediaFile (juce::JSON::parse ("{\"local\": true, \"filename\": \"k.wav\"}"), folder);
    child->m_id = db->addOfflineFile (child, folder, {});
    ASSERT_GT (folder->m_id, 0);
    ASSERT_GT (child->m_id, 0);

    juce::Array<VTMediaLibFile*> found;
    manager.getOfflineFilesByParent (folder->getLookupId(), found);
    // The database has the child's row already, but a row whose item is not in m_offlineFilesById
    // is left out, and no item is created for it.
    EXPECT_TRUE (found.isEmpty()); // not registered yet

    manager.m_offlineFilesById.set (child->m_id, child);
    manager.getOfflineFilesByParent (folder->getLookupId(), found);
    EXPECT_EQ (found, juce::Array<VTMediaLibFile*> { child });
}

TEST_F (LocalFiles, OfflineEditsFromSeveralThreads)
{
    LocalFilesManager manager;
    manager.getDB();
    juce::Array<VTMediaLibFile*> items;

    for (int i = 0; i < 40; ++i)
        items.add (manager.createMediaFile (juce::JSON::parse ("{\"id\": " + juce::String (i + 1) + "}"), nullptr));

    // One thread records edits while another takes them out as the offline synchronisation does.
    std::atomic<bool> done { false };
    int taken = 0;
    std::thread sync (
        [&]
        {
            // The second condition keeps the thread running until edits recorded just before done
            // was set are taken out too.
            while (!done || !manager.m_editedFiles.isEmpty())
            {
                // The list's own lock spans check and removal. The check is repeated under it
                // because, until done is set, the loop is entered with an empty list as well.
                const juce::ScopedLock sl (manager.m_editedFiles.getLock());

                if (!manager.m_editedFiles.isEmpty())
                {
                    manager.m_editedFiles.remove (0);
                    ++taken;
                }
            }
        });

    for (auto* item : items)
    {
        manager.editSoundOffline (item);
        manager.m_deletedFiles.add (item);
    }

    // Set after the last edit: any earlier, the thread could meet an empty list between two edits
    // and end too soon.
    done = true;
    sync.join();
    // The join above lets the plain counter be read without a race. A count of 40 shows that no
    // edit was lost.
    EXPECT_EQ (taken, items.size());
    EXPECT_EQ (manager.m_deletedFiles.size(), items.size());
}
