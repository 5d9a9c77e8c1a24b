/*
 * Checks the part of DBWrapper that keeps sound rows, their links to component files, pack
 * mappings and encrypted user records in the mapped database. Calls go through the wrapper, and
 * several tests then read the same file through a separate RawFile connection, which sees only
 * what was committed. A write that fails does not throw: it shows in the captured log and in an id
 * left as the caller set it. The tests therefore pair a check of the stored rows with a check of
 * the log.
 */
#include "DatabaseFixture.h"
#include "support/LogCapture.h"

#include <thread>

using vt::test::RawFile;

namespace
{
// The level lets errors into the log, so an empty log at the end of a test means that no operation
// reported a failure.
struct DBWrapperMappedTest : vt::test::DatabaseFixture
{
    vt::test::CapturingLogger log;
    vt::test::ScopedLogLevel level { LogLevel::Error };
};

// Builds a row that is not stored yet. The path follows from the name alone, so two rows made with
// the same name collide on the unique relativePath, while different names never do.
SoundFile sourceRow (const std::string& name, std::optional<long long> cloudId = std::nullopt)
{
    SoundFile row;
    // An insert that succeeds replaces this with a positive id, so finding -1 afterwards shows
    // that nothing was stored.
    row.offlineId = -1;
    row.cloudId = cloudId;
    row.fileName = name + ".zbs";
    row.name = name;
    row.isOffline = !cloudId;
    row.relativePath = "Factory/Sources/" + name + ".zbs";
    return row;
}
} // namespace

TEST_F (DBWrapperMappedTest, InsertSoundSourceStoresRowAndLinksInOneTransaction)
{
    DBWrapper db;

    auto alone = sourceRow ("alone");
    db.insertSoundSource (alone, {});
    EXPECT_GT (alone.offlineId, 0);

    auto kick = sourceRow ("kick");
    db.insertSoundSource (kick, { "kick.zbd", "kick.ogg" });
    EXPECT_GT (kick.offlineId, alone.offlineId);

    RawFile raw (ormFile());
    // Sorted by component, "kick.ogg" comes before "kick.zbd", the reverse of the order passed in.
    // The row without components adds no link.
    EXPECT_EQ (raw.rows ("SELECT * FROM SoundFileMapping ORDER BY componentFileUuid"),
               (std::vector<std::string> { "kick.zbs|kick.ogg", "kick.zbs|kick.zbd" }));
    EXPECT_TRUE (log.getRecords().isEmpty());

    // The same relative path again: nothing stored, the id stays the caller's, the constraint text logged alone.
    auto again = sourceRow ("kick");
    // Only the path still collides, and the count of 2 links below shows that "other.zbd" was not
    // left behind without its sound.
    again.fileName = "other.zbs";
    db.insertSoundSource (again, { "other.zbd" });
    EXPECT_EQ (again.offlineId, -1);
    EXPECT_EQ (raw.value ("SELECT COUNT(*) FROM SoundFileMapping"), "2");
    ASSERT_EQ (log.getRecords().size(), 1);
    EXPECT_TRUE (log.getRecords()[0].contains ("\nUNIQUE constraint failed: Sounds.relativePath"));
}

TEST_F (DBWrapperMappedTest, UpdateFindAndList)
{
    DBWrapper db;
    // The apostrophe would end a quoted literal if the name were pasted into the SQL text, so the
    // update and both lookups must cope with it.
    auto row = sourceRow ("it's a pad", 42);
    db.insertSoundSource (row, {});
    auto other = sourceRow ("lead", 43);
    db.insertSoundSource (other, {});

    // Tests that an emptied optional overwrites the stored 42, and also frees 42 for the conflict
    // further down.
    row.cloudId.reset();
    row.isFavorite = true;
    db.updateSoundSource (row);
    const auto found = db.getSoundSourcesByUuid ("it's a pad.zbs");
    ASSERT_EQ (found.size(), 1u);
    EXPECT_FALSE (found[0].cloudId.has_value());
    EXPECT_TRUE (found[0].isFavorite);

    EXPECT_TRUE (db.isSoundSourceExistByUuid ("it's a pad.zbs"));
    // The lookup is case-sensitive.
    EXPECT_FALSE (db.isSoundSourceExistByUuid ("IT'S A PAD.zbs"));
    EXPECT_TRUE (db.getSoundSourcesByUuid ("nobody.zbs").empty());
    EXPECT_EQ (db.getSoundSources().size(), 2u);

    auto missing = sourceRow ("ghost");
    // No row has this id: the update changes nothing and that is not an error.
    missing.offlineId = 999;
    db.updateSoundSource (missing);
    EXPECT_TRUE (log.getRecords().isEmpty());

    other.cloudId = 42;
    row.cloudId = 42;
    // The order matters: this row takes 42 first, so it is the update of the other row, from 43 to
    // 42, that breaks the constraint and must leave 43 stored.
    db.updateSoundSource (row);
    db.updateSoundSource (other); // 42 is taken now
    ASSERT_EQ (log.getRecords().size(), 1);
    EXPECT_TRUE (log.getRecords()[0].contains ("DBWrapper::updateSoundSource: UNIQUE constraint failed"));
    EXPECT_EQ (db.getSoundSourcesByUuid ("lead.zbs")[0].cloudId, std::optional<long long> (43));
}

TEST_F (DBWrapperMappedTest, UnusedComponents)
{
    DBWrapper db;
    auto a = sourceRow ("a");
    // A component is reported only if a single link in all names it: "shared" is also linked by b,
    // and "twice" is listed two times here, so both are left out.
    db.insertSoundSource (a, { "own1", "own2", "own3", "shared", "twice", "twice" });
    auto b = sourceRow ("b");
    db.insertSoundSource (b, { "shared" });

    std::vector<std::string> names;

    for (const auto& row : db.getUnusedSoundComponentUuids ("a.zbs"))
        names.push_back (row.componentFileUuid);

    // The order of the returned rows is not part of what is tested.
    std::sort (names.begin(), names.end());
    EXPECT_EQ (names, (std::vector<std::string> { "own1", "own2", "own3" }));
    EXPECT_TRUE (db.getUnusedSoundComponentUuids ("b.zbs").empty());
    EXPECT_TRUE (db.getUnusedSoundComponentUuids ("nobody.zbs").empty());
}

TEST_F (DBWrapperMappedTest, PackFilesAreAllOrNothing)
{
    DBWrapper db;
    EXPECT_EQ (db.numOfDownloadedSounds(), 0);

    db.addPackSoundMapping ({});
    // The first two fields form the key, so the second entry for 1 and 10 replaces the first: four
    // entries give three rows, and "b" wins. The id 5000000000 does not fit in 32 bits.
    db.addPackSoundMapping ({ PackSoundMapping { 1, 10, "a", 1, 0 }, PackSoundMapping { 1, 10, "b", 2, 1 },
                              PackSoundMapping { 2, 11, "c", 3, 0 }, PackSoundMapping { 5000000000LL, 12, "d", 4, 0 } });
    EXPECT_EQ (db.numOfDownloadedSounds(), 3);
    EXPECT_EQ (db.getOrmStorage().get<PackSoundMapping> (1LL, 10LL).relativePath, "b");

    // A failure inside the list (a trigger refuses the third row) leaves none of it stored.
    {
        RawFile raw (ormFile());
        // A trigger is stored in the database file, so it also fires for the wrapper's connection
        // after this one has closed.
        raw.exec ("CREATE TRIGGER refuse BEFORE INSERT ON PackSoundMapping WHEN NEW.relativePath = 'bad' BEGIN SELECT "
                  "RAISE(ABORT, 'refused'); END");
    }

    db.addPackSoundMapping ({ PackSoundMapping { 7, 20, "x", 1, 0 }, PackSoundMapping { 8, 20, "y", 1, 0 },
                              PackSoundMapping { 9, 20, "bad", 1, 0 } });
    // The rows "x" and "y" were accepted before "bad" was refused; a count still at 3 shows that
    // they were rolled back.
    EXPECT_EQ (db.numOfDownloadedSounds(), 3);
    EXPECT_EQ (log.recordsContaining ("refused").size(), 1);
}

TEST_F (DBWrapperMappedTest, FailedTransactionStatementsAreContained)
{
    DBWrapper db;
    RawFile other (ormFile());
    other.exec ("BEGIN EXCLUSIVE");

    // A short busy time-out so that BEGIN fails at once; the storage's own is 10 minutes.
    OrmStorage impatient (ormFile().getFullPathName().toStdString(), ormTables(), 10);
    db.getOrmStorage() = impatient;

    auto row = sourceRow ("locked");
    EXPECT_NO_THROW (db.insertSoundSource (row, { "c" }));
    EXPECT_NO_THROW (db.addPackSoundMapping ({ PackSoundMapping { 1, 1, "a", 1, 0 } }));
    EXPECT_EQ (row.offlineId, -1);
    // One record for each of the two refused calls.
    EXPECT_EQ (log.recordsContaining ("database is locked").size(), 2);
    other.exec ("COMMIT");

    // The same wrapper works again once the lock is gone, so the failed attempts left no
    // transaction open.
    db.insertSoundSource (row, {});
    EXPECT_GT (row.offlineId, 0);
}

TEST_F (DBWrapperMappedTest, EncryptedRecordsRoundTrip)
{
    DBWrapper db;
    EXPECT_TRUE (db.getFeatureFlagData().isVoid());
    EXPECT_TRUE (log.getRecords().isEmpty());

    const juce::var values[] = { juce::JSON::parse (R"({"SavedFeaturesFlags": "{}", "EnableBetaFeatures": true, "n": 1.5})"),
                                 juce::var ("a text"), juce::var (42), juce::JSON::parse ("[1, \"two\"]") };

    for (const auto& value : values)
    {
        db.setFeatureFlagData (value);
        // Compared as JSON text because juce::var compares objects by pointer, not by content.
        EXPECT_EQ (juce::JSON::toString (db.getFeatureFlagData(), true), juce::JSON::toString (value, true));
    }

    db.setFeatureFlagData (juce::var());
    EXPECT_TRUE (db.getFeatureFlagData().isVoid());

    db.setUserInfo (juce::JSON::parse (R"({"id": 7, "email": "jo.doe@a.b"})"));

    RawFile raw (ormFile());
    // Five writes of the flag data, the void one included, and one of the user info leave one row
    // per key.
    EXPECT_EQ (raw.value ("SELECT COUNT(*) FROM UserData"), "2");
    const auto stored = raw.value ("SELECT value FROM UserData WHERE key = 'userInfo'");
    EXPECT_EQ (stored.find ("jo.doe"), std::string::npos);
    EXPECT_EQ (juce::JSON::parse (juce::String (UserData::decryptData (stored)))["id"], juce::var (7));
    EXPECT_TRUE (log.getRecords().isEmpty());
}

TEST_F (DBWrapperMappedTest, TamperedRecordReadsAsVoid)
{
    DBWrapper db;
    db.setFeatureFlagData (juce::JSON::parse (R"({"a": 1})"));

    RawFile raw (ormFile());
    auto flipped = raw.value ("SELECT value FROM UserData");
    // Swapping A for B, and anything else for A, makes sure that the character really changes.
    flipped[4] = flipped[4] == 'A' ? 'B' : 'A'; // inside the first cipher block
    const std::string tampered[] = { "garbage", "", "16.AAAAAAAAAAAAAAAAAAAAAA", flipped };

    for (const auto& value : tampered)
    {
        sqlite3_stmt* statement = nullptr;
        // The record is altered behind an open wrapper, so each read below has to go to the file.
        sqlite3_prepare_v2 (raw.handle(), "UPDATE UserData SET value = ?1 WHERE key = 'featureFlag'", -1, &statement, nullptr);
        sqlite3_bind_text (statement, 1, value.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step (statement);
        sqlite3_finalize (statement);
        EXPECT_TRUE (db.getFeatureFlagData().isVoid()) << value;
    }
}

TEST_F (DBWrapperMappedTest, RecordThatCannotBeEncryptedIsNotStored)
{
    DBWrapper db;
    db.setFeatureFlagData (juce::JSON::parse (R"({"a": 1})"));
    // The key is shared by the whole process, so it must be set again before the first record can
    // be read.
    UserData::setEncryptionKey ({});

    db.setFeatureFlagData (juce::JSON::parse (R"({"a": 2})"));
    db.setUserInfo (juce::JSON::parse (R"({"id": 1})"));

    EXPECT_EQ (log.recordsContaining ("could not be encrypted").size(), 2);
    RawFile raw (ormFile());
    // The user info got no row, and the flag record written before is still the only one.
    EXPECT_EQ (raw.value ("SELECT COUNT(*) FROM UserData"), "1");
    EXPECT_EQ (raw.value ("SELECT COUNT(*) FROM UserData WHERE value = ''"), "0");

    UserData::setEncryptionKey ("a test key of the user data");
    EXPECT_EQ (db.getFeatureFlagData()["a"], juce::var (1));
}

TEST_F (DBWrapperMappedTest, WritesFromTwoWrappersOnTwoThreadsBothLand)
{
    DBWrapper first, second;
    std::thread a (
        [&]
        {
            for (int i = 0; i < 50; ++i)
            {
                auto r = sourceRow ("a" + std::to_string (i));
                first.insertSoundSource (r, { "c" });
            }
        });
    std::thread b (
        [&]
        {
            for (int i = 0; i < 50; ++i)
            {
                auto r = sourceRow ("b" + std::to_string (i));
                second.insertSoundSource (r, { "c" });
            }
        });
    a.join();
    b.join();

    // The names "a0" to "a49" and "b0" to "b49" never collide, so any missing row would be a lost
    // write. Each row links the same component "c", which gives 100 links as well.
    EXPECT_EQ (first.getSoundSources().size(), 100u);
    EXPECT_EQ (first.getOrmStorage().count<SoundFileMapping>(), 100);
    EXPECT_TRUE (log.getRecords().isEmpty());
}
