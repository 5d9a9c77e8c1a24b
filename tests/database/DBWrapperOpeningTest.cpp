#include "DatabaseFixture.h"
#include "support/LogCapture.h"

#include <thread>

using vt::test::RawFile;

namespace
{
struct DBWrapperOpeningTest : vt::test::DatabaseFixture
{
    /** Makes a "vantrelle.sqlite" fixture before the first opening. */
    void prepareRawFile (const std::string& sql)
    {
        misc().createDirectory();
        RawFile raw (rawFile());
        raw.exec (sql);
    }
};

const std::vector<std::string> allTables = { "CLIENT_SETTINGS",
                                             "DOWNLOADED_PACKS",
                                             "DOWNLOADED_SOUNDS",
                                             "EDITED_PACKS",
                                             "EDITED_SOUNDS",
                                             "FULLBACKUP",
                                             "HISTORYTRACKED",
                                             "PACKS_OFFLINE",
                                             "PACKS_OFFLINE_DONE",
                                             "PACK_CONTENT_OFFLINE",
                                             "PACK_CONTENT_REMOVED_OFFLINE",
                                             "PLUGINS",
                                             "SCANDIR",
                                             "SCANNED",
                                             "SETTINGS",
                                             "SOFTWARES",
                                             "SOFTWARESALL",
                                             "SOFTWARES_OSFILTER",
                                             "SOUNDS_OFFLINE",
                                             "SOUNDS_OFFLINE_PARENTS",
                                             "SOUNDS_PATH",
                                             "TAGS_OFFLINE",
                                             "TIPS",
                                             "TRACKEDBRANCHES",
                                             "UNTRACKED_FILES",
                                             "VERSION" };

std::vector<std::string> tablesOf (RawFile& raw)
{
    return raw.rows ("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
}
} // namespace

TEST_F (DBWrapperOpeningTest, FreshFolderGetsTheWholeSchemaAndBothSeeds)
{
    misc().deleteRecursively();
    misc().getParentDirectory().deleteRecursively();
    DBWrapper db;
    ASSERT_TRUE (db.isOpen());
    ASSERT_TRUE (rawFile().existsAsFile());
    ASSERT_TRUE (ormFile().existsAsFile());

    RawFile raw (rawFile());
    EXPECT_EQ (tablesOf (raw), allTables);
    EXPECT_EQ (raw.rows ("SELECT * FROM VERSION"), (std::vector<std::string> { "version|2" }));
    EXPECT_EQ (raw.rows ("SELECT * FROM SETTINGS"), (std::vector<std::string> { "0|1|1" }));
    EXPECT_EQ (raw.value ("SELECT COUNT(*) FROM FULLBACKUP"), "0");
    EXPECT_EQ (raw.rows ("SELECT name FROM sqlite_master WHERE type = 'index' AND name NOT LIKE 'sqlite_%' ORDER BY name"),
               (std::vector<std::string> { "id_idx", "parentId_idx" }));
    EXPECT_NE (raw.value ("SELECT sql FROM sqlite_master WHERE name = 'TRACKEDBRANCHES'").find ("(branch_id\tINTEGER, "),
               std::string::npos);

    // Foreign keys are on for the life of the shared handle.
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2 (db.getHandle(), "PRAGMA foreign_keys", -1, &statement, nullptr);
    ASSERT_EQ (sqlite3_step (statement), SQLITE_ROW);
    EXPECT_EQ (sqlite3_column_int (statement, 0), 1);
    sqlite3_finalize (statement);
}

TEST_F (DBWrapperOpeningTest, VersionCases)
{
    const std::string allDropped
        = "CREATE TABLE DOWNLOADED_SOUNDS (id integer primary key, x); INSERT INTO DOWNLOADED_SOUNDS VALUES (1, 'a');"
          "CREATE TABLE PACKS_OFFLINE (id integer primary key, type integer, data TEXT); INSERT INTO PACKS_OFFLINE VALUES (1, 0, "
          "'p');"
          "CREATE TABLE PACK_CONTENT_OFFLINE (packId integer, type integer, mediaId integer); INSERT INTO PACK_CONTENT_OFFLINE "
          "VALUES (1, 0, 2);"
          "CREATE TABLE CLIENT_SETTINGS (name varchar(40), value TEXT not null, PRIMARY KEY(name)); INSERT INTO CLIENT_SETTINGS "
          "VALUES ('a', 'b');"
          "CREATE TABLE SOFTWARES (id integer not null primary key); INSERT INTO SOFTWARES VALUES (1);"
          "CREATE TABLE TIPS (tipType integer); INSERT INTO TIPS VALUES (1);"
          "CREATE TABLE SOFTWARES_OSFILTER (id integer not null primary key); INSERT INTO SOFTWARES_OSFILTER VALUES (1);"
          "CREATE TABLE SOUNDS_PATH (id INTEGER primary key, path varchar(200)); INSERT INTO SOUNDS_PATH VALUES (1, '/a');";

    struct Case
    {
        const char* label;
        std::string fixture;
        const char* countTable; // a table whose rows tell whether it was kept
        const char* rowsAfter;
    };

    const Case cases[] = {
        { "version 2 keeps every table",
          allDropped + "CREATE TABLE VERSION (key varchar(7), value integer); INSERT INTO VERSION VALUES ('version', 2);",
          "DOWNLOADED_SOUNDS", "1" },
        { "version 1 drops the tables of the batch",
          allDropped
              + "CREATE TABLE VERSION (key varchar(7), value integer); INSERT INTO VERSION VALUES ('version', 1); CREATE TABLE "
                "MEDIALOCALPATH (a);",
          "DOWNLOADED_SOUNDS", "0" },
        { "version 1: the last table of the batch goes too",
          allDropped + "CREATE TABLE VERSION (key varchar(7), value integer); INSERT INTO VERSION VALUES ('version', 1);", "TIPS",
          "0" },
        { "a missing VERSION table is not current", allDropped, "SOFTWARES_OSFILTER", "0" },
        { "an empty VERSION table is not current", allDropped + "CREATE TABLE VERSION (key varchar(7), value integer);",
          "CLIENT_SETTINGS", "0" },
        { "tables outside the batch keep their rows", allDropped, "SOUNDS_PATH", "1" },
    };

    for (const auto& testCase : cases)
    {
        DBConnector::deleteInstance();
        signIn ("jo.doe@a.b");
        prepareRawFile (testCase.fixture);
        DBWrapper db;

        RawFile raw (rawFile());
        EXPECT_EQ (raw.value (std::string ("SELECT COUNT(*) FROM ") + testCase.countTable), testCase.rowsAfter) << testCase.label;
        EXPECT_EQ (raw.rows ("SELECT * FROM VERSION"), (std::vector<std::string> { "version|2" })) << testCase.label;
        EXPECT_EQ (raw.value ("SELECT COUNT(*) FROM sqlite_master WHERE name = 'MEDIALOCALPATH'"), "0") << testCase.label;
        EXPECT_EQ (tablesOf (raw), allTables) << testCase.label;
    }
}

TEST_F (DBWrapperOpeningTest, SettingsWithAnotherKeyIsRecreatedWithItsSeed)
{
    prepareRawFile ("CREATE TABLE VERSION (key varchar(7), value integer); INSERT INTO VERSION VALUES ('version', 2);"
                    "CREATE TABLE SETTINGS (scanProjects integer primary key, autoLogin integer, uploadMedia integer); INSERT "
                    "INTO SETTINGS VALUES (5, 5, 5);");
    DBWrapper db;
    RawFile raw (rawFile());
    EXPECT_EQ (raw.rows ("SELECT * FROM SETTINGS"), (std::vector<std::string> { "0|1|1" }));
}

TEST_F (DBWrapperOpeningTest, LaterWrappersShareTheHandleAndRunNoSchemaWork)
{
    DBWrapper first;
    {
        RawFile raw (rawFile());
        raw.exec ("DROP TABLE FULLBACKUP; INSERT INTO SOFTWARES_OSFILTER VALUES (3);");
    }

    DBWrapper second;
    EXPECT_EQ (second.getHandle(), first.getHandle());

    RawFile raw (rawFile());
    EXPECT_EQ (raw.value ("SELECT COUNT(*) FROM sqlite_master WHERE name = 'FULLBACKUP'"), "0");
    EXPECT_EQ (raw.value ("SELECT COUNT(*) FROM SOFTWARES_OSFILTER"), "1");
}

TEST_F (DBWrapperOpeningTest, OpeningAnUpToDateLibraryAgainWritesNothing)
{
    // Every write commits with the disk syncs of a journal: a sign-in of a returning user needs none of them.
    const auto changeCounters = []
    {
        std::vector<juce::uint32> counters;
        for (const auto& file : { rawFile(), ormFile() })
        {
            juce::MemoryBlock header;
            file.createInputStream()->readIntoMemoryBlock (header, 28);
            counters.push_back (juce::ByteOrder::bigEndianInt (static_cast<const char*> (header.getData()) + 24));
        }
        return counters;
    };
    {
        DBWrapper first;
        ASSERT_TRUE (first.isOpen());
    }
    DBConnector::deleteInstance();
    const auto before = changeCounters();

    {
        DBWrapper again;
        ASSERT_TRUE (again.isOpen());
    }
    DBConnector::deleteInstance();
    EXPECT_EQ (changeCounters(), before);
}

TEST_F (DBWrapperOpeningTest, BeforeSignInNothingIsOpenedOrCreated)
{
    FoldersManager::deleteInstance();
    vt::test::CapturingLogger log;
    vt::test::ScopedLogLevel level (LogLevel::Error);

    DBWrapper db;
    EXPECT_FALSE (db.isOpen());
    EXPECT_EQ (db.getHandle(), nullptr);
    EXPECT_FALSE (juce::File ("/vantrelle.sqlite").exists());
    EXPECT_FALSE (juce::File ("/orm.sqlite").exists());
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("vantrelle.sqlite").exists());
    EXPECT_EQ (log.recordsContaining ("the database is not opened").size(), 1);

    // Every operation gives its default.
    EXPECT_FALSE (db.setSetting (DBUserSetting::UPLOAD_MEDIA, true));
    EXPECT_EQ (db.getSetting (DBUserSetting::UPLOAD_MEDIA, 7), juce::var (7));
    EXPECT_TRUE (db.getSoundSources().empty());
    EXPECT_TRUE (db.getFeatureFlagData().isVoid());
    EXPECT_FALSE (db.transaction ([] { return true; }));
    EXPECT_THROW (db.getOrmStorage(), std::system_error);
}

TEST_F (DBWrapperOpeningTest, EachSignInOpensThatUsersFiles)
{
    DBWrapper first;
    first.setSetting (DBUserSetting::UPLOAD_MEDIA, true);
    const auto firstFile = rawFile();

    DBConnector::deleteInstance();
    signIn ("someone.else@a.b");
    DBWrapper second;

    EXPECT_NE (rawFile(), firstFile);
    EXPECT_NE (second.getHandle(), first.getHandle());
    EXPECT_EQ (second.getSetting (DBUserSetting::UPLOAD_MEDIA, "none"), juce::var ("none"));

    // A wrapper built before the sign-out keeps its own files open and working.
    EXPECT_EQ (first.getSetting (DBUserSetting::UPLOAD_MEDIA, "none"), juce::var ("1"));
}

TEST_F (DBWrapperOpeningTest, ConcurrentFirstOpeningsOpenOnce)
{
    std::vector<std::unique_ptr<DBWrapper>> wrappers (8);
    std::vector<std::thread> threads;

    for (auto& wrapper : wrappers)
        threads.emplace_back ([&wrapper] { wrapper = std::make_unique<DBWrapper>(); });

    for (auto& thread : threads)
        thread.join();

    for (auto& wrapper : wrappers)
        EXPECT_EQ (wrapper->getHandle(), wrappers.front()->getHandle());

    RawFile raw (rawFile());
    EXPECT_EQ (raw.rows ("SELECT * FROM SETTINGS"), (std::vector<std::string> { "0|1|1" }));
    EXPECT_EQ (raw.rows ("SELECT * FROM VERSION"), (std::vector<std::string> { "version|2" }));
}

TEST_F (DBWrapperOpeningTest, MappedFileThatCannotBeOpenedThrowsFromTheConstructor)
{
    misc().createDirectory();
    ormFile().createDirectory(); // a folder where the file should be
    EXPECT_THROW (DBWrapper(), std::system_error);
}

//==============================================================================
TEST (DBConnectorTest, CreateTableIfNotExistCases)
{
    const auto file = vt::test::makeTempFolder ("connector").getChildFile ("t.sqlite");
    RawFile raw (file);
    const std::string create3
        = "CREATE TABLE T (a integer, b integer, c integer, PRIMARY KEY(a, b, c)); INSERT INTO T VALUES (0, 1, 1);";

    raw.exec ("CREATE TABLE T (x integer, y integer, PRIMARY KEY(x, y)); INSERT INTO T VALUES (7, 7);");
    DBConnector::createTableIfNotExist (raw.handle(), create3, "T", 3);
    EXPECT_EQ (raw.rows ("SELECT * FROM T"), (std::vector<std::string> { "0|1|1" })) << "wrong key count: dropped and created";

    raw.exec ("INSERT INTO T VALUES (2, 2, 2)");
    DBConnector::createTableIfNotExist (raw.handle(), create3, "T", 3);
    EXPECT_EQ (raw.value ("SELECT COUNT(*) FROM T"), "2") << "right key count: left alone";

    DBConnector::createTableIfNotExist (raw.handle(), create3, "T", -1);
    EXPECT_EQ (raw.value ("SELECT COUNT(*) FROM T"), "2") << "name probe: existing table left alone";

    DBConnector::createTableIfNotExist (raw.handle(), "CREATE TABLE N (v integer)", "N", 0);
    raw.exec ("INSERT INTO N VALUES (1)");
    DBConnector::createTableIfNotExist (raw.handle(), "CREATE TABLE N (v integer)", "N", 0);
    EXPECT_EQ (raw.value ("SELECT COUNT(*) FROM N"), "1") << "no key and count 0: left alone";

    raw.exec ("CREATE INDEX I ON N (v)");
    DBConnector::createTableIfNotExist (raw.handle(), "CREATE TABLE I (v integer)", "I", -1);
    EXPECT_EQ (raw.value ("SELECT COUNT(*) FROM sqlite_master WHERE name = 'I' AND type = 'table'"), "0")
        << "any object of the name counts";

    DBConnector::createTableIfNotExist (raw.handle(), "CREATE TABLE M (v integer); INSERT INTO M VALUES (9);", "M", 3);
    EXPECT_EQ (raw.value ("SELECT v FROM M"), "9") << "missing table with a key count: created";
}

TEST (DBConnectorTest, RowsKeepNullApartFromEmptyText)
{
    std::vector<DBRow> rows;
    const char* values[] = { nullptr, "", "12" };
    const char* names[] = { "a", "b", "a" };
    DBWrapper::select_callback (&rows, 3, const_cast<char**> (values), const_cast<char**> (names));

    ASSERT_EQ (rows.size(), 1u);
    EXPECT_EQ (rows[0].at ("a"), juce::var ("12")); // a later column of the same name wins
    EXPECT_TRUE (rows[0].at ("b").isString());

    rows.clear();
    DBWrapper::select_callback (&rows, 1, const_cast<char**> (values), const_cast<char**> (names));
    EXPECT_TRUE (rows[0].at ("a").isUndefined());
    EXPECT_FALSE (rows[0].at ("a").isVoid());
}

TEST (DBConnectorTest, DestroyingAnUnusedConnectorSucceeds)
{
    DBConnector::getInstance();
    DBConnector::deleteInstance();
    EXPECT_EQ (DBConnector::getInstanceWithoutCreating(), nullptr);
}
