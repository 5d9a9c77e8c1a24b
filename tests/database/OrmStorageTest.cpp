/*
 * Exercises the ORM storage on real files: the layout it creates, typed reads and writes,
 * constraint errors, replace semantics, grouping, transactions, locking and copies. Each test
 * opens a storage with initOrmStorage() on the fixture's path, which creates the file and its
 * tables, and makeSound() supplies valid rows that differ by name. Where the storage's own view is
 * not enough, a RawFile on the same path reads the schema or holds a lock. Database errors are
 * expected as std::system_error carrying the SQLite code.
 */
#include "DatabaseTestSupport.h"
#include "database/OrmSchema.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace orm;

namespace
{
struct OrmStorageTest : ::testing::Test
{
    // Must be declared before the file, whose initialiser uses it.
    juce::File folder = vt::test::makeTempFolder ("orm");
    juce::File file = folder.getChildFile ("orm.sqlite");

    std::string path() const { return file.getFullPathName().toStdString(); }
};

// Fills a complete row. The name also determines fileName and relativePath, and relativePath is
// unique, so two rows with one name cannot both be stored. Without a cloudId the row counts as
// offline.
SoundFile makeSound (const std::string& name, std::optional<long long> cloudId = std::nullopt)
{
    SoundFile row;
    // A placeholder: the database assigns the id, and insert() returns it.
    row.offlineId = -1;
    row.cloudId = cloudId;
    row.ownerId = 77;
    row.fileName = name + ".zbs";
    row.size = 1000;
    row.totalSize = 1500;
    row.componentsSize = 500;
    row.isOffline = !cloudId.has_value();
    row.isFavorite = true;
    row.name = name;
    row.fileHash = std::string (64, 'a');
    row.tags = "[]";
    // Needs 64 bits, as do the cloud ids above 2^32 used below.
    row.createdTime = 1700000000000;
    row.modifiedTime = 1700000000001;
    row.soundSourceType = 2;
    row.relativePath = "Factory/Sources/" + name + ".zbs";
    return row;
}
} // namespace

TEST_F (OrmStorageTest, NewFileGetsTheFourTablesInDeclaredLayoutAndUserVersionZero)
{
    auto storage = initOrmStorage (path());
    vt::test::RawFile raw (file);

    // The filter hides SQLite's internal tables, such as sqlite_sequence, which exists because of
    // AUTOINCREMENT.
    EXPECT_EQ (raw.rows ("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' ORDER BY name"),
               (std::vector<std::string> { "PackSoundMapping", "SoundFileMapping", "Sounds", "UserData" }));
    EXPECT_EQ (raw.value ("PRAGMA user_version"), "0");

    // Each entry reads name, type, NOT NULL, default and place in the primary key. Only totalSize
    // and componentsSize have a default, which lets them be added to an older table that holds
    // rows.
    EXPECT_EQ (raw.columns ("Sounds"),
               (std::vector<std::string> {
                   "offlineId|INTEGER|1|NULL|1", "cloudId|INTEGER|0|NULL|0", "ownerId|INTEGER|1|NULL|0", "fileName|TEXT|1|NULL|0",
                   "size|INTEGER|1|NULL|0", "totalSize|INTEGER|1|0|0", "componentsSize|INTEGER|1|0|0",
                   "isOffline|INTEGER|1|NULL|0", "isFavorite|INTEGER|1|NULL|0", "isFactory|INTEGER|1|NULL|0",
                   "name|TEXT|1|NULL|0", "fileHash|TEXT|1|NULL|0", "tags|TEXT|1|NULL|0", "previewFileHash|TEXT|1|NULL|0",
                   "localPreviewHash|TEXT|1|NULL|0", "createdTime|INTEGER|1|NULL|0", "modifiedTime|INTEGER|1|NULL|0",
                   "soundSourceType|INTEGER|1|NULL|0", "relativePath|TEXT|1|NULL|0" }));
    // The last number is the place in the key: fileId is first and packId second, although packId
    // is the earlier column. Lookups by key take their arguments in this order.
    EXPECT_EQ (raw.columns ("PackSoundMapping"),
               (std::vector<std::string> { "packId|INTEGER|1|NULL|2", "fileId|INTEGER|1|NULL|1", "relativePath|TEXT|1|NULL|0",
                                           "fileSize|INTEGER|1|NULL|0", "level|INTEGER|1|NULL|0" }));
    EXPECT_EQ (raw.columns ("UserData"), (std::vector<std::string> { "key|TEXT|1|NULL|1", "value|TEXT|1|NULL|0" }));
    // No column has a place in a key, so the same link may be stored more than once.
    EXPECT_EQ (raw.columns ("SoundFileMapping"),
               (std::vector<std::string> { "soundFileUuid|TEXT|1|NULL|0", "componentFileUuid|TEXT|1|NULL|0" }));
    EXPECT_NE (raw.value ("SELECT sql FROM sqlite_master WHERE name='Sounds'").find ("AUTOINCREMENT"), std::string::npos);
}

TEST_F (OrmStorageTest, TypedOperationsRoundTrip)
{
    auto storage = initOrmStorage (path());

    auto first = makeSound ("kick", 42);
    // The id has to be copied back into the object, because update() below finds its row by it.
    first.offlineId = storage.insert (first);
    auto second = makeSound ("snare");
    second.offlineId = storage.insert (second);
    EXPECT_GT (second.offlineId, first.offlineId);

    const auto read = storage.get<SoundFile> (first.offlineId);
    EXPECT_EQ (read.cloudId, std::optional<long long> (42));
    EXPECT_EQ (read.fileName, "kick.zbs");
    EXPECT_EQ (read.relativePath, "Factory/Sources/kick.zbs");
    EXPECT_EQ (read.soundSourceType, 2);
    EXPECT_TRUE (read.isFavorite);
    EXPECT_FALSE (storage.get<SoundFile> (second.offlineId).cloudId.has_value());

    second.cloudId = 5000000000LL; // above 2^32
    second.name = "it's a snare";
    storage.update (second);
    EXPECT_EQ (storage.get<SoundFile> (second.offlineId).cloudId, std::optional<long long> (5000000000LL));
    EXPECT_EQ (storage.get<SoundFile> (second.offlineId).name, "it's a snare");

    EXPECT_EQ (storage.get_all<SoundFile> (where (c (&SoundFile::fileName) == "kick.zbs"), limit (1)).size(), 1u);
    // Text comparison is case-sensitive.
    EXPECT_EQ (storage.get_all<SoundFile> (where (c (&SoundFile::fileName) == "KICK.zbs")).size(), 0u);
    // The value is matched as plain text. Pasted into the SQL, its quotes would turn the condition
    // into one that is true for both rows.
    EXPECT_EQ (storage.get_all<SoundFile> (where (c (&SoundFile::fileName) == "x' OR '1'='1")).size(), 0u);
    EXPECT_EQ (storage.count<SoundFile>(), 2);

    std::vector<std::string> names;
    // The true asks for descending order, hence "kick" before "it's a snare".
    storage.iterate<SoundFile> ([&names] (const SoundFile& row) { names.push_back (row.name); },
                                order_by (c (&SoundFile::name), true));
    EXPECT_EQ (names, (std::vector<std::string> { "kick", "it's a snare" }));

    storage.remove<SoundFile> (first.offlineId);
    // For a key without a row, get_optional() returns an empty optional while get() throws.
    EXPECT_FALSE (storage.get_optional<SoundFile> (first.offlineId).has_value());
    EXPECT_THROW (storage.get<SoundFile> (first.offlineId), std::system_error);

    storage.remove_all<SoundFile> (where (c (&SoundFile::cloudId) == 5000000000LL));
    EXPECT_EQ (storage.count<SoundFile>(), 0);

    // AUTOINCREMENT: ids are not reused after removals.
    EXPECT_GT (storage.insert (makeSound ("hat")), second.offlineId);
}

TEST_F (OrmStorageTest, ConstraintViolationsThrowWithSqliteCode)
{
    auto storage = initOrmStorage (path());
    storage.insert (makeSound ("kick", 1));

    // Each row breaks exactly one rule against the stored "kick": the first repeats cloudId 1
    // under a new path, the second repeats the path under a new cloudId. The lambdas are called on
    // the spot to build the rows.
    const std::pair<const char*, SoundFile> cases[] = {
        { "same cloudId",
          []
          {
              auto s = makeSound ("other", 1);
              return s;
          }() },
        { "same relativePath",
          []
          {
              auto s = makeSound ("x", 2);
              s.relativePath = "Factory/Sources/kick.zbs";
              return s;
          }() },
    };

    for (const auto& [label, row] : cases)
    {
        try
        {
            storage.insert (row);
            // Reached only if the insert did not throw.
            ADD_FAILURE() << label;
        }
        catch (const std::system_error& error)
        {
            EXPECT_EQ (error.code().value(), SQLITE_CONSTRAINT) << label;
            // Error categories are identified by address, so this checks for the same object and
            // not for an equal name.
            EXPECT_EQ (&error.code().category(), &sqliteCategory());
            EXPECT_NE (std::string (error.what()).find ("UNIQUE constraint failed"), std::string::npos) << error.what();
        }
    }

    // Any number of rows may lack a cloudId.
    storage.insert (makeSound ("a"));
    storage.insert (makeSound ("b"));
    // SQLite treats NULLs as distinct in a UNIQUE column, so both rows are accepted.
    EXPECT_EQ (storage.count<SoundFile> (where (is_null (c (&SoundFile::cloudId)))), 2);
}

TEST_F (OrmStorageTest, ReplaceAndCompositeKeys)
{
    auto storage = initOrmStorage (path());

    storage.replace (PackSoundMapping { 1, 10, "a.wav", 100, 0 });
    // Both key values, 1 and 10, match the row before, so this overwrites it; the next row differs
    // in one of them and is added.
    storage.replace (PackSoundMapping { 1, 10, "b.wav", 200, 1 });
    storage.replace (PackSoundMapping { 2, 10, "c.wav", 300, 0 });
    EXPECT_EQ (storage.count<PackSoundMapping>(), 2);
    EXPECT_EQ (storage.get<PackSoundMapping> (1LL, 10LL).relativePath, "b.wav"); // key order: fileId, packId

    // REPLACE resolves the unique value of UserData by removing the other row.
    storage.replace (UserData { "featureFlag", "same" });
    storage.replace (UserData { "userInfo", "same" });
    // The second row has a new key but the same value, so storing it removed the "featureFlag"
    // row. A plain insert with that value throws instead, as checked below.
    EXPECT_EQ (storage.count<UserData>(), 1);
    EXPECT_EQ (storage.get<UserData> (std::string ("userInfo")).value, "same");
    EXPECT_THROW (storage.insert (UserData { "featureFlag", "same" }), std::system_error);

    storage.insert (SoundFileMapping { "s.zbs", "c.zbd" });
    storage.insert (SoundFileMapping { "s.zbs", "c.zbd" });
    EXPECT_EQ (storage.count<SoundFileMapping>(), 2);
}

TEST_F (OrmStorageTest, ReplaceAllIsReplaceOfEachRowInTurn)
{
    auto storage = initOrmStorage (path());
    // The first and third rows share the key 1, 10, and the second meets the "old.wav" row stored
    // beforehand. Four rows on top of one therefore leave three.
    const std::vector<PackSoundMapping> rows
        = { { 1, 10, "a.wav", 100, 0 }, { 2, 10, "b.wav", 200, 1 }, { 1, 10, "c.wav", 300, 2 }, { 1, 11, "d.wav", 400, 0 } };
    storage.replace (PackSoundMapping { 2, 10, "old.wav", 1, 0 });
    storage.replaceAll (rows);
    // An empty list is accepted and changes nothing.
    storage.replaceAll (std::vector<PackSoundMapping>());

    // The later of two rows with one key wins, and a row already there is overwritten.
    EXPECT_EQ (storage.count<PackSoundMapping>(), 3);
    EXPECT_EQ (storage.get<PackSoundMapping> (1LL, 10LL).relativePath, "c.wav");
    EXPECT_EQ (storage.get<PackSoundMapping> (1LL, 10LL).level, 2);
    EXPECT_EQ (storage.get<PackSoundMapping> (2LL, 10LL).relativePath, "b.wav");
    EXPECT_EQ (storage.get<PackSoundMapping> (1LL, 11LL).fileSize, 400);
}

TEST_F (OrmStorageTest, GroupByHavingFindsComponentsUsedByOneSoundAlone)
{
    auto storage = initOrmStorage (path());
    // "shared" is linked from two sounds and "twice" two times from the same one. Both have a
    // count of 2 and drop out, as links are counted and not distinct sounds.
    const std::pair<const char*, const char*> links[] = { { "a.zbs", "own1" },   { "a.zbs", "own2" },  { "a.zbs", "shared" },
                                                          { "b.zbs", "shared" }, { "a.zbs", "twice" }, { "a.zbs", "twice" } };

    for (const auto& [sound, component] : links)
        storage.insert (SoundFileMapping { sound, component });

    // Testing soundFileUuid in HAVING is well defined here because a count of 1 leaves a single
    // row in the group to take it from.
    auto rows = storage.get_all<SoundFileMapping> (
        group_by (c (&SoundFileMapping::componentFileUuid)),
        having (count (c (&SoundFileMapping::componentFileUuid)) == 1 && c (&SoundFileMapping::soundFileUuid) == "a.zbs"));
    std::vector<std::string> names;

    for (const auto& row : rows)
        names.push_back (row.componentFileUuid);

    // The query asks for no order, so sort before comparing.
    std::sort (names.begin(), names.end());
    EXPECT_EQ (names, (std::vector<std::string> { "own1", "own2" }));
}

TEST_F (OrmStorageTest, TransactionCommitsOnTrueAndRollsBackOnFalseOrException)
{
    auto storage = initOrmStorage (path());

    EXPECT_TRUE (storage.transaction (
        [&]
        {
            storage.insert (makeSound ("kept"));
            return true;
        }));
    // Returning false undoes the insert and is passed on as the result, without an exception.
    EXPECT_FALSE (storage.transaction (
        [&]
        {
            storage.insert (makeSound ("dropped"));
            return false;
        }));
    // The first insert succeeds and the second violates the unique path. Both are undone, and the
    // exception still reaches the caller.
    EXPECT_THROW (storage.transaction (
                      [&]
                      {
                          storage.insert (makeSound ("thrown"));
                          storage.insert (makeSound ("thrown")); // same relativePath
                          return true;
                      }),
                  std::system_error);

    // Only "kept" remains of the three transactions.
    EXPECT_EQ (storage.count<SoundFile>(), 1);

    // After a failed transaction the storage works normally.
    EXPECT_TRUE (storage.transaction (
        [&]
        {
            storage.insert (makeSound ("later"));
            return true;
        }));
    EXPECT_EQ (storage.count<SoundFile>(), 2);

    // A nested begin is refused, the outer transaction goes on.
    EXPECT_TRUE (storage.transaction (
        [&]
        {
            // The exception is caught inside the outer function. If it escaped, it would roll the
            // outer transaction back.
            EXPECT_THROW (storage.transaction ([] { return true; }), std::system_error);
            storage.insert (makeSound ("outer"));
            return true;
        }));
    EXPECT_EQ (storage.count<SoundFile>(), 3);
}

TEST_F (OrmStorageTest, ReadersOfOtherThreadsDoNotSeeAnOpenTransaction)
{
    auto storage = initOrmStorage (path());
    // Starts at -1 so that a reader that never ran cannot pass for one that counted 0 rows.
    std::atomic<long long> seenInside { -1 };

    storage.transaction (
        [&]
        {
            storage.insert (makeSound ("pending"));
            std::thread reader ([&] { seenInside = storage.count<SoundFile>(); });
            // Joining inside the transaction makes sure the count was taken before the commit.
            reader.join();
            EXPECT_EQ (storage.count<SoundFile>(), 1); // the owner's thread sees its own row
            return true;
        });

    EXPECT_EQ (seenInside.load(), 0);
    EXPECT_EQ (storage.count<SoundFile>(), 1);
}

TEST_F (OrmStorageTest, EveryConnectionWaitsForALockedFile)
{
    auto storage = initOrmStorage (path());
    vt::test::RawFile other (file);
    // Takes the lock that keeps other connections from reading or writing until the COMMIT.
    other.exec ("BEGIN EXCLUSIVE");

    std::thread release (
        [&]
        {
            juce::Thread::sleep (300);
            other.exec ("COMMIT");
        });

    // Without the busy time-out on the operation's own connection this would fail at once with SQLITE_BUSY.
    EXPECT_NO_THROW (storage.insert (makeSound ("waited")));
    // The thread must be joined before it and the connection it uses are destroyed.
    // EXPECT_NO_THROW above guarantees that this line is reached, since destroying a joinable
    // thread ends the process.
    release.join();
    EXPECT_EQ (storage.count<SoundFile>(), 1);
}

TEST_F (OrmStorageTest, CopiesShareTheFileNotTheTransaction)
{
    auto storage = initOrmStorage (path());
    auto copy = storage;
    EXPECT_EQ (copy.filename(), path());
    // In milliseconds, so ten minutes; the copy takes the time-out over along with the path.
    EXPECT_EQ (copy.busyTimeout(), 600000);

    copy.insert (makeSound ("from copy"));
    EXPECT_EQ (storage.count<SoundFile>(), 1);
}

TEST_F (OrmStorageTest, OpeningFailsWithSqliteErrorInMissingFolder)
{
    try
    {
        // SQLite creates a missing file but not a missing folder, so opening fails with
        // SQLITE_CANTOPEN.
        initOrmStorage (folder.getChildFile ("missing/orm.sqlite").getFullPathName().toStdString());
        ADD_FAILURE();
    }
    catch (const std::system_error& error)
    {
        EXPECT_EQ (error.code().value(), SQLITE_CANTOPEN);
    }
}
