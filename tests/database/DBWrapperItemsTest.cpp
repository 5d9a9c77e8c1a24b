/*
 * Checks how DBWrapper stores, moves and deletes offline items, by calling it and then reading the
 * tables with plain SQL through RawFile. The data lies in two database files: one holds the items,
 * their ancestors, packs and untracked files, the other the sound sources and the links from a
 * file to its components. An item's direct parent stands in its own row, and its whole chain of
 * ancestors in SOUNDS_OFFLINE_PARENTS, so the two have to be kept in step. Local and cloud ids can
 * be equal, which is why a parent id is stored with a localParent flag. Later tests make a write
 * fail with a trigger to show that both files are rolled back together.
 */
#include "DatabaseFixture.h"
#include "ItemFixtures.h"
#include "support/LogCapture.h"

#include <mutex>
#include <set>
#include <thread>

using vt::test::RawFile;

namespace
{
struct DBWrapperItemsTest : vt::test::DatabaseFixture
{
    // Makes the media items. The tests use the plain pointers it hands out and do not delete them.
    vt::test::Items items;

    /** A cloud folder 5000 holding the local folder 7. */
    VTMediaLibFile* cloudFolder = nullptr;
    VTMediaLibFile* localFolder = nullptr;

    // The base version must be called first: this override replaces it, and the databases are
    // prepared there. Passing cloudFolder as the parent of localFolder gives the chain 7, then
    // 5000, which the ancestor checks below count on.
    void SetUp() override
    {
        DatabaseFixture::SetUp();
        cloudFolder = items.make (R"({"id": 5000, "type": "folder", "title": "Cloud"})");
        localFolder = items.make (R"({"id": 7, "local": true, "type": "folder", "fullPath": "/L/folder"})", cloudFolder);
    }
};
} // namespace

TEST_F (DBWrapperItemsTest, AddOfflineFileStoresRowAndAncestors)
{
    DBWrapper db;
    auto* item = items.localFile (0, "/L/folder/a.wav", localFolder);

    // The second argument gives the direct parent, the third the names of the component files. The
    // answer is the new row's id, or 0 when nothing was stored.
    const auto id = db.addOfflineFile (item, localFolder, {});
    ASSERT_GT (id, 0);

    RawFile raw (rawFile());
    // Read as id, parent 7, parent is local (1), path, type 0.
    EXPECT_EQ (raw.rows ("SELECT id, parentId, localParent, path, type FROM SOUNDS_OFFLINE"),
               (std::vector<std::string> { std::to_string (id) + "|7|1|/L/folder/a.wav|0" }));
    // One row for each ancestor, not just the direct parent: the local folder 7 with flag 1 and
    // the cloud folder 5000 above it with flag 0.
    EXPECT_EQ (raw.rows ("SELECT * FROM SOUNDS_OFFLINE_PARENTS ORDER BY parentId"),
               (std::vector<std::string> { std::to_string (id) + "|7|1", std::to_string (id) + "|5000|0" }));
    EXPECT_EQ (juce::JSON::parse (juce::String (raw.value ("SELECT data FROM SOUNDS_OFFLINE")))["filename"], juce::var ("a.wav"));
    EXPECT_EQ (raw.value ("SELECT data FROM SOUNDS_OFFLINE").find ('\n'), std::string::npos);

    RawFile orm (ormFile());
    // An empty component list leaves no link behind.
    EXPECT_EQ (orm.value ("SELECT COUNT(*) FROM SoundFileMapping"), "0");
}

TEST_F (DBWrapperItemsTest, ComponentLinksCarryTheFileName)
{
    DBWrapper db;
    auto* preset = items.localFile (0, "/L/folder/lead.zbp", localFolder);
    ASSERT_GT (db.addOfflineFile (preset, localFolder, { "saw.zbs", "sine.zbs" }), 0);

    RawFile orm (ormFile());
    // Links are keyed by the bare file name "lead.zbp", not by the path or the row id, with one
    // row for each component.
    EXPECT_EQ (orm.rows ("SELECT * FROM SoundFileMapping ORDER BY componentFileUuid"),
               (std::vector<std::string> { "lead.zbp|saw.zbs", "lead.zbp|sine.zbs" }));
}

TEST_F (DBWrapperItemsTest, PathsWithApostrophesAndLargeIds)
{
    DBWrapper db;
    // 3000000000 is above 2147483647, the largest signed 32-bit number, so an id cut to 32 bits
    // anywhere on the way would show up here.
    auto* bigFolder = items.make (R"({"id": 3000000000, "type": "folder"})");
    auto* item = items.localFile (0, "/L/it's 'quoted'.wav", bigFolder);
    const auto id = db.addOfflineFile (item, bigFolder, {});
    ASSERT_GT (id, 0);

    const auto found = db.getOfflineFileByPath ("/L/it's 'quoted'.wav");
    ASSERT_TRUE (found.isObject());
    // The id comes back as text, although the column holds a number.
    EXPECT_EQ (found["id"], juce::var (juce::String (id)));
    EXPECT_EQ (found["parent"], juce::var ("3000000000"));
    // Pasted into the statement, this text would turn the condition into one that holds for any
    // row, and the file stored above would be found. Void shows that it is compared as a plain
    // path.
    EXPECT_TRUE (db.getOfflineFileByPath ("/L/x' OR '1'='1").isVoid());

    juce::Array<long long> ids;
    db.getOfflineIdsByParent (3000000000LL, ids);
    EXPECT_EQ (ids, juce::Array<long long> ({ id }));
}

TEST_F (DBWrapperItemsTest, StoringAPathAgainKeepsItsId)
{
    DBWrapper db;
    auto* folder = items.localFile (0, "/L/folder/sub", localFolder);
    const auto folderId = db.addOfflineFile (folder, localFolder, {});
    // The new id is put into the folder object before the child is added, because the child's
    // parentId is taken from it.
    folder->m_id = folderId;
    auto* child = items.make (juce::String (R"({"local": true, "fullPath": "/L/folder/sub/c.wav", "filename": "c.wav"})"));
    db.addOfflineFile (child, folder, {}); // parent pointer not set: no ancestor rows, only the parent columns

    // Same path as the first folder, but another title and another parent. The path alone decides
    // that it is the same item.
    auto* again
        = items.make (R"({"local": true, "type": "folder", "fullPath": "/L/folder/sub", "title": "renamed"})", cloudFolder);
    // The row is updated in place. With a new id the child stored above would point to a parent
    // that is gone.
    EXPECT_EQ (db.addOfflineFile (again, cloudFolder, {}), folderId);

    RawFile raw (rawFile());
    EXPECT_EQ (raw.value ("SELECT COUNT(*) FROM SOUNDS_OFFLINE"), "2");
    EXPECT_EQ (raw.rows ("SELECT parentId, localParent FROM SOUNDS_OFFLINE WHERE id = " + std::to_string (folderId)),
               (std::vector<std::string> { "5000|0" }));
    // The ancestor rows are replaced, not added to: 7|1 and 5000|0 from the first call become
    // 5000|0 alone.
    EXPECT_EQ (raw.rows ("SELECT parentId, localParent FROM SOUNDS_OFFLINE_PARENTS WHERE id = " + std::to_string (folderId)),
               (std::vector<std::string> { "5000|0" }));
    EXPECT_EQ (raw.value ("SELECT parentId FROM SOUNDS_OFFLINE WHERE path = '/L/folder/sub/c.wav'"), std::to_string (folderId));
}

TEST_F (DBWrapperItemsTest, ReadersGiveTheRowsColumns)
{
    DBWrapper db;
    {
        RawFile raw (rawFile());
        // The JSON of row 12 contradicts its columns on purpose: it says id 0, not local and
        // parent -107, while the columns say 12 and local parent 7. Row 13 has data that does not
        // parse.
        raw.exec ("INSERT INTO SOUNDS_OFFLINE VALUES (12, 7, 1, '/L/a.wav', 0, '{\"id\": 0, \"local\": false, \"parent\": -107, "
                  "\"title\": \"a\"}');"
                  "INSERT INTO SOUNDS_OFFLINE VALUES (13, 7, 1, '/L/b.wav', 0, 'not json');"
                  "INSERT INTO SOUNDS_OFFLINE VALUES (3, 5000, 0, '/L/B/z.wav', 0, '{}');"
                  "INSERT INTO SOUNDS_OFFLINE VALUES (9, 5000, 0, 'rel/x.wav', 0, '{}');");
    }

    // Readers append to the array they are given: one entry already there plus four rows makes
    // five, so the row with unreadable data is counted as well.
    juce::Array<juce::var> all { juce::var ("kept") };
    db.getOfflineFiles (all);
    ASSERT_EQ (all.size(), 5);
    EXPECT_EQ (all[0], juce::var ("kept"));

    const auto twelve = db.getOfflineContent ({ 12 })[0];
    // The columns win over the JSON, and ids are given as strings. The title exists in the JSON
    // alone and comes through unchanged.
    EXPECT_EQ (twelve["id"], juce::var ("12"));
    EXPECT_EQ (twelve["parent"], juce::var ("7"));
    EXPECT_EQ (twelve["isParentLocal"], juce::var ("1"));
    EXPECT_TRUE (twelve["id"].isString() && twelve["parent"].isString());
    EXPECT_TRUE (twelve["local"].isBool() && static_cast<bool> (twelve["local"]));
    EXPECT_EQ (twelve["title"], juce::var ("a"));

    // Unreadable data yields a void entry instead of dropping the row, so callers have to expect
    // void values in the list.
    EXPECT_TRUE (db.getOfflineContent ({ 13 })[0].isVoid());
    EXPECT_EQ (db.getOfflineContent ({}).size(), 0);
    // An id without a row adds no entry, so the results cannot be matched to the requested ids by
    // position.
    EXPECT_EQ (db.getOfflineContent ({ 3, 9, 404 }).size(), 2);
}

TEST_F (DBWrapperItemsTest, OfflineDirsAreDistinctAndSorted)
{
    DBWrapper db;
    {
        RawFile raw (rawFile());
        // Two files share /L/a, and row 4 is a folder whose path ends in a slash.
        raw.exec ("INSERT INTO SOUNDS_OFFLINE VALUES (1, 0, 0, '/L/a/x.wav', 0, '{}');"
                  "INSERT INTO SOUNDS_OFFLINE VALUES (2, 0, 0, '/L/a/y.wav', 0, '{}');"
                  "INSERT INTO SOUNDS_OFFLINE VALUES (3, 0, 0, '/L/B/z.wav', 0, '{}');"
                  "INSERT INTO SOUNDS_OFFLINE VALUES (4, 0, 0, '/L/B/sub/', 1, '{}');");
    }

    // The folder row adds no "/L/B/sub" of its own. "B" comes before "a" because the order is by
    // character code; ignoring case would reverse the two.
    EXPECT_EQ (db.getOfflineDirs(), juce::StringArray ({ "/L/B", "/L/a" }));
}

TEST_F (DBWrapperItemsTest, DescendantsAtEveryDepthWithoutMixingLocalAndCloudParents)
{
    DBWrapper db;
    auto* sub = items.localFile (0, "/L/folder/sub", localFolder);
    const auto subId = db.addOfflineFile (sub, localFolder, {});
    // The stored id has to be in the item's data before "deep.wav" is added below it, since the
    // rows of deep.wav name this folder by that id.
    sub->setData (juce::JSON::parse (R"({"id": )" + juce::String (subId)
                                     + R"(, "local": true, "type": "folder", "fullPath": "/L/folder/sub"})"),
                  localFolder, VTMediaLibFile::DataOrigin::Application);
    auto* deep = items.localFile (0, "/L/folder/sub/deep.wav", sub);
    const auto deepId = db.addOfflineFile (deep, sub, {});

    // A cloud folder whose id equals the local folder's.
    auto* cloudSeven = items.make (R"({"id": 7, "type": "folder"})");
    // This file's parent is the cloud folder 7, so its rows hold 7 with flag 0, where those below
    // the local folder hold 7 with flag 1.
    auto* other = items.localFile (0, "/L/other.wav", cloudSeven);
    const auto otherId = db.addOfflineFile (other, cloudSeven, {});

    juce::Array<long long> underLocal, underCloud, underTop;
    // A local parent is asked for as -100 minus its id, so the local folder 7 is -107. The plain 7
    // on the next line means the cloud folder.
    db.getOfflineIdsByParent (-107, underLocal);
    db.getOfflineIdsByParent (7, underCloud);
    db.getOfflineIdsByParent (5000, underTop);

    // Sorted before comparing, so the test does not depend on the order of the answer. The folder
    // was stored first and has the smaller id.
    underLocal.sort();
    EXPECT_EQ (underLocal, juce::Array<long long> ({ subId, deepId }));
    EXPECT_EQ (underCloud, juce::Array<long long> ({ otherId }));
    // Both items below the local folder 7 are also below 5000, one and two levels further down.
    // The file in the cloud folder 7 is not.
    EXPECT_EQ (underTop.size(), 2);

    // The local folder 7 gets the cloud id 9001: only rows whose parent was the local 7 follow.
    db.updateParentOfflineId (7, 9001);
    RawFile raw (rawFile());
    // The flag changes together with the id: 9001 is a cloud id, so the parent no longer counts as
    // local.
    EXPECT_EQ (raw.value ("SELECT parentId || ',' || localParent FROM SOUNDS_OFFLINE WHERE id = " + std::to_string (subId)),
               "9001,0");
    EXPECT_EQ (raw.value ("SELECT parentId || ',' || localParent FROM SOUNDS_OFFLINE WHERE id = " + std::to_string (otherId)),
               "7,0");
    // Two ancestor rows follow, those of the folder and of deep.wav. The one row left with parent
    // 7 belongs to the file in the cloud folder.
    EXPECT_EQ (raw.value ("SELECT COUNT(*) FROM SOUNDS_OFFLINE_PARENTS WHERE parentId = 9001"), "2");
    EXPECT_EQ (raw.value ("SELECT COUNT(*) FROM SOUNDS_OFFLINE_PARENTS WHERE parentId = 7"), "1");
}

TEST_F (DBWrapperItemsTest, MoveThenRewriteAncestors)
{
    DBWrapper db;
    auto* item = items.localFile (0, "/L/folder/m.wav", localFolder);
    const auto id = db.addOfflineFile (item, localFolder, {});
    // Gives the object the id of its row, by which the move below finds it.
    item->setData (juce::JSON::parse (R"({"id": )" + juce::String (id) + R"(, "local": true, "fullPath": "/L/folder/m.wav"})"),
                   localFolder, VTMediaLibFile::DataOrigin::Application);

    auto* target = items.make (R"({"id": 6000, "type": "folder"})");
    // Changes the parent columns of the item's own row. The ancestor rows need the second step
    // below, and until then they describe the old place.
    db.moveOfflineFile (item, target);

    RawFile raw (rawFile());
    EXPECT_EQ (raw.value ("SELECT parentId || ',' || localParent FROM SOUNDS_OFFLINE"), "6000,0");
    EXPECT_EQ (raw.value ("SELECT COUNT(*) FROM SOUNDS_OFFLINE_PARENTS"), "2"); // untouched so far

    // The ancestor rows are rebuilt by following the parent pointer, so it has to point to the new
    // folder before the call. That folder has no parent, which leaves a single row.
    item->m_parent = target;
    db.updateParentsForOfflineFiles ({ item });
    EXPECT_EQ (raw.rows ("SELECT parentId, localParent FROM SOUNDS_OFFLINE_PARENTS"), (std::vector<std::string> { "6000|0" }));
}

TEST_F (DBWrapperItemsTest, DeletingItemsTakesEverythingThatNamesThem)
{
    DBWrapper db;
    auto* item = items.localFile (0, "/L/folder/d.zbp", localFolder);
    const auto id = db.addOfflineFile (item, localFolder, { "c1" });
    // Deleting needs both values: the id for the item's rows and the file name for its component
    // links.
    item->setData (juce::JSON::parse (R"({"id": )" + juce::String (id)
                                      + R"(, "local": true, "fullPath": "/L/folder/d.zbp", "filename": "d.zbp"})"),
                   localFolder, VTMediaLibFile::DataOrigin::Application);
    // Packs name a local item by -100 minus its id, so an item with id 3 would be listed as -103.
    // The entry 55 stands for another medium and has to survive.
    db.addMediaToPackOffline (-8, PackType::Collection, -100 - id);
    db.addMediaToPackOffline (-8, PackType::Collection, 55);

    db.deleteOfflineFiles ({});
    db.deleteOfflineFiles ({ item });

    RawFile raw (rawFile());
    EXPECT_EQ (raw.value ("SELECT COUNT(*) FROM SOUNDS_OFFLINE"), "0");
    EXPECT_EQ (raw.value ("SELECT COUNT(*) FROM SOUNDS_OFFLINE_PARENTS"), "0");
    EXPECT_EQ (raw.rows ("SELECT mediaId FROM PACK_CONTENT_OFFLINE"), (std::vector<std::string> { "55" }));
    RawFile orm (ormFile());
    EXPECT_EQ (orm.value ("SELECT COUNT(*) FROM SoundFileMapping"), "0");

    // A single deletion cascades to the ancestor rows.
    auto* other = items.localFile (0, "/L/folder/e.wav", localFolder);
    const auto otherId = db.addOfflineFile (other, localFolder, {});
    // This form takes a bare id instead of items.
    db.deleteOfflineFile (otherId);
    EXPECT_EQ (raw.value ("SELECT COUNT(*) FROM SOUNDS_OFFLINE_PARENTS"), "0");
}

TEST_F (DBWrapperItemsTest, AFailedComponentWriteStoresNothing)
{
    vt::test::CapturingLogger log;
    vt::test::ScopedLogLevel level (LogLevel::Error);
    DBWrapper db;
    {
        RawFile orm (ormFile());
        // The trigger lets "good" through and stops at "bad", so the failure comes when part of
        // the work is already written. The block ends the helper's connection before DBWrapper
        // writes.
        orm.exec ("CREATE TRIGGER refuse BEFORE INSERT ON SoundFileMapping WHEN NEW.componentFileUuid = 'bad' "
                  "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    }

    auto* item = items.localFile (0, "/L/folder/f.zbp", localFolder);
    // 0 is the answer for a failed write. The counts below show that the item, its ancestors and
    // the link to "good" are undone, across both database files.
    EXPECT_EQ (db.addOfflineFile (item, localFolder, { "good", "bad" }), 0);

    RawFile raw (rawFile());
    EXPECT_EQ (raw.value ("SELECT COUNT(*) FROM SOUNDS_OFFLINE"), "0");
    EXPECT_EQ (raw.value ("SELECT COUNT(*) FROM SOUNDS_OFFLINE_PARENTS"), "0");
    RawFile orm (ormFile());
    EXPECT_EQ (orm.value ("SELECT COUNT(*) FROM SoundFileMapping"), "0");
    EXPECT_EQ (log.recordsContaining ("refused").size(), 1);

    // The connection is usable afterwards: no transaction was left open.
    EXPECT_TRUE (sqlite3_get_autocommit (db.getHandle()) != 0);
    EXPECT_GT (db.addOfflineFile (item, localFolder, { "good" }), 0);
}

TEST_F (DBWrapperItemsTest, TransactionsAreAllOrNothingAcrossCalls)
{
    DBWrapper db;
    // Both additions succeed, but the body answers false, so both are undone. This works because
    // addOfflineFile does not commit for itself inside an outer transaction.
    EXPECT_FALSE (db.transaction (
        [&]
        {
            EXPECT_GT (db.addOfflineFile (items.localFile (0, "/L/t1.wav", localFolder), localFolder, {}), 0);
            EXPECT_GT (db.addOfflineFile (items.localFile (0, "/L/t2.wav", localFolder), localFolder, {}), 0);
            return false;
        }));
    EXPECT_TRUE (
        db.transaction ([&] { return db.addOfflineFile (items.localFile (0, "/L/t3.wav", localFolder), localFolder, {}) > 0; }));

    // A batch that fails inside the transaction makes it roll back, whatever the body answers.
    {
        RawFile orm (ormFile());
        orm.exec ("CREATE TRIGGER refuse BEFORE INSERT ON SoundFileMapping BEGIN SELECT RAISE(ABORT, 'refused'); END");
    }
    EXPECT_FALSE (db.transaction (
        [&]
        {
            // Has no components, so the trigger does not touch it and the write succeeds. It is
            // still lost with the transaction when the next one fails.
            db.addOfflineFile (items.localFile (0, "/L/t4.wav", localFolder), localFolder, {});
            EXPECT_EQ (db.addOfflineFile (items.localFile (0, "/L/t5.wav", localFolder), localFolder, { "c" }), 0);
            return true;
        }));

    RawFile raw (rawFile());
    // t1 and t2 were undone by the body's answer, t4 and t5 by the failure, which leaves t3.
    EXPECT_EQ (raw.rows ("SELECT path FROM SOUNDS_OFFLINE"), (std::vector<std::string> { "/L/t3.wav" }));
    // The trigger is still in place but does not fire without components. Success here shows that
    // the earlier failure is not carried over into a new transaction.
    EXPECT_TRUE (
        db.transaction ([&] { return db.addOfflineFile (items.localFile (0, "/L/t6.wav", localFolder), localFolder, {}) > 0; }));
}

TEST_F (DBWrapperItemsTest, TwoThreadsAddingGetDistinctCorrectIds)
{
    constexpr int perThread = 200;
    DBWrapper first, second; // two wrappers on one shared connection
    // One list for each thread, so that adding results needs no lock. They are read after both
    // joins.
    std::vector<std::pair<long long, juce::String>> results[2];

    // The items are made on the threads: guard the shared fixture list.
    static std::mutex makeLock;
    auto guarded = [&] (DBWrapper& db, int thread)
    {
        for (int i = 0; i < perThread; ++i)
        {
            const auto path = "/L/t" + juce::String (thread) + "/" + juce::String (i) + ".wav";
            VTMediaLibFile* item = nullptr;
            {
                // Held for making the item and released before the database call, so that the two
                // threads' additions can still overlap.
                const std::scoped_lock sl (makeLock);
                item = items.localFile (0, path, localFolder);
            }
            results[thread].emplace_back (db.addOfflineFile (item, localFolder, {}), path);
        }
    };

    // std::ref is needed because std::thread copies its arguments, and the lambda takes the
    // wrapper by reference.
    std::thread a (guarded, std::ref (first), 0), b (guarded, std::ref (second), 1);
    a.join();
    b.join();

    std::set<long long> ids;
    RawFile raw (rawFile());

    for (const auto& list : results)
        for (const auto& [id, path] : list)
        {
            ASSERT_GT (id, 0);
            ids.insert (id);
            // Distinct ids are not enough. SQLite keeps the last inserted row id per connection,
            // and the threads share one, so an id read too late could belong to the other thread's
            // row. Looking up the path by id reveals that.
            EXPECT_EQ (raw.value ("SELECT path FROM SOUNDS_OFFLINE WHERE id = " + std::to_string (id)), path.toStdString());
        }

    EXPECT_EQ (ids.size(), 2u * perThread);
}

TEST_F (DBWrapperItemsTest, OfflineTagsAndUntrackedFiles)
{
    DBWrapper db;
    auto tag
        = std::make_shared<VTMediaLibTag> (juce::JSON::parse (R"({"id": 5, "type": 1, "value": "Dark", "aliases": ["gloomy"]})"));
    const auto first = db.addOfflineTag (tag);
    // The same tag again makes a second row with a higher id: neither its own id 5 nor its value
    // is treated as unique.
    const auto second = db.addOfflineTag (tag);
    EXPECT_GT (first, 0);
    EXPECT_GT (second, first);

    auto tags = db.getOfflineTags();
    ASSERT_EQ (tags.size(), 2);
    EXPECT_EQ (tags[0]["value"], juce::var ("Dark"));

    // A tag is removed by the id the database gave it, not by the 5 it came with. The unknown id
    // 999 in the next call removes nothing.
    auto stored = std::make_shared<VTMediaLibTag> (juce::JSON::parse (R"({"id": )" + juce::String (first) + "}"));
    db.removeOfflineTag (stored);
    db.removeOfflineTag (std::make_shared<VTMediaLibTag> (juce::JSON::parse (R"({"id": 999})")));
    EXPECT_EQ (db.getOfflineTags().size(), 1);

    // Untracked files are kept under localId, not id. 6000000000 does not fit into 32 bits.
    auto* withPath = items.make (R"({"id": 1, "local": true, "localId": 6000000000, "fullPath": "/L/gone.wav"})");
    auto* relative = items.make (R"({"id": 2, "localId": 77, "relativePath": "User/rel.wav"})");
    db.addUntrackedFile (withPath);
    db.addUntrackedFile (relative);

    std::unordered_map<long long, juce::File> files;
    db.getUntrackedFiles (files);
    EXPECT_EQ (files.at (6000000000LL), juce::File ("/L/gone.wav"));
    RawFile raw (rawFile());
    // The relative path is stored as it was given, which is why the column is read directly here.
    EXPECT_EQ (raw.value ("SELECT path FROM UNTRACKED_FILES WHERE id = 77"), "User/rel.wav");
}

TEST_F (DBWrapperItemsTest, DeleteSoundSources)
{
    vt::test::CapturingLogger log;
    vt::test::ScopedLogLevel level (LogLevel::Error);
    DBWrapper db;

    // Stores a sound source with one component and returns its new id, which insertSoundSource
    // writes into the row in place of the -1. Without a cloud id the source exists locally only.
    auto add = [&db] (const std::string& name, std::optional<long long> cloudId)
    {
        SoundFile row;
        row.offlineId = -1;
        row.cloudId = cloudId;
        row.fileName = name;
        row.relativePath = "Factory/Sources/" + name;
        db.insertSoundSource (row, { name + ".zbd" });
        return row.offlineId;
    };

    const auto cloud = add ("cloud.zbs", 42);
    const auto local = add ("local.zbs", std::nullopt);
    juce::ignoreUnused (cloud);

    // The cloud item is matched by its cloud id 42, the local one by the row id from add. Both
    // kinds are deleted in one call.
    auto* cloudItem = items.make (R"({"id": 42, "filename": "cloud.zbs"})");
    auto* localItem = items.make (R"({"id": )" + juce::String (local) + R"(, "local": true, "filename": "local.zbs"})");
    db.deleteSoundSources ({});
    db.deleteSoundSources ({ cloudItem, localItem });

    EXPECT_TRUE (db.getSoundSources().empty());
    EXPECT_EQ (db.getOrmStorage().count<SoundFileMapping>(), 0);
    EXPECT_TRUE (log.getRecords().isEmpty());

    // A failure on the second item restores the first.
    const auto again = add ("again.zbs", 50);
    juce::ignoreUnused (again);
    {
        RawFile orm (ormFile());
        // Fires on deletes alone, so "stuck.zbs" can still be added below.
        orm.exec ("CREATE TRIGGER refuse BEFORE DELETE ON SoundFileMapping WHEN OLD.soundFileUuid = 'stuck.zbs' "
                  "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    }
    add ("stuck.zbs", 51);
    // The order matters: again.zbs is deleted first, then stuck.zbs fails, so the first deletion
    // has to be taken back.
    db.deleteSoundSources (
        { items.make (R"({"id": 50, "filename": "again.zbs"})"), items.make (R"({"id": 51, "filename": "stuck.zbs"})") });

    EXPECT_EQ (db.getSoundSources().size(), 2u);
    ASSERT_EQ (log.getRecords().size(), 1);
    // The log line joins the method's name and SQLite's message without a separator.
    EXPECT_TRUE (log.getRecords()[0].contains ("deleteSoundSourcesrefused"));
}
