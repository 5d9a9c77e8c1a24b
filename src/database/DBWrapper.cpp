#include "database/DBWrapper.h"

#include "core/FoldersManager.h"
#include "core/VTJson.h"
#include "core/VTLogger.h"
#include "database/DBConnector.h"
#include "database/DBRawBatch.h"
#include "database/WriteFailures.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace
{
constexpr int rawBusyTimeoutMs = 600000;

struct TableCreation
{
    const char* name;
    const char* sql;
    int keyCount;
};

// The hand-written schema, in creation order; -1: create only when missing.
const TableCreation rawTables[] = {
    { "VERSION", "CREATE TABLE VERSION (key varchar(7), value integer); INSERT INTO VERSION VALUES('version',2);", -1 },
    { "SOFTWARES", "CREATE TABLE SOFTWARES (id integer not null primary key, isUsed boolean, isManual boolean);", -1 },
    { "TRACKEDBRANCHES",
      "CREATE TABLE TRACKEDBRANCHES (branch_id\tINTEGER, software_id INTEGER, path TEXT UNIQUE, hash varchar(64), "
      "revision_id\tINTEGER UNIQUE, "
      "revision_meta TEXT, autopush boolean, PRIMARY KEY(branch_id,software_id));",
      -1 },
    { "HISTORYTRACKED",
      "CREATE TABLE HISTORYTRACKED (branch_id INTEGER, software_id INTEGER, project_id INTEGER, path TEXT UNIQUE, hash "
      "varchar(64), "
      "revision_id\tINTEGER UNIQUE);",
      -1 },
    { "SCANNED", "CREATE TABLE SCANNED (software_id INTEGER, path TEXT UNIQUE);", -1 },
    { "SCANDIR", "CREATE TABLE SCANDIR (path TEXT UNIQUE);", -1 },
    { "TIPS",
      "CREATE TABLE IF NOT EXISTS TIPS (tipType integer, numInOrder integer, strId varchar(100), title varchar(100), description "
      "varchar(2048))",
      -1 },
    { "PLUGINS",
      "CREATE TABLE PLUGINS (id integer , path varchar(200), name varchar(200), type varchar(20), ownerID integer, rating "
      "integer, "
      "plugin_name varchar(50), faved boolean, tempo integer, primary key(id, name, ownerID));",
      -1 },
    { "SOFTWARESALL",
      "CREATE TABLE SOFTWARESALL (id integer , name varchar(200), patterns varchar(200), ignored varchar(200), path "
      "varchar(200), "
      "imageUrl varchar(200), primary key (id));",
      -1 },
    { "SOUNDS_PATH", "CREATE TABLE SOUNDS_PATH (id INTEGER primary key, path varchar(200));", -1 },
    { "PACK_CONTENT_OFFLINE", "CREATE TABLE PACK_CONTENT_OFFLINE (packId integer, type integer, mediaId integer);", -1 },
    { "PACK_CONTENT_REMOVED_OFFLINE",
      "CREATE TABLE PACK_CONTENT_REMOVED_OFFLINE (packId integer, type integer, mediaId integer);", -1 },
    { "SOUNDS_OFFLINE",
      "CREATE TABLE SOUNDS_OFFLINE (id INTEGER primary key, parentId integer, localParent boolean, path varchar(200) not null "
      "unique, "
      "type integer, data TEXT);",
      -1 },
    { "TAGS_OFFLINE", "CREATE TABLE TAGS_OFFLINE (id integer primary key, data TEXT);", -1 },
    { "PACKS_OFFLINE", "CREATE TABLE PACKS_OFFLINE (id integer primary key, type integer, data TEXT);", -1 },
    { "PACKS_OFFLINE_DONE", "CREATE TABLE PACKS_OFFLINE_DONE (id integer primary key, type integer, newId integer);", -1 },
    { "DOWNLOADED_SOUNDS",
      "CREATE TABLE DOWNLOADED_SOUNDS (id integer , parentId integer, type integer, data TEXT, primary key (id));", -1 },
    { "DOWNLOADED_PACKS", "CREATE TABLE DOWNLOADED_PACKS (id integer, type integer, data TEXT, primary key (id, type));", -1 },
    { "EDITED_SOUNDS", "CREATE TABLE EDITED_SOUNDS (id integer primary key, data TEXT);", -1 },
    { "EDITED_PACKS", "CREATE TABLE EDITED_PACKS (id integer, type integer, data TEXT, primary key (id, type));", -1 },
    { "UNTRACKED_FILES", "CREATE TABLE UNTRACKED_FILES (id integer, path varchar(260), primary key (id, path));", -1 },
    { "SOUNDS_OFFLINE_PARENTS",
      "CREATE TABLE SOUNDS_OFFLINE_PARENTS (id integer REFERENCES SOUNDS_OFFLINE(id) ON DELETE CASCADE, parentId integer, "
      "localParent boolean, primary key (id, parentId, localParent));"
      "CREATE INDEX parentId_idx ON SOUNDS_OFFLINE_PARENTS (parentId);"
      "CREATE INDEX id_idx ON SOUNDS_OFFLINE_PARENTS (id);",
      -1 },
    { "FULLBACKUP", "CREATE TABLE IF NOT EXISTS FULLBACKUP (enabled integer not null primary key, enabledNew integer not null);",
      -1 },
    { "SETTINGS",
      "CREATE TABLE IF NOT EXISTS SETTINGS (scanProjects integer not null, autoLogin integer not null, uploadMedia integer not "
      "null, "
      "PRIMARY KEY(scanProjects, autoLogin, uploadMedia)); INSERT INTO SETTINGS VALUES(0, 1, 1);",
      3 },
    { "CLIENT_SETTINGS", "CREATE TABLE IF NOT EXISTS CLIENT_SETTINGS (name varchar(40), value TEXT not null, PRIMARY KEY(name));",
      -1 },
    { "SOFTWARES_OSFILTER", "CREATE TABLE IF NOT EXISTS SOFTWARES_OSFILTER (id integer not null primary key)", -1 },
};

// The tables that a file of another schema version loses.
const char* const droppedOnVersionChange[] = { "DOWNLOADED_SOUNDS",
                                               "VERSION",
                                               "PACKS_OFFLINE",
                                               "PACKS_OFFLINE_DONE",
                                               "PACK_CONTENT_OFFLINE",
                                               "PACK_CONTENT_REMOVED_OFFLINE",
                                               "CLIENT_SETTINGS",
                                               "MEDIALOCALPATH",
                                               "SOFTWARES",
                                               "TIPS",
                                               "SOFTWARES_OSFILTER" };

bool exec (sqlite3* handle, const char* sql)
{
    char* error = nullptr;
    const auto rc = sqlite3_exec (handle, sql, nullptr, nullptr, &error);
    sqlite3_free (error);
    return rc == SQLITE_OK;
}

/** Whether a query answers with at least one row; a failing one answers none. */
bool givesARow (sqlite3* handle, const char* sql)
{
    bool found = false;
    sqlite3_exec (
        handle, sql,
        [] (void* context, int, char**, char**)
        {
            *static_cast<bool*> (context) = true;
            return 1; // the first row is enough
        },
        &found, nullptr);
    return found;
}

/** Whether the file is at the current schema version; nothing when the version could not be read (the file is
    locked by another program, or unreadable): a missing VERSION table means it is not current. */
std::optional<bool> isCurrentVersion (sqlite3* handle)
{
    std::vector<DBRow> rows;
    char* error = nullptr;
    const auto rc = sqlite3_exec (handle, "SELECT * FROM VERSION", DBConnector::selectCallback, &rows, &error);
    sqlite3_free (error);

    if (rc != SQLITE_OK && rc != SQLITE_ERROR)
        return std::nullopt;

    return !rows.empty() && rows.front().count ("value") > 0 && rows.front().at ("value").toString() == "2";
}

/** Brings a newly opened "vantrelle.sqlite" to the current schema. A file whose version cannot be read is left as it
    is: taken for another version, it would lose its tables. */
void prepareRawSchema (sqlite3* handle)
{
    const auto current = isCurrentVersion (handle);

    if (!current.has_value())
    {
        VTLogger::writeToLog ("DBWrapper: the version of " + juce::String::fromUTF8 (sqlite3_db_filename (handle, "main"))
                                  + " could not be read (" + juce::String::fromUTF8 (sqlite3_errmsg (handle))
                                  + "); its schema is left as it is",
                              LogLevel::Error);
        return;
    }

    if (!*current)
    {
        // No data migration: the tables of another version go, all of them or none, and come back empty below.
        if (exec (handle, "BEGIN"))
        {
            bool dropped = true;

            for (const auto* table : droppedOnVersionChange)
                dropped = exec (handle, (juce::String ("DROP TABLE IF EXISTS ") + table).toRawUTF8()) && dropped;

            if (!dropped || !exec (handle, "COMMIT"))
                exec (handle, "ROLLBACK");
        }
    }

    exec (handle, "PRAGMA foreign_keys = on");

    for (const auto& table : rawTables)
        DBConnector::createTableIfNotExist (handle, table.sql, table.name, table.keyCount);

    // Emptied at every opening, but written only when it holds a row: emptying an empty table still commits, with
    // the journal's disk syncs, on the thread that signs in.
    if (givesARow (handle, "SELECT 1 FROM SOFTWARES_OSFILTER LIMIT 1"))
        exec (handle, "DELETE FROM SOFTWARES_OSFILTER");
}

std::string fullPath (const juce::File& file)
{
    return file.getFullPathName().toStdString();
}

/** Why the file cannot be the user's database, or nothing when it can (a missing file can: it is made). A database
    that can be read can, even when it takes no changes (whyNoChanges); so can one that is merely busy. */
std::optional<juce::String> whyUnusable (const juce::File& file)
{
    if (!file.exists())
        return std::nullopt;

    if (file.isDirectory())
        return juce::String ("a folder stands where the file should be");

    sqlite3* handle = nullptr;
    std::optional<juce::String> reason;
    auto rc = sqlite3_open_v2 (fullPath (file).c_str(), &handle, SQLITE_OPEN_READWRITE, nullptr);

    if (rc != SQLITE_OK)
    {
        reason = juce::String (sqlite3_errstr (rc));
    }
    else
    {
        setBusyWait (handle, rawBusyTimeoutMs);
        rc = sqlite3_exec (handle, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);

        if (rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT || rc == SQLITE_CANTOPEN)
            reason = juce::String (sqlite3_errstr (rc));
    }

    sqlite3_close_v2 (handle);
    return reason;
}

/** In words for the user, why the file takes no changes, from SQLite's (extended) result code of a change. */
juce::String whyNotWritten (const juce::File& file, int resultCode)
{
    struct statvfs disk
    {
    };

    if (::statvfs (fullPath (file.getParentDirectory()).c_str(), &disk) == 0 && (disk.f_flag & ST_RDONLY) != 0)
        return "the disk it is on is mounted read-only";

    if ((resultCode & 0xff) == SQLITE_FULL)
        return "the disk is full";

    if (resultCode == SQLITE_READONLY_DIRECTORY)
        return "its folder is write-protected";

    const int fd = ::open (fullPath (file).c_str(), O_WRONLY | O_CLOEXEC);

    if (fd >= 0)
        ::close (fd);
    else if (errno == EACCES || errno == EPERM)
        return "the file is write-protected";

    return juce::String (sqlite3_errstr (resultCode));
}

/** Why the open file takes no changes, or nothing when it takes them. A change rolled back at once tells: it needs
    what every change needs (the file open for writing, a journal beside it in its folder, room on the disk) and leaves
    the file as it was. A file that another program holds is not told here: it takes changes once that program lets go. */
std::optional<juce::String> whyNoChanges (sqlite3* handle, const juce::File& file)
{
    if (sqlite3_db_readonly (handle, "main") == 1)
        return whyNotWritten (file, SQLITE_READONLY);

    if (!exec (handle, "BEGIN IMMEDIATE"))
    {
        const auto rc = sqlite3_extended_errcode (handle);
        return (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED ? std::nullopt
                                                                          : std::optional (whyNotWritten (file, rc));
    }

    int version = 0;
    sqlite3_exec (
        handle, "PRAGMA user_version",
        [] (void* context, int, char** values, char**)
        {
            *static_cast<int*> (context) = values[0] != nullptr ? std::atoi (values[0]) : 0;
            return 0;
        },
        &version, nullptr);

    const auto written = exec (handle, ("PRAGMA user_version = " + std::to_string (version)).c_str());
    const auto rc = sqlite3_extended_errcode (handle);
    exec (handle, "ROLLBACK");

    if (written || (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED)
        return std::nullopt;

    return whyNotWritten (file, rc);
}

/** In words for the user, why the file could not be opened, from SQLite's result code of the opening (or the text of
    the failure): a folder on its way that is a file, or a missing folder, is named, as the opening's own code only
    says that the file cannot be opened. */
juce::String whyNotOpened (const juce::File& file, const juce::String& failure)
{
    const auto folder = file.getParentDirectory();

    if (!folder.isDirectory())
    {
        for (auto above = folder; above != above.getParentDirectory(); above = above.getParentDirectory())
            if (above.existsAsFile())
                return "its folder cannot be made, as " + above.getFullPathName() + " is a file, not a folder";

        return "its folder " + folder.getFullPathName() + " does not exist and cannot be made";
    }

    return failure;
}

/** Notes the file for the user when it takes no changes; they are told of it once, so later failed changes there
    are only logged. */
void noteIfUnwritable (DBConnector& connector, sqlite3* handle, const juce::File& file)
{
    const auto reason = whyNoChanges (handle, file);

    if (!reason)
        return;

    VTLogger::writeToLog ("DBWrapper: " + file.getFullPathName() + " is used as it is but takes no changes: " + *reason,
                          LogLevel::Error);
    WriteFailures::markTold (fullPath (file));
    connector.noteUnwritable ({ file, *reason });
}

/** Notes the mapped file for the user when it exists and takes no changes. */
void noteIfUnwritable (DBConnector& connector, const juce::File& file)
{
    if (!file.existsAsFile())
        return;

    sqlite3* handle = nullptr;

    if (sqlite3_open_v2 (fullPath (file).c_str(), &handle, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK)
    {
        setBusyWait (handle, ormBusyTimeoutMs);
        noteIfUnwritable (connector, handle, file);
    }

    sqlite3_close_v2 (handle);
}

/** Renames the file (with its journals) beside where it is, as "<name>.unreadable-<date>-<time>", and notes it
    for the user. False when it could not be renamed. */
bool setAside (DBConnector& connector, const juce::File& file, const juce::String& reason)
{
    const auto stamp = juce::Time::getCurrentTime().formatted ("%Y%m%d-%H%M%S");
    auto keptAs = file.getSiblingFile (file.getFileName() + ".unreadable-" + stamp);

    if (keptAs.exists())
        keptAs = keptAs.getNonexistentSibling (false);

    if (::rename (fullPath (file).c_str(), fullPath (keptAs).c_str()) != 0)
    {
        VTLogger::writeToLog ("DBWrapper: " + file.getFullPathName() + " cannot be used (" + reason
                                  + ") and could not be renamed: " + juce::String (std::strerror (errno)),
                              LogLevel::Error);
        return false;
    }

    // A journal left beside a new file would be played into it.
    for (const auto* suffix : { "-journal", "-wal", "-shm" })
    {
        const auto journal = file.getSiblingFile (file.getFileName() + suffix);

        if (journal.exists())
            ::rename (fullPath (journal).c_str(), fullPath (keptAs.getSiblingFile (keptAs.getFileName() + suffix)).c_str());
    }

    VTLogger::writeToLog ("DBWrapper: " + file.getFullPathName() + " cannot be used (" + reason + "): kept aside as "
                              + keptAs.getFullPathName() + ", a new one is made",
                          LogLevel::Error);
    connector.noteSetAside ({ file, keptAs, reason });
    return true;
}

/** Sets the file aside when it cannot serve as the user's database. */
void setAsideIfUnusable (DBConnector& connector, const juce::File& file)
{
    if (const auto reason = whyUnusable (file))
        setAside (connector, file, *reason);
}
} // namespace

//==============================================================================
DBWrapper::DBWrapper()
{
    const auto misc = FoldersManager::getFolder (FoldersManager::FolderType::MISC, true);

    if (misc.getFullPathName().isEmpty())
    {
        VTLogger::writeToLog ("DBWrapper: no user folder (nobody is signed in); the database is not opened", LogLevel::Error);
        return;
    }

    const auto rawPath = fullPath (misc.getChildFile ("vantrelle.sqlite"));
    const auto ormPath = fullPath (misc.getChildFile ("orm.sqlite"));

    auto* connector = DBConnector::getInstance();

    // Another program holding the files would hold the message thread in the opening's statements: the user is shown
    // what it waits for, without the connector's lock held meanwhile.
    if (connector->findConnection (rawPath) == nullptr || connector->findStorage (ormPath) == nullptr)
    {
        if (!connector->waitUntilFree ({ juce::File (rawPath), juce::File (ormPath) }))
        {
            VTLogger::writeToLog ("DBWrapper: the database is held by another program; it is not opened", LogLevel::Error);
            return;
        }
    }

    const juce::ScopedLock sl (connector->getLock());

    if (misc.existsAsFile())
        setAside (*connector, misc, "a file stands where the folder of the database should be");

    misc.createDirectory();

    m_connection = connector->findConnection (rawPath);

    if (m_connection == nullptr)
    {
        setAsideIfUnusable (*connector, juce::File (rawPath));
        sqlite3* handle = nullptr;

        // A file that cannot be written is opened for reading only, and stays in use.
        if (const auto rc = sqlite3_open_v2 (rawPath.c_str(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
            rc == SQLITE_OK)
        {
            setBusyWait (handle, rawBusyTimeoutMs);
            m_connection = std::make_shared<DBConnection> (handle);
            connector->addConnection (rawPath, m_connection);
            noteIfUnwritable (*connector, handle, juce::File (rawPath));
            prepareRawSchema (handle);
        }
        else
        {
            VTLogger::writeToLog ("DBWrapper: " + juce::String (rawPath) + " cannot be opened: " + sqlite3_errstr (rc),
                                  LogLevel::Error);
            connector->noteUnwritable ({ juce::File (rawPath), whyNotOpened (juce::File (rawPath), sqlite3_errstr (rc)), false });
            sqlite3_close_v2 (handle);
        }
    }

    const auto* cached = connector->findStorage (ormPath);

    if (cached == nullptr)
    {
        setAsideIfUnusable (*connector, juce::File (ormPath));
        noteIfUnwritable (*connector, juce::File (ormPath));

        try
        {
            connector->addStorage (ormPath, initOrmStorage (ormPath));
        }
        catch (const std::system_error& error)
        {
            VTLogger::writeToLog ("DBWrapper: " + juce::String (ormPath) + " cannot be opened: " + error.what(), LogLevel::Error);
            connector->noteUnwritable ({ juce::File (ormPath), whyNotOpened (juce::File (ormPath), error.what()), false });
        }

        cached = connector->findStorage (ormPath);
    }

    if (cached != nullptr)
        m_orm = std::make_shared<OrmConnection> (*cached);

    m_handle = m_connection != nullptr ? m_connection->getHandle() : nullptr;
}

DBWrapper::~DBWrapper()
{
    m_orm.reset();
    m_connection.reset();
}

bool DBWrapper::isOpen() const noexcept
{
    return m_handle != nullptr && m_orm != nullptr;
}

OrmStorage& DBWrapper::getOrmStorage() const
{
    if (m_orm == nullptr)
        throwSqliteError (SQLITE_CANTOPEN, "the database is not open: nobody is signed in");

    return m_orm->storage;
}

juce::CriticalSection& DBWrapper::rawLock() const noexcept
{
    return m_connection != nullptr ? m_connection->getLock() : m_closedLock;
}

juce::CriticalSection& DBWrapper::ormLock() const noexcept
{
    return m_orm != nullptr ? m_orm->lock : m_closedLock;
}

bool DBWrapper::transaction (const std::function<bool()>& body)
{
    RawBatch batch (*this);

    if (!batch.isBegun())
        return false;

    if (!body())
        return false;

    return batch.commit();
}

//==============================================================================
int DBWrapper::select_callback (void* rows, int columnCount, char** values, char** names)
{
    return DBConnector::selectCallback (rows, columnCount, values, names);
}

bool DBWrapper::rawExecute (const char* sql, const std::vector<SqlValue>& values)
{
    if (m_handle == nullptr)
        return false;

    const juce::ScopedLock sl (rawLock());

    try
    {
        auto statement = m_connection->statement (sql);
        statement.bindAll (values);

        while (statement.step())
        {
        }

        return true;
    }
    catch (const std::system_error&)
    {
        return false;
    }
}

long long DBWrapper::rawInsert (const char* sql, const std::vector<SqlValue>& values)
{
    const juce::ScopedLock sl (rawLock());
    return rawExecute (sql, values) ? sqlite3_last_insert_rowid (m_handle) : 0;
}

std::vector<DBRow> DBWrapper::rawQuery (const char* sql, const std::vector<SqlValue>& values)
{
    std::vector<DBRow> rows;

    if (m_handle == nullptr)
        return rows;

    // Readers take the connection's lock too, so that they never see a batch half written.
    const juce::ScopedLock sl (rawLock());

    try
    {
        auto statement = m_connection->statement (sql);
        statement.bindAll (values);
        const auto count = statement.columnCount();
        std::vector<char*> cells (static_cast<size_t> (count)), names (static_cast<size_t> (count));

        while (statement.step())
        {
            for (int i = 0; i < count; ++i)
            {
                cells[static_cast<size_t> (i)] = const_cast<char*> (statement.columnText (i));
                names[static_cast<size_t> (i)] = const_cast<char*> (statement.columnName (i));
            }

            select_callback (&rows, count, cells.data(), names.data());
        }
    }
    catch (const std::system_error&)
    {
        // The rows read before the failure stay.
    }

    return rows;
}

//==============================================================================
bool DBWrapper::setSetting (DBUserSetting setting, const juce::var& value)
{
    return rawExecute ("INSERT OR REPLACE INTO CLIENT_SETTINGS values (?1, ?2);",
                       { DB_SETTINGS.at (setting).toStdString(), value.toString().toStdString() });
}

juce::var DBWrapper::getSetting (DBUserSetting setting, const juce::var& defaultValue)
{
    const auto rows = rawQuery ("SELECT value FROM CLIENT_SETTINGS WHERE name = ?1", { DB_SETTINGS.at (setting).toStdString() });

    if (rows.empty() || rows.front().count ("value") == 0)
        return defaultValue;

    return rows.front().at ("value");
}

void DBWrapper::getLocalPaths (VTUnorderedMap<long long, juce::String>& paths)
{
    for (const auto& row : rawQuery ("SELECT * FROM SOUNDS_PATH;"))
        paths.set (row.at ("id").toString().getLargeIntValue(), row.at ("path").toString());
}

void DBWrapper::addLocalPath (long long id, juce::String path)
{
    rawExecute ("INSERT OR REPLACE INTO SOUNDS_PATH values (?1, ?2);", { id, path.toStdString() });
}

void DBWrapper::deleteLocalPath (long long id)
{
    rawExecute ("DELETE FROM SOUNDS_PATH WHERE id = ?1;", { id });
}

juce::Array<juce::var> DBWrapper::getOfflineTags()
{
    juce::Array<juce::var> tags;

    for (const auto& row : rawQuery ("SELECT * FROM TAGS_OFFLINE;"))
    {
        auto tag = VTJson::fromString (row.at ("data").toString());

        if (auto* object = tag.getDynamicObject())
        {
            object->setProperty ("id", row.at ("id"));
            object->setProperty ("offline", 1);
            tags.add (tag);
        }
    }

    return tags;
}

void DBWrapper::getUntrackedFiles (std::unordered_map<long long, juce::File>& files)
{
    for (const auto& row : rawQuery ("SELECT * FROM UNTRACKED_FILES"))
        files[row.at ("id").toString().getLargeIntValue()] = juce::File (row.at ("path").toString());
}
