/*
 * Checks what synchronising the schema does to an ORM database file whose tables differ from the
 * declared layout. The fixtures are mostly derived from the live declaration of Sounds by changing
 * a copy and turning it into CREATE TABLE text, so they follow the declaration when it grows. A
 * RawFile writes the fixture and is closed, a storage then opens the file and synchronises it, and
 * a second RawFile inspects the outcome. Row counts matter as much as the reported result, because
 * they tell a rebuild that keeps data from a table that was dropped.
 */
#include "DatabaseTestSupport.h"
#include "database/OrmSchema.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
/** The declared table with a change, as CREATE TABLE text: the fixture of an older or foreign layout. */
std::string declaredWith (const orm::TableInfo& declared, const std::function<void (orm::TableInfo&)>& change)
{
    // Work on a copy: sounds() refers to the declaration shared by all cases, which a change here
    // must not touch.
    auto table = declared;
    change (table);
    return table.createSql (table.name);
}

void removeColumn (orm::TableInfo& table, const std::string& name)
{
    // The name must be a column of the table, because erasing the end iterator is undefined.
    table.columns.erase (std::find_if (table.columns.begin(), table.columns.end(), [&] (auto& c) { return c.name == name; }));
}

orm::ColumnInfo& column (orm::TableInfo& table, const std::string& name)
{
    // The reference points into the given table and is valid only while its column list is not
    // resized. The name must exist here too.
    return *std::find_if (table.columns.begin(), table.columns.end(), [&] (auto& c) { return c.name == name; });
}

const orm::TableInfo& sounds()
{
    return orm::tableOf<SoundFile>().info();
}

// A row of the fixture "Sounds" tables: the columns that every fixture below keeps.
const char* soundRow
    = "INSERT INTO Sounds (offlineId, ownerId, fileName, size, isOffline, isFavorite, isFactory, name, fileHash, tags, "
      "previewFileHash, localPreviewHash, createdTime, modifiedTime, relativePath%s) "
      "VALUES (5, 1, 'a.zbs', 10, 1, 0, 0, 'a', 'h', '', '', '', 1, 2, 'Sources/a.zbs'%s)";

std::string insertSound (const std::string& extraColumn = {}, const std::string& extraValue = {})
{
    // Both extras go in just before the closing brackets, so each starts with a comma: ",
    // soundSourceType" with ", 1" adds one column and its value. The template is a format string,
    // so a literal percent sign in it would have to be doubled.
    return juce::String::formatted (soundRow, extraColumn.c_str(), extraValue.c_str()).toStdString();
}

// One starting layout with the result expected for its table. The row count separates the
// outcomes: "1" means the planted row survived, "0" that the table was dropped and created again.
struct SyncCase
{
    const char* label;
    std::string fixture; // CREATE (and INSERT) statements run on an empty file
    const char* table;
    SyncResult expected;
    const char* rowsAfter; // COUNT(*) of the table afterwards
};

struct OrmSchemaSyncTest : ::testing::Test
{
    // Only names the file; it comes into being when a RawFile or a storage opens it.
    juce::File file = vt::test::makeTempFolder ("sync").getChildFile ("orm.sqlite");
};
} // namespace

// Differences that can be bridged without inventing data keep the rows: a missing column that is
// nullable or has a default, an extra column, or another spelling of the same type. A changed
// type, NOT NULL, default or key order, or a missing NOT NULL column without a default, costs the
// table its rows.
TEST_F (OrmSchemaSyncTest, RulesPerTable)
{
    // The declaration gives soundSourceType no default, so a default in the file alone is already
    // a difference.
    const auto withSoundSourceType = [] (orm::TableInfo& t) { column (t, "soundSourceType").defaultValue = "0"; };

    const SyncCase cases[] = {
        { "missing defaulted columns are added",
          declaredWith (sounds(), [] (auto& t) { removeColumn (t, "totalSize"), removeColumn (t, "componentsSize"); }) + ";"
              + insertSound (", soundSourceType", ", 1"),
          "Sounds", SyncResult::newColumnsAdded, "1" },
        { "missing nullable cloudId is added",
          declaredWith (sounds(), [] (auto& t) { removeColumn (t, "cloudId"); }) + ";" + insertSound (", soundSourceType", ", 1"),
          "Sounds", SyncResult::newColumnsAdded, "1" },
        { "missing NOT NULL column without default recreates",
          declaredWith (sounds(), [] (auto& t) { removeColumn (t, "soundSourceType"); }) + ";" + insertSound(), "Sounds",
          SyncResult::droppedAndRecreated, "0" },
        { "another type class recreates",
          declaredWith (sounds(), [] (auto& t) { column (t, "fileName").type = "INTEGER"; }) + ";"
              + insertSound (", soundSourceType", ", 1"),
          "Sounds", SyncResult::droppedAndRecreated, "0" },
        { "VARCHAR matches TEXT",
          declaredWith (sounds(), [] (auto& t) { column (t, "fileName").type = "VARCHAR(200)"; }) + ";"
              + insertSound (", soundSourceType", ", 1"),
          "Sounds", SyncResult::alreadyInSync, "1" },
        { "an unknown type name recreates",
          declaredWith (sounds(), [] (auto& t) { column (t, "name").type = "NUMERIC"; }) + ";"
              + insertSound (", soundSourceType", ", 1"),
          "Sounds", SyncResult::droppedAndRecreated, "0" },
        { "a changed NOT NULL recreates",
          declaredWith (sounds(), [] (auto& t) { column (t, "name").notNull = false; }) + ";"
              + insertSound (", soundSourceType", ", 1"),
          "Sounds", SyncResult::droppedAndRecreated, "0" },
        { "a default that appeared recreates",
          declaredWith (sounds(), withSoundSourceType) + ";" + insertSound (", soundSourceType", ", 1"), "Sounds",
          SyncResult::droppedAndRecreated, "0" },
        { "an extra column is removed, rows kept",
          declaredWith (sounds(),
                        [] (auto& t) {
                            // The initialiser is name, type and NOT NULL. The column is nullable
                            // here, and the planted row fills it with 'old' to show that dropping
                            // a filled column still keeps the row.
                            t.columns.push_back ({ "legacy", "TEXT", false });
                        })
              + ";" + insertSound (", soundSourceType, legacy", ", 1, 'old'"),
          "Sounds", SyncResult::oldColumnsRemoved, "1" },
        { "extra and missing nullable: rebuilt with both changes",
          declaredWith (sounds(),
                        [] (auto& t)
                        {
                            removeColumn (t, "cloudId");
                            t.columns.push_back ({ "legacy", "TEXT", false });
                        })
              + ";" + insertSound (", soundSourceType, legacy", ", 1, 'old'"),
          "Sounds", SyncResult::newColumnsAddedAndOldColumnsRemoved, "1" },
        { "pack files keyed (packId, fileId) recreate",
          "CREATE TABLE PackSoundMapping (packId INTEGER NOT NULL, fileId INTEGER NOT NULL, relativePath TEXT NOT NULL, fileSize "
          "INTEGER NOT NULL,"
          " level INTEGER NOT NULL, PRIMARY KEY(packId, fileId)); INSERT INTO PackSoundMapping VALUES (1, 2, 'a', 3, 0)",
          "PackSoundMapping", SyncResult::droppedAndRecreated, "0" },
        { "pack files keyed (fileId, packId) stay",
          "CREATE TABLE PackSoundMapping (packId INTEGER NOT NULL, fileId INTEGER NOT NULL, relativePath TEXT NOT NULL, fileSize "
          "INTEGER NOT NULL,"
          " level INTEGER NOT NULL, PRIMARY KEY(fileId, packId)); INSERT INTO PackSoundMapping VALUES (1, 2, 'a', 3, 0)",
          "PackSoundMapping", SyncResult::alreadyInSync, "1" },
        { "user data lacking its value column recreates",
          "CREATE TABLE UserData (key TEXT PRIMARY KEY NOT NULL); INSERT INTO UserData VALUES ('k')", "UserData",
          SyncResult::droppedAndRecreated, "0" },
    };

    for (const auto& testCase : cases)
    {
        // The cases share one path, so each must start without the file of the one before; its
        // connections closed at the end of that pass.
        file.deleteFile();
        {
            // The inner block closes this connection before the storage opens the file.
            vt::test::RawFile raw (file);
            raw.exec (testCase.fixture);
        }

        // Built directly instead of through initOrmStorage(), which synchronises while opening:
        // the first result, the one under test, would then be lost.
        OrmStorage storage (file.getFullPathName().toStdString(), ormTables(), ormBusyTimeoutMs);
        const auto results = storage.sync_schema();
        // Compared as ints so that a mismatch prints readable numbers.
        EXPECT_EQ (static_cast<int> (results.at (testCase.table)), static_cast<int> (testCase.expected)) << testCase.label;

        vt::test::RawFile raw (file);
        EXPECT_EQ (raw.value (std::string ("SELECT COUNT(*) FROM ") + testCase.table), testCase.rowsAfter) << testCase.label;

        // Afterwards the table is in the declared layout for good: a second synchronisation changes nothing.
        EXPECT_EQ (static_cast<int> (storage.sync_schema().at (testCase.table)), static_cast<int> (SyncResult::alreadyInSync))
            << testCase.label;
    }
}

TEST_F (OrmSchemaSyncTest, AddedColumnsReadTheirDefaultsAndCloudIdIsNotUnique)
{
    {
        vt::test::RawFile raw (file);
        // The old table lacks one nullable column and two with the default 0, so its row can be
        // kept and the three columns filled in.
        raw.exec (declaredWith (sounds(),
                                [] (auto& t)
                                {
                                    removeColumn (t, "cloudId");
                                    removeColumn (t, "totalSize");
                                    removeColumn (t, "componentsSize");
                                })
                  + ";" + insertSound (", soundSourceType", ", 1"));
    }

    auto storage = initOrmStorage (file.getFullPathName().toStdString());
    // 5 is the offlineId that the row template plants.
    const auto row = storage.get<SoundFile> (5LL);
    EXPECT_EQ (row.totalSize, 0);
    EXPECT_EQ (row.componentsSize, 0);
    EXPECT_FALSE (row.cloudId.has_value());
    EXPECT_EQ (row.relativePath, "Sources/a.zbs");

    // The added cloudId carries no UNIQUE constraint, and later openings leave it so.
    storage.execute ("UPDATE Sounds SET cloudId = 9", {});
    auto second = row;
    // The path must differ because relativePath is unique. The offlineId may stay at 5, which is
    // taken, since insert() assigns a new one.
    second.relativePath = "Sources/b.zbs";
    EXPECT_NO_THROW (storage.insert (second));
    EXPECT_EQ (storage.get_all<SoundFile>().size(), 2u);
    EXPECT_EQ (static_cast<int> (initOrmStorage (file.getFullPathName().toStdString()).sync_schema().at ("Sounds")),
               static_cast<int> (SyncResult::alreadyInSync));
}

TEST_F (OrmSchemaSyncTest, RebuildKeepsValuesAndLeavesOtherTablesAlone)
{
    {
        vt::test::RawFile raw (file);
        // UserData has one extra column, note, and so is rebuilt without it. OldLayout is not a
        // declared table at all, and user_version 5 is a mark to be reset.
        raw.exec ("CREATE TABLE UserData (key TEXT PRIMARY KEY NOT NULL, value TEXT UNIQUE NOT NULL, note TEXT);"
                  "INSERT INTO UserData VALUES ('featureFlag', 'cipher', 'x');"
                  "CREATE TABLE OldLayout (a INTEGER); INSERT INTO OldLayout VALUES (1); PRAGMA user_version = 5;");
    }

    auto storage = initOrmStorage (file.getFullPathName().toStdString());
    EXPECT_EQ (storage.get<UserData> (std::string ("featureFlag")).value, "cipher");

    vt::test::RawFile raw (file);
    // Each entry reads name, type, NOT NULL, default and place in the primary key; note is gone
    // and the constraints are as declared.
    EXPECT_EQ (raw.columns ("UserData"), (std::vector<std::string> { "key|TEXT|1|NULL|1", "value|TEXT|1|NULL|0" }));
    EXPECT_EQ (raw.value ("SELECT COUNT(*) FROM OldLayout"), "1");
    EXPECT_EQ (raw.value ("PRAGMA user_version"), "0");
    // No helper table of the rebuild may stay behind. In LIKE an underscore matches any one
    // character, so the pattern is slightly wider than the literal name.
    EXPECT_EQ (raw.value ("SELECT COUNT(*) FROM sqlite_master WHERE name LIKE '%vt_rebuild%'"), "0");
}

TEST_F (OrmSchemaSyncTest, SameDeclarationIsLeftUnchanged)
{
    // The row is there to show a drop and re-creation, which would leave the same schema text but
    // lose the data.
    initOrmStorage (file.getFullPathName().toStdString()).insert (UserData { "k", "v" });
    std::string schemaBefore;
    {
        vt::test::RawFile raw (file);
        // Joins the CREATE text of the whole schema into one string. Automatic indexes have NULL
        // there, which group_concat skips.
        schemaBefore = raw.value ("SELECT group_concat(sql, ';') FROM sqlite_master");
        // Any value other than 0 will do: opening must reset it even when no table needs a change.
        raw.exec ("PRAGMA user_version = 3");
    }

    // Opening has already synchronised once, so these results belong to a second pass. What the
    // opening itself did is judged by the schema text and the row below.
    const auto results = initOrmStorage (file.getFullPathName().toStdString()).sync_schema();

    for (const auto& [table, result] : results)
        EXPECT_EQ (static_cast<int> (result), static_cast<int> (SyncResult::alreadyInSync)) << table;

    vt::test::RawFile raw (file);
    EXPECT_EQ (raw.value ("SELECT group_concat(sql, ';') FROM sqlite_master"), schemaBefore);
    EXPECT_EQ (raw.value ("PRAGMA user_version"), "0");
    EXPECT_EQ (raw.value ("SELECT value FROM UserData WHERE key = 'k'"), "v");
}
