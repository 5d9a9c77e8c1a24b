/*
 * Exercises how DBWrapper stores sounds and packs, both edited and downloaded, and packs that
 * exist only offline. Writes go through DBWrapper, and the results are read either through its
 * getters or with plain SQL through a RawFile on the same file, so a wrong key cannot be hidden by
 * the same mistake in a getter. Two id mappings run through the tests: a local item n is stored as
 * -100 - n, and an offline pack with row id n keys its contents and edits as -5 - n. Contents are
 * matched by pack key and kind together.
 */
#include "DatabaseFixture.h"
#include "ItemFixtures.h"
#include "support/TestEnvironment.h"

#include <thread>

using vt::test::makePack;
using vt::test::RawFile;

namespace
{
struct DBWrapperPacksTest : vt::test::DatabaseFixture
{
    // Tests use the raw pointers from make() without deleting them. As a fixture member it
    // outlives the DBWrapper that a test body creates as a local.
    vt::test::Items items;
};
} // namespace

// The local item 7 must appear as -100 - 7 = -107. editSound and addDownloadedSounds derive that
// value from the item, while addMediaToPackOffline is handed it ready-made and stores it
// unchanged.
TEST_F (DBWrapperPacksTest, LocalItemsAreKnownByTheirWireId)
{
    DBWrapper db;
    auto* item = items.make (R"({"id": 7, "local": true, "title": "seven"})");

    db.editSound (item);
    db.addDownloadedSounds ({ item });
    db.addMediaToPackOffline (3, PackType::Pack, -107);

    RawFile raw (rawFile());
    EXPECT_EQ (raw.value ("SELECT id FROM EDITED_SOUNDS"), "-107");
    EXPECT_EQ (raw.value ("SELECT id FROM DOWNLOADED_SOUNDS"), "-107");
    EXPECT_EQ (raw.value ("SELECT mediaId FROM PACK_CONTENT_OFFLINE"), "-107");

    // Removal has to apply the same mapping as the edit; looking for the plain id 7 would leave
    // the row behind.
    db.removeEditedSound (item);
    EXPECT_EQ (raw.value ("SELECT COUNT(*) FROM EDITED_SOUNDS"), "0");
}

TEST_F (DBWrapperPacksTest, OfflinePackLifecycle)
{
    DBWrapper db;
    auto pack = makePack (R"({"id": 0, "type": 0, "name": "mine"})");
    const auto rowId = db.addOfflinePack (pack);
    ASSERT_GT (rowId, 0);

    // updateOfflinePack receives only the pack, so the row id must be put into it first; the JSON
    // id was 0.
    pack->id = static_cast<int> (rowId);
    pack->offline = true;
    pack->name = "renamed";
    db.updateOfflinePack (pack);

    // Contents are filed under the negative key, not the row id: row 1 gives -6. This keeps them
    // apart from packs with positive ids.
    const auto key = -5 - rowId;
    db.addMediaToPackOffline (key, PackType::Collection, 11);
    db.addMediaToPackOffline (key, PackType::Collection, 12);

    const auto packs = db.getOfflinePacks();
    ASSERT_EQ (packs.size(), 1);
    EXPECT_EQ (packs[0]["id"], juce::var (juce::String (rowId)));
    // Equality of juce::var converts between types, so the comparison above would also accept a
    // number. This check pins the id as a string.
    EXPECT_TRUE (packs[0]["id"].isString());
    EXPECT_EQ (packs[0]["offline"], juce::var (1));
    EXPECT_EQ (packs[0]["name"], juce::var ("renamed"));

    // Created on the service as 4711: its contents follow it.
    db.removeOfflinePack (rowId, 4711);
    RawFile raw (rawFile());
    EXPECT_EQ (raw.rows ("SELECT packId, mediaId FROM PACK_CONTENT_OFFLINE"),
               (std::vector<std::string> { "4711|11", "4711|12" }));
    EXPECT_EQ (raw.value ("SELECT COUNT(*) FROM PACKS_OFFLINE"), "0");

    // Another offline pack deleted: its contents go.
    const auto other = db.addOfflinePack (makePack (R"({"type": 1})"));
    db.addMediaToPackOffline (-5 - other, PackType::Pack, 13);
    db.removeOfflinePack (other, 0);
    EXPECT_EQ (raw.value ("SELECT COUNT(*) FROM PACK_CONTENT_OFFLINE WHERE mediaId = 13"), "0");
    // The two rows moved to 4711 must survive the deletion of the unrelated pack.
    EXPECT_EQ (raw.value ("SELECT COUNT(*) FROM PACK_CONTENT_OFFLINE"), "2");
}

TEST_F (DBWrapperPacksTest, AnOfflinePackIdIsNeverGivenTwiceAndItsContentsMoveByKind)
{
    DBWrapper db;
    const auto box = db.addOfflinePack (makePack (R"({"id": 0, "type": 0})"));
    ASSERT_GT (box, 0);
    const auto key = -5 - box;
    db.addMediaToPackOffline (key, PackType::Collection, 11);
    // A row of the other kind under the same key is no content of the collection.
    db.addMediaToPackOffline (key, PackType::Pack, 12);
    // -1 means no fate is recorded: the pack still exists here, and the unknown id 9999 below
    // gives the same answer.
    EXPECT_EQ (db.offlinePackFate (box), -1);

    db.removeOfflinePack (box, 700);
    EXPECT_EQ (db.offlinePackFate (box), 700);
    RawFile raw (rawFile());
    // Only the row of the collection's own kind (0) moves to 700. The row of kind 1 keeps its old
    // key, which would be -6 for box 1.
    EXPECT_EQ (raw.rows ("SELECT packId, type, mediaId FROM PACK_CONTENT_OFFLINE ORDER BY mediaId"),
               (std::vector<std::string> { "700|0|11", std::to_string (key) + "|1|12" }));

    // The next packs made offline get ids of their own, also after one of them was deleted.
    const auto pack = db.addOfflinePack (makePack (R"({"id": 0, "type": 1})"));
    // The table is empty at this point, so an id chosen as highest existing plus one would start
    // again at 1 and collide with the fate remembered for box.
    EXPECT_GT (pack, box);
    db.removeOfflinePack (pack, 0);
    // 0 records a deletion without a successor, as distinct from -1 for no fate and a positive id
    // for a pack that was replaced.
    EXPECT_EQ (db.offlinePackFate (pack), 0);
    EXPECT_GT (db.addOfflinePack (makePack (R"({"id": 0, "type": 0})")), pack);
    EXPECT_EQ (db.offlinePackFate (9999), -1);
}

TEST_F (DBWrapperPacksTest, CollectionKindsAreOneKindOfContent)
{
    DBWrapper db;
    db.addMediaToPackOffline (20, PackType::FactoryCollection, 1);
    // The repeat is deliberate: adding the same medium twice keeps two entries, so content is a
    // list and not a set.
    db.addMediaToPackOffline (20, PackType::FactoryCollection, 1);
    db.addMediaToPackOffline (20, PackType::Pack, 2);

    for (const auto type : { PackType::FactoryCollection, PackType::Collection })
    {
        EXPECT_EQ (db.getOfflinePackContent (20, type), juce::Array<long long> ({ 1, 1 }));
        EXPECT_EQ (db.getNumOfOfflinePackContent (20, type), 2);
        EXPECT_EQ (db.getOfflinePacksContent (type).at (20), juce::Array<long long> ({ 1, 1 }));
    }

    EXPECT_EQ (db.getNumOfOfflinePackContent (20, PackType::Pack), 1);
    EXPECT_EQ (db.getNumOfOfflinePackContent (99, PackType::Pack), 0);

    // One call removes both duplicates, and the pack content under the same id 20 stays.
    db.removeMediaFromPackOffline (20, PackType::FactoryCollection, 1);
    EXPECT_EQ (db.getNumOfOfflinePackContent (20, PackType::Collection), 0);
    EXPECT_EQ (db.getNumOfOfflinePackContent (20, PackType::Pack), 1);

    db.addMediaToPackOffline (20, PackType::Pack, -104);
    // Swaps the local wire id for the new id inside the pack contents; the entry keeps its place
    // after 2.
    db.updateMediaPackOffline (-104, 777);
    EXPECT_EQ (db.getOfflinePackContent (20, PackType::Pack), juce::Array<long long> ({ 2, 777 }));
}

TEST_F (DBWrapperPacksTest, EditedPacks)
{
    DBWrapper db;
    auto cloud = makePack (R"({"id": 30, "type": 1, "name": "edited"})");
    auto offline = makePack (R"({"id": 3, "type": 0, "offline": true})");
    // Set directly, so the test does not depend on makePack taking the flag from the JSON.
    offline->offline = true;

    db.editPack (cloud);
    db.editPack (offline);
    RawFile raw (rawFile());
    // Offline pack 3 is stored as -5 - 3 = -8, while pack 30 keeps its id.
    EXPECT_EQ (raw.rows ("SELECT id, type FROM EDITED_PACKS ORDER BY id"), (std::vector<std::string> { "-8|0", "30|1" }));
    EXPECT_EQ (db.getEditedPacks().size(), 2);

    db.removeEditedPack (offline);
    EXPECT_EQ (raw.rows ("SELECT id FROM EDITED_PACKS"), (std::vector<std::string> { "30" }));
}

TEST_F (DBWrapperPacksTest, DownloadedSounds)
{
    DBWrapper db;
    const auto file = root.getChildFile ("on disk.wav");
    ASSERT_TRUE (file.replaceWithText ("x"));

    auto* folder = items.make (R"({"id": 900, "type": "folder"})");
    // The JSON names parent 5 but the item sits in folder 900; the row must hold 900. The next
    // item has no folder, so its 5 is used.
    auto* present = items.make (R"({"id": 10, "fullPath": ")" + file.getFullPathName() + R"(", "parent": 5})", folder);
    auto* missing = items.make (R"({"id": 11, "fullPath": "/nowhere/m.wav", "localId": 5, "parent": 5})");
    auto* source = items.make (R"({"id": 12, "soundtype": "sound_source", "localId": 3})");

    // An empty list must be accepted and add no rows.
    db.addDownloadedSounds ({});
    db.addDownloadedSounds ({ present, missing, source });

    RawFile raw (rawFile());
    EXPECT_EQ (raw.rows ("SELECT id, parentId, type FROM DOWNLOADED_SOUNDS ORDER BY id"),
               (std::vector<std::string> { "10|900|0", "11|5|0" }));
    EXPECT_GT (present->m_localId, 0);
    // With no file on disk, the old localId 5 is reset to 0. The sound source gets no row and
    // keeps its 3.
    EXPECT_EQ (missing->m_localId, 0);
    EXPECT_EQ (source->m_localId, 3);

    juce::Array<juce::var> read { juce::var ("kept") };
    db.getDownloadedSounds (read);
    // Results are appended: the element already in the array plus two rows make three.
    ASSERT_EQ (read.size(), 3);
    // The missing item contributes 0, so the sum equals the present item's localId whichever row
    // comes first.
    EXPECT_EQ (static_cast<juce::int64> (read[1]["localId"]) + static_cast<juce::int64> (read[2]["localId"]), present->m_localId);

    // editSound of an item whose file exists records it too; without a file, only the edit.
    auto* edited = items.make (R"({"id": 13, "fullPath": "/nowhere/e.wav"})");
    const auto before = juce::Time::currentTimeMillis();
    db.editSound (edited);
    EXPECT_GE (edited->m_modified.time, before);
    EXPECT_EQ (raw.value ("SELECT COUNT(*) FROM DOWNLOADED_SOUNDS WHERE id = 13"), "0");
    EXPECT_EQ (raw.value ("SELECT COUNT(*) FROM EDITED_SOUNDS WHERE id = 13"), "1");
    db.editSound (present);
    EXPECT_EQ (raw.value ("SELECT COUNT(*) FROM EDITED_SOUNDS WHERE id = 10"), "1");

    // Edited by a task, the item keeps the time its row shows until the message thread takes the new one; the
    // record holds the new one at once.
    auto* shown = items.make (R"({"id": 15, "modified": "2026-01-02 10:00:00"})");
    const auto shownBefore = shown->m_modified;
    std::thread task ([&] { db.editSound (shown); });
    // Joining without running the message loop guarantees the edit is finished while its update
    // for the message thread is still undelivered.
    task.join();
    EXPECT_EQ (shown->m_modified, shownBefore);
    const VTTime stored (juce::JSON::parse (raw.value ("SELECT data FROM EDITED_SOUNDS WHERE id = 15"))["modified"].toString());
    // The stored text has no milliseconds: an edit at 10.750 s reads back as 10.000 s, hence the
    // allowance of 1000 ms.
    EXPECT_GE (stored.time, before - 1000) << "to the second";
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return shown->m_modified != shownBefore; }));
    EXPECT_GE (shown->m_modified.time, before);

    // Removal takes the component links even of an item without a record.
    {
        // The inner scope closes this connection before DBWrapper writes again.
        RawFile orm (ormFile());
        orm.exec ("INSERT INTO SoundFileMapping VALUES ('ghost.zbp', 'c');");
    }
    db.removeDownloadedSounds ({ present, items.make (R"({"id": 14, "filename": "ghost.zbp"})") });
    // The row left is item 11; the edits of 13 and 15 added no download records.
    EXPECT_EQ (raw.value ("SELECT COUNT(*) FROM DOWNLOADED_SOUNDS"), "1");
    RawFile orm (ormFile());
    EXPECT_EQ (orm.value ("SELECT COUNT(*) FROM SoundFileMapping"), "0");
}

TEST_F (DBWrapperPacksTest, DownloadedPacks)
{
    DBWrapper db;
    db.addDownloadedPacks ({});
    db.addDownloadedPacks ({ { 5, juce::JSON::parse (R"({"id": 5, "type": 0, "name": "c5"})") },
                             { 2, juce::JSON::parse (R"({"id": 2, "type": 2, "name": "f2"})") },
                             { 9, juce::JSON::parse (R"({"id": 9, "type": 1, "name": "p9"})") },
                             { 1, juce::JSON::parse (R"({"id": 1, "type": 1, "name": "p1"})") },
                             { 7, juce::var ("not an object") } });

    juce::StringArray names;

    for (const auto& pack : db.getDownloadedPacks())
        names.add (pack.isObject() ? pack["name"].toString() : pack.toString());

    // Kinds come in descending order 2, 1, 0, with ids ascending inside a kind, whatever the
    // insertion order. Data that is not an object is still returned, last.
    EXPECT_EQ (names, juce::StringArray ({ "f2", "p1", "p9", "c5", "not an object" }));

    // The row of the same id and kind is rewritten; a pack and a collection sharing an id stay apart.
    db.addDownloadedPacks ({ { 9, juce::JSON::parse (R"({"id": 9, "type": 0, "name": "c9"})") } });
    db.updatePack (9, juce::JSON::parse (R"({"id": 9, "type": 1, "name": "p9 new"})"));
    // Updating a pack without a row must not insert one, so 404 is absent from the result below.
    db.updatePack (404, juce::JSON::parse (R"({"id": 404, "type": 1})"));

    RawFile raw (rawFile());
    EXPECT_EQ (
        raw.rows ("SELECT id, type, json_extract(data, '$.name') FROM DOWNLOADED_PACKS WHERE id IN (9, 404) ORDER BY type"),
        (std::vector<std::string> { "9|0|c9", "9|1|p9 new" }));
}
