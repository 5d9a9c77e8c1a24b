#include "DatabaseFixture.h"
#include "support/LogCapture.h"

#include "database/WriteFailures.h"

#include <condition_variable>
#include <csignal>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include <linux/capability.h>
#include <sys/resource.h>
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

namespace
{
/** While it lives, no file of the process grows: every write fails as on a full disk. */
class NoRoomOnTheDisk
{
public:
    NoRoomOnTheDisk()
    {
        ::getrlimit (RLIMIT_FSIZE, &saved);
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        rlimit none = saved;
        none.rlim_cur = 0;
        ::setrlimit (RLIMIT_FSIZE, &none);
    }

    ~NoRoomOnTheDisk()
    {
        ::setrlimit (RLIMIT_FSIZE, &saved);
        std::signal (SIGXFSZ, previousHandler);
    }

    NoRoomOnTheDisk (const NoRoomOnTheDisk&) = delete;
    NoRoomOnTheDisk& operator= (const NoRoomOnTheDisk&) = delete;

private:
    rlimit saved {};
    void (*previousHandler) (int) = nullptr;
};

/** What keeps the database's files from taking changes, for as long as it lives; they can still be read. */
class NoChanges
{
public:
    enum Kind
    {
        writeProtectedFiles,
        writeProtectedFolder,
        fullDisk,
    };

    NoChanges (Kind kind, const juce::File& folder)
        : files { folder.getChildFile ("vantrelle.sqlite"), folder.getChildFile ("orm.sqlite") }
    {
        switch (kind)
        {
        case writeProtectedFiles:
            for (const auto& file : files)
                file.setReadOnly (true);
            break;
        case writeProtectedFolder:
            protectedFolder = folder;
            folder.setReadOnly (true);
            break;
        case fullDisk:
            noRoom = std::make_unique<NoRoomOnTheDisk>();
            break;
        }
    }

    ~NoChanges()
    {
        noRoom.reset();
        asAnyUser.reset();

        for (const auto& file : files)
            file.setReadOnly (false);

        if (protectedFolder != juce::File())
            protectedFolder.setReadOnly (false);
    }

    NoChanges (const NoChanges&) = delete;
    NoChanges& operator= (const NoChanges&) = delete;

private:
    juce::Array<juce::File> files;
    juce::File protectedFolder;
    std::unique_ptr<NoRoomOnTheDisk> noRoom;
    // Root writes whatever the modes say: without that power, as any user.
    std::unique_ptr<WithoutModeOverride> asAnyUser = std::make_unique<WithoutModeOverride>();
};

/** Collects the failures told, while it lives. */
struct HeardFailures
{
    HeardFailures()
    {
        WriteFailures::setHandler (
            [this] (const WriteFailures::Failure& failure)
            {
                const std::scoped_lock sl (lock);
                heard.push_back (failure);
            });
    }

    ~HeardFailures() { WriteFailures::setHandler (nullptr); }

    std::vector<WriteFailures::Failure> take()
    {
        const std::scoped_lock sl (lock);
        return std::exchange (heard, {});
    }

    std::mutex lock;
    std::vector<WriteFailures::Failure> heard;
};

struct NoChangesCase
{
    const char* label;
    NoChanges::Kind kind;
    /** What the reason given for both files says. */
    const char* reason;
};

const NoChangesCase noChangesCases[] = {
    { "both files write-protected", NoChanges::writeProtectedFiles, "the file is write-protected" },
    { "their folder write-protected", NoChanges::writeProtectedFolder, "its folder is write-protected" },
    { "no room on the disk", NoChanges::fullDisk, "" },
};
} // namespace

// A database that can be read stays in use, unchanged, when it takes no changes: nothing is set aside, the user is
// told once at the opening which files take no changes and why, and the changes that then fail are not told again.
// Writable again, it holds what it held and takes changes.
TEST_F (DBWrapperOpeningTest, ADatabaseThatTakesNoChangesStaysInUseAndIsToldOnce)
{
    for (const auto& testCase : noChangesCases)
    {
        SCOPED_TRACE (testCase.label);
        DBConnector::deleteInstance();
        signIn ("jo.doe@a.b");
        {
            DBWrapper first;
            ASSERT_TRUE (first.setSetting (DBUserSetting::UPLOAD_MEDIA, "stored"));
            first.setUserInfo (juce::JSON::parse ("{\"id\": 7}"));
        }
        DBConnector::deleteInstance();
        const auto rawBefore = bytesOf (rawFile());
        const auto ormBefore = bytesOf (ormFile());

        {
            HeardFailures failures;
            const NoChanges noChanges (testCase.kind, misc());
            DBWrapper db;
            ASSERT_TRUE (db.isOpen());
            EXPECT_EQ (db.getSetting (DBUserSetting::UPLOAD_MEDIA, "none"), juce::var ("stored"));
            EXPECT_EQ (db.getUserInfo().getProperty ("id", {}), juce::var (7));

            auto* connector = DBConnector::getInstance();
            EXPECT_TRUE (connector->takeSetAside().empty());
            const auto unwritable = connector->takeUnwritable();
            ASSERT_EQ (unwritable.size(), 2u);
            EXPECT_EQ (unwritable[0].file, rawFile());
            EXPECT_EQ (unwritable[1].file, ormFile());
            for (const auto& file : unwritable)
                EXPECT_TRUE (file.reason.isNotEmpty() && file.reason.contains (testCase.reason)) << file.reason;

            EXPECT_FALSE (db.setSetting (DBUserSetting::UPLOAD_MEDIA, "new"));
            db.setUserInfo (juce::JSON::parse ("{\"id\": 8}"));
            EXPECT_EQ (db.getSetting (DBUserSetting::UPLOAD_MEDIA, "none"), juce::var ("stored"));
            EXPECT_TRUE (failures.take().empty()) << "told again";
            EXPECT_TRUE (connector->takeUnwritable().empty());
        }

        EXPECT_TRUE (keptAsideOf (rawFile()).isEmpty());
        EXPECT_TRUE (keptAsideOf (ormFile()).isEmpty());
        EXPECT_EQ (bytesOf (rawFile()), rawBefore);
        EXPECT_EQ (bytesOf (ormFile()), ormBefore);

        DBConnector::deleteInstance();
        DBWrapper writable;
        EXPECT_EQ (writable.getSetting (DBUserSetting::UPLOAD_MEDIA, "none"), juce::var ("stored"));
        EXPECT_TRUE (writable.setSetting (DBUserSetting::UPLOAD_MEDIA, "new"));
        EXPECT_EQ (writable.getSetting (DBUserSetting::UPLOAD_MEDIA, "none"), juce::var ("new"));
        EXPECT_TRUE (DBConnector::getInstance()->takeUnwritable().empty());
    }
}

// A database whose folder cannot be made, as the library's folder is a file, is not opened at all: each file is noted
// as one that could not be opened, and the reason names the file that stands where a folder should be.
TEST_F (DBWrapperOpeningTest, ADatabaseWhoseFolderCannotBeMadeIsNotedAsNotOpened)
{
    ASSERT_TRUE (root.deleteRecursively());
    ASSERT_TRUE (root.replaceWithText ("a file where the library's folder should be\n"));
    {
        DBWrapper db;
        EXPECT_FALSE (db.isOpen());
    }

    const auto unopened = DBConnector::getInstance()->takeUnwritable();
    ASSERT_EQ (unopened.size(), 2u);
    EXPECT_EQ (unopened[0].file, rawFile());
    EXPECT_EQ (unopened[1].file, ormFile());
    for (const auto& file : unopened)
    {
        EXPECT_FALSE (file.opened) << file.file.getFullPathName();
        EXPECT_TRUE (file.reason.contains (root.getFullPathName() + " is a file, not a folder")) << file.reason;
    }
    EXPECT_TRUE (root.deleteFile());
}

// A change that the files stop taking after the opening is told: the first failure in the folder, once, whichever
// file and operation meets it; every failure is logged. The next sign-in tells again.
TEST_F (DBWrapperOpeningTest, AChangeTheFilesNoLongerTakeIsToldOnceAndEachIsLogged)
{
    // An open file written through its open handle takes changes whatever its modes: its folder or disk stops them.
    for (const auto& testCase : { noChangesCases[1], noChangesCases[2] })
    {
        SCOPED_TRACE (testCase.label);
        DBConnector::deleteInstance();
        signIn ("jo.doe@a.b");
        HeardFailures failures;

        for (const auto* signIn : { "first sign-in", "next sign-in" })
        {
            SCOPED_TRACE (signIn);
            DBConnector::deleteInstance();
            DBWrapper db;
            ASSERT_TRUE (db.setSetting (DBUserSetting::UPLOAD_MEDIA, "stored"));
            ASSERT_TRUE (DBConnector::getInstance()->takeUnwritable().empty());

            vt::test::CapturingLogger log;
            {
                const NoChanges noChanges (testCase.kind, misc());
                EXPECT_FALSE (db.setSetting (DBUserSetting::UPLOAD_MEDIA, "lost"));
                db.addLocalPath (5, "/a/sound.wav");
                db.setUserInfo (juce::JSON::parse ("{\"id\": 8}"));
            }

            const auto heard = failures.take();
            ASSERT_EQ (heard.size(), 1u);
            EXPECT_EQ (heard[0].file, rawFile().getFullPathName().toStdString());
            EXPECT_FALSE (heard[0].reason.empty());
            EXPECT_TRUE (WriteFailures::isOfTheFile (heard[0].resultCode));
            EXPECT_EQ (log.recordsContaining ("A change was not saved to " + rawFile().getFullPathName()).size(), 2);
            EXPECT_EQ (log.recordsContaining ("A change was not saved to " + ormFile().getFullPathName()).size(), 1);
            EXPECT_EQ (db.getSetting (DBUserSetting::UPLOAD_MEDIA, "none"), juce::var ("stored"));
        }
    }
}

namespace
{
/** Holds the file locked as another program would (a write transaction of its own connection) until released or
    until the time given has passed. */
class LockHolder
{
public:
    LockHolder (const juce::File& file, int releaseAfterMs)
    {
        std::promise<void> locked;
        auto lockedFuture = locked.get_future();
        thread = std::thread (
            [this, file, releaseAfterMs, &locked]
            {
                RawFile holder (file);
                holder.exec ("BEGIN EXCLUSIVE");
                locked.set_value();
                std::unique_lock lock (mutex);
                released.wait_for (lock, std::chrono::milliseconds (releaseAfterMs), [this] { return releaseAsked; });
                holder.exec ("ROLLBACK");
            });
        lockedFuture.wait();
    }

    ~LockHolder() { release(); }

    void release()
    {
        {
            const std::scoped_lock sl (mutex);
            releaseAsked = true;
        }
        released.notify_all();

        if (thread.joinable())
            thread.join();
    }

private:
    std::mutex mutex;
    std::condition_variable released;
    bool releaseAsked = false;
    std::thread thread;
};
} // namespace

// The first opening on the message thread, with a file that another program holds, waits through the waiter, which
// shows the user what it waits for, and opens the files once they are free; when that wait ends without them,
// nothing is opened for the rest of the sign-in. Without a waiter, the opening and the reads on the message thread
// give up within a bound rather than the file's long time-out, and leave the schema as it is.
TEST_F (DBWrapperOpeningTest, AFileHeldByAnotherProgramIsWaitedForInTheOpenAndTheWaitIsBounded)
{
    {
        DBWrapper first;
        ASSERT_TRUE (first.setSetting (DBUserSetting::UPLOAD_MEDIA, "stored"));
    }

    struct Case
    {
        const char* label;
        bool freedInTheWait;
    };

    for (const auto& testCase : { Case { "freed while waited for", true }, Case { "the wait ends without it", false } })
    {
        SCOPED_TRACE (testCase.label);
        DBConnector::deleteInstance();
        LockHolder holder (rawFile(), 60000);
        std::vector<juce::File> waitedFor;
        DBConnector::setLockWaiter (
            [&] (const juce::File& file, const std::function<bool()>& isFree)
            {
                waitedFor.push_back (file);
                EXPECT_FALSE (isFree());

                if (!testCase.freedInTheWait)
                    return false;

                holder.release();
                return vt::test::waitUntil (isFree, 10000);
            });

        DBWrapper db;
        DBWrapper later;
        DBConnector::setLockWaiter (nullptr);
        EXPECT_EQ (waitedFor, std::vector<juce::File> { rawFile() });
        EXPECT_EQ (db.isOpen(), testCase.freedInTheWait);
        EXPECT_EQ (later.isOpen(), testCase.freedInTheWait);
        EXPECT_EQ (later.getSetting (DBUserSetting::UPLOAD_MEDIA, "none"),
                   juce::var (testCase.freedInTheWait ? "stored" : "none"));
    }

    {
        SCOPED_TRACE ("no waiter");
        DBConnector::deleteInstance();
        const LockHolder holder (rawFile(), 40000);
        const auto started = juce::Time::getMillisecondCounterHiRes();
        {
            DBWrapper db;
            db.getSetting (DBUserSetting::UPLOAD_MEDIA, "none");
        }
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 20000.0);
    }

    // The schema was left as it was while the file could not be read.
    DBConnector::deleteInstance();
    DBWrapper after;
    EXPECT_EQ (after.getSetting (DBUserSetting::UPLOAD_MEDIA, "none"), juce::var ("stored"));
}

namespace
{
/** While it lives, another connection holds the file locked for exactly as long as a connection of this process
    reads the file's schema version, and lets it go as soon as that read ends (or as the reader's next statement
    starts): the version cannot be read for a passing reason, and whatever follows the read finds the file free. The
    connections it traces are closed before it goes. */
class LockedVersionRead
{
public:
    explicit LockedVersionRead (const juce::File& file) : watched (file), holder (file)
    {
        current = this;
        sqlite3_auto_extension (reinterpret_cast<void (*)()> (&watch));
    }

    ~LockedVersionRead()
    {
        sqlite3_cancel_auto_extension (reinterpret_cast<void (*)()> (&watch));
        current = nullptr;
        release();
    }

    LockedVersionRead (const LockedVersionRead&) = delete;
    LockedVersionRead& operator= (const LockedVersionRead&) = delete;

    int readsHeld = 0;

private:
    // Called for every connection opened meanwhile: the watched file's are traced.
    static int watch (sqlite3* db, const char**, const sqlite3_api_routines*)
    {
        if (auto* self = current; self != nullptr && juce::File (sqlite3_db_filename (db, "main")) == self->watched)
            sqlite3_trace_v2 (db, SQLITE_TRACE_STMT | SQLITE_TRACE_PROFILE, &traced, self);

        return SQLITE_OK;
    }

    static int traced (unsigned event, void* context, void* statement, void*)
    {
        auto* self = static_cast<LockedVersionRead*> (context);
        const bool versionRead
            = juce::String (sqlite3_sql (static_cast<sqlite3_stmt*> (statement))).trim() == "SELECT * FROM VERSION";

        if (event == SQLITE_TRACE_STMT && versionRead && !self->held)
        {
            self->holder.exec ("BEGIN EXCLUSIVE");
            self->held = true;
            ++self->readsHeld;
        }
        else if (versionRead ? event == SQLITE_TRACE_PROFILE : event == SQLITE_TRACE_STMT)
        {
            self->release();
        }

        return 0;
    }

    void release()
    {
        if (std::exchange (held, false))
            holder.exec ("ROLLBACK");
    }

    static inline LockedVersionRead* current = nullptr;
    juce::File watched;
    RawFile holder;
    bool held = false;
};
} // namespace

// A version that cannot be read because another program holds the file for that moment (and lets it go right after)
// is not taken for another version: the tables that a version change drops keep every row.
TEST_F (DBWrapperOpeningTest, AVersionReadThatFindsTheFileHeldLosesNoRow)
{
    {
        DBWrapper first;
        ASSERT_TRUE (first.isOpen());
    }
    DBConnector::deleteInstance();

    std::map<std::string, std::vector<std::string>> before;
    {
        RawFile raw (rawFile());
        raw.exec ("INSERT INTO DOWNLOADED_SOUNDS VALUES (1, 0, 0, 'sound'); INSERT INTO PACKS_OFFLINE VALUES (1, 0, 'pack');"
                  "INSERT INTO PACK_CONTENT_OFFLINE VALUES (1, 0, 2); INSERT INTO CLIENT_SETTINGS VALUES ('a', 'b');"
                  "INSERT INTO SOFTWARES VALUES (1, 1, 0); INSERT INTO SOUNDS_PATH VALUES (1, '/a');");

        for (const auto& table : allTables)
            before[table] = raw.rows ("SELECT * FROM " + table + " ORDER BY 1");
    }

    {
        const LockedVersionRead locked (rawFile());
        {
            DBWrapper db;
        }
        EXPECT_EQ (locked.readsHeld, 1);
        // The traced connection goes before the tracer.
        DBConnector::deleteInstance();
    }

    RawFile raw (rawFile());

    for (const auto& table : allTables)
        EXPECT_EQ (raw.rows ("SELECT * FROM " + table + " ORDER BY 1"), before[table]) << table;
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
