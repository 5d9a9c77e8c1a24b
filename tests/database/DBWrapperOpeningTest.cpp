#include "DatabaseFixture.h"
#include "support/LogCapture.h"

#include <string>
#include <thread>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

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

namespace
{
/** While it lives, the calling thread lacks the power to write files whatever their modes (which root has), so
    that a write-protected file is write-protected for it as for any other user. */
class WithoutModeOverride
{
public:
    WithoutModeOverride()
    {
        if (::syscall (SYS_capget, &header, saved) != 0)
            return;

        __user_cap_data_struct reduced[2] = { saved[0], saved[1] };
        reduced[CAP_TO_INDEX (CAP_DAC_OVERRIDE)].effective &= ~CAP_TO_MASK (CAP_DAC_OVERRIDE);
        changed = ::syscall (SYS_capset, &header, reduced) == 0;
    }

    ~WithoutModeOverride()
    {
        if (changed)
            ::syscall (SYS_capset, &header, saved);
    }

    WithoutModeOverride (const WithoutModeOverride&) = delete;
    WithoutModeOverride& operator= (const WithoutModeOverride&) = delete;

private:
    __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
    __user_cap_data_struct saved[2] {};
    bool changed = false;
};

/** The siblings of the file named "<its name>.unreadable-*". */
juce::Array<juce::File> keptAsideOf (const juce::File& file)
{
    return file.getParentDirectory().findChildFiles (juce::File::findFilesAndDirectories, false,
                                                     file.getFileName() + ".unreadable-*");
}

/** The file's bytes as a string: a folder or an empty file gives an empty one, which compares as any other. */
std::string bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes.isEmpty() ? std::string() : std::string (static_cast<const char*> (bytes.getData()), bytes.getSize());
}
} // namespace

// A database file that cannot serve is renamed beside where it was, unchanged, and a new one is made as at a first
// start; the connector tells each file set aside once. Nothing is thrown.
TEST_F (DBWrapperOpeningTest, UnusableFilesAreKeptAsideAndNewOnesMade)
{
    enum class Damage
    {
        overwrittenWithText,
        folderReplacedByAFile,
        writeProtected,
        folderInPlaceOfTheMappedFile,
    };

    struct Case
    {
        const char* label;
        Damage damage;
    };

    const Case cases[] = {
        { "both files overwritten with text", Damage::overwrittenWithText },
        { "the folder of both files replaced by a file", Damage::folderReplacedByAFile },
        { "both files readable but write-protected", Damage::writeProtected },
        { "a folder where the mapped file should be", Damage::folderInPlaceOfTheMappedFile },
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.label);
        DBConnector::deleteInstance();
        signIn ("jo.doe@a.b");
        {
            DBWrapper first;
            ASSERT_TRUE (first.isOpen());
            ASSERT_TRUE (first.setSetting (DBUserSetting::UPLOAD_MEDIA, "stored"));
        }
        DBConnector::deleteInstance();

        juce::Array<juce::File> damaged;
        switch (testCase.damage)
        {
        case Damage::overwrittenWithText:
            ASSERT_TRUE (rawFile().replaceWithText ("not a database at all\n"));
            ASSERT_TRUE (ormFile().replaceWithText ("nor is this one\n"));
            damaged = { rawFile(), ormFile() };
            break;
        case Damage::folderReplacedByAFile:
            ASSERT_TRUE (misc().deleteRecursively());
            ASSERT_TRUE (misc().replaceWithText ("a file in place of the folder\n"));
            damaged = { misc() };
            break;
        case Damage::writeProtected:
            ASSERT_TRUE (rawFile().setReadOnly (true));
            ASSERT_TRUE (ormFile().setReadOnly (true));
            damaged = { rawFile(), ormFile() };
            break;
        case Damage::folderInPlaceOfTheMappedFile:
            ASSERT_TRUE (ormFile().deleteFile());
            ASSERT_TRUE (ormFile().createDirectory());
            damaged = { ormFile() };
            break;
        }

        std::vector<std::string> before;
        std::vector<bool> wasFolder;
        for (const auto& file : damaged)
        {
            before.push_back (bytesOf (file));
            wasFolder.push_back (file.isDirectory());
        }

        {
            const WithoutModeOverride asAnyUser;
            std::unique_ptr<DBWrapper> db;
            ASSERT_NO_THROW (db = std::make_unique<DBWrapper>());
            ASSERT_TRUE (db->isOpen());
            // A new database, as at a first start: written and read again.
            EXPECT_EQ (db->getSetting (DBUserSetting::UPLOAD_MEDIA, "none"),
                       juce::var (testCase.damage == Damage::folderInPlaceOfTheMappedFile ? "stored" : "none"));
            EXPECT_TRUE (db->setSetting (DBUserSetting::UPLOAD_MEDIA, "new"));
            EXPECT_EQ (db->getSetting (DBUserSetting::UPLOAD_MEDIA, "none"), juce::var ("new"));
            EXPECT_NO_THROW (db->setUserInfo (juce::JSON::parse ("{\"id\": 7}")));
            EXPECT_EQ (db->getUserInfo().getProperty ("id", {}), juce::var (7));
        }

        const auto setAside = DBConnector::getInstance()->takeSetAside();
        ASSERT_EQ (setAside.size(), (size_t)damaged.size());

        for (int i = 0; i < damaged.size(); ++i)
        {
            const auto& original = damaged.getReference (i);
            const auto kept = keptAsideOf (original);
            ASSERT_EQ (kept.size(), 1) << original.getFullPathName();
            EXPECT_EQ (setAside[(size_t)i].original, original);
            EXPECT_EQ (setAside[(size_t)i].keptAs, kept.getFirst());
            EXPECT_TRUE (setAside[(size_t)i].reason.isNotEmpty());
            // Kept unchanged, beside where it was.
            EXPECT_EQ (kept.getFirst().getParentDirectory(), original.getParentDirectory());
            EXPECT_EQ (kept.getFirst().isDirectory(), wasFolder[(size_t)i]);
            EXPECT_EQ (bytesOf (kept.getFirst()), before[(size_t)i]);
            kept.getFirst().setReadOnly (false);
        }

        // Told once: later wrappers, and the next start with the new files, set nothing aside.
        DBWrapper later;
        DBConnector::deleteInstance();
        DBWrapper nextStart;
        EXPECT_TRUE (nextStart.isOpen());
        EXPECT_EQ (nextStart.getSetting (DBUserSetting::UPLOAD_MEDIA, "none"), juce::var ("new"));
        EXPECT_TRUE (DBConnector::getInstance()->takeSetAside().empty());
    }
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
