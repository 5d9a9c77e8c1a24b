/*
 * Holds opened connections and storages in maps keyed by file path, and reads rows and makes
 * tables through the SQLite C API. When a path is not cached yet, DBWrapper's constructor calls
 * waitUntilFree without the connector's lock, then takes that lock, looks again and, finding
 * nothing, opens the file and adds it here. Notices about files gather in lists that the take
 * functions hand over and empty. The lock waiter stands outside the connector, under a mutex of
 * its own, so it outlives a sign-out.
 */
#include "database/DBConnector.h"

#include "database/WriteFailures.h"

#include <algorithm>
#include <mutex>
#include <utility>

JUCE_IMPLEMENT_SINGLETON (DBConnector)

namespace
{
// Values arrive as text, so an integer 2 becomes the string "2". SQL NULL becomes an undefined
// var, distinct from empty text, and of two columns with the same name the later one wins.
DBRow makeRow (int columnCount, char** values, char** names)
{
    DBRow row;

    for (int i = 0; i < columnCount; ++i)
        row[names[i]] = values[i] != nullptr ? juce::var (juce::String::fromUTF8 (values[i])) : juce::var::undefined();

    return row;
}

/** Runs a query with bound text values and collects its rows. */
std::vector<DBRow> query (sqlite3* handle, const char* sql, const std::string& argument)
{
    std::vector<DBRow> rows;
    sqlite3_stmt* statement = nullptr;

    if (sqlite3_prepare_v2 (handle, sql, -1, &statement, nullptr) != SQLITE_OK)
        return rows;

    sqlite3_bind_text (statement, 1, argument.data(), static_cast<int> (argument.size()), SQLITE_TRANSIENT);

    while (sqlite3_step (statement) == SQLITE_ROW)
    {
        const auto count = sqlite3_column_count (statement);
        std::vector<char*> values (static_cast<size_t> (count)), names (static_cast<size_t> (count));

        for (int i = 0; i < count; ++i)
        {
            // These pointers hold only until the next step; selectCallback copies the text into a
            // row before that. The casts merely fit the signature of sqlite3_exec's callback.
            values[static_cast<size_t> (i)]
                = const_cast<char*> (reinterpret_cast<const char*> (sqlite3_column_text (statement, i)));
            names[static_cast<size_t> (i)] = const_cast<char*> (sqlite3_column_name (statement, i));
        }

        DBConnector::selectCallback (&rows, count, values.data(), names.data());
    }

    sqlite3_finalize (statement);
    return rows;
}

std::mutex waiterLock;
DBConnector::LockWaiter lockWaiter;

/** Whether another connection holds the file so that it cannot be changed now: asked without waiting, and nothing
    is changed. */
bool isHeldByAnother (const juce::File& file)
{
    if (!file.existsAsFile())
        return false;

    sqlite3* handle = nullptr;
    bool held = false;

    // Opened without SQLITE_OPEN_CREATE, so a file that vanished since the check is not made anew.
    // No busy timeout is set on this handle, so a held lock is answered at once.
    if (sqlite3_open_v2 (file.getFullPathName().toRawUTF8(), &handle, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK)
    {
        // BEGIN IMMEDIATE asks for the write lock right away; a plain BEGIN would take no lock and
        // succeed even while another connection is writing.
        const auto rc = sqlite3_exec (handle, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        held = rc == SQLITE_BUSY || rc == SQLITE_LOCKED;

        if (rc == SQLITE_OK)
            sqlite3_exec (handle, "ROLLBACK", nullptr, nullptr, nullptr);
    }

    sqlite3_close_v2 (handle);
    return held;
}

void execute (sqlite3* handle, const std::string& sql)
{
    char* error = nullptr;
    sqlite3_exec (handle, sql.c_str(), nullptr, nullptr, &error);
    sqlite3_free (error);
}
} // namespace

DBConnector::~DBConnector()
{
    {
        const juce::ScopedLock sl (m_lock);
        // The connections close when their last user lets go of them.
        m_connections.clear();
        m_rows.clear();
        m_storages.clear();
    }

    // The next sign-in opens the files again, and tells again what they do not take.
    WriteFailures::forget();
    clearSingletonInstance();
}

int DBConnector::selectCallback (void* context, int columnCount, char** values, char** names)
{
    auto row = makeRow (columnCount, values, names);

    if (context != nullptr)
    {
        static_cast<std::vector<DBRow>*> (context)->push_back (std::move (row));
        return 0;
    }

    // Without a context, the rows of different queries share one buffer until takeRows empties it.
    auto& connector = *getInstance();
    const juce::ScopedLock sl (connector.m_lock);
    connector.m_rows.push_back (std::move (row));
    return 0;
}

std::vector<DBRow> DBConnector::takeRows()
{
    const juce::ScopedLock sl (m_lock);
    return std::exchange (m_rows, {});
}

void DBConnector::createTableIfNotExist (sqlite3* handle, const std::string& creationSql, const std::string& tableName,
                                         int keyCount)
{
    // The probes bind the name; their rows go to a list of this call's own.
    if (keyCount < 0)
    {
        if (query (handle, "SELECT name FROM sqlite_master WHERE name = ?1", tableName).empty())
            execute (handle, creationSql);

        return;
    }

    const auto rows = query (handle, "SELECT * FROM pragma_table_info(?1)", tableName);
    // pk is 0 for a column outside the primary key and otherwise its place in the key, counted
    // from 1: SETTINGS, with a key of three columns, gives 1, 2 and 3, so the count is 3.
    const auto keyColumns
        = std::count_if (rows.begin(), rows.end(),
                         [] (const DBRow& row) { return row.count ("pk") > 0 && row.at ("pk").toString().getIntValue() > 0; });

    if (keyColumns != keyCount)
    {
        execute (handle, "DROP TABLE IF EXISTS \"" + tableName + "\"");
        execute (handle, creationSql);
    }
    else if (rows.empty())
    {
        // A missing table has 0 key columns, so with a keyCount of 0 the counts agree and only the
        // empty list shows that it must be made.
        execute (handle, creationSql);
    }
}

std::shared_ptr<DBConnection> DBConnector::findConnection (const std::string& path) const
{
    const juce::ScopedLock sl (m_lock);
    const auto it = m_connections.find (path);
    return it != m_connections.end() ? it->second : nullptr;
}

void DBConnector::addConnection (const std::string& path, std::shared_ptr<DBConnection> connection)
{
    const juce::ScopedLock sl (m_lock);
    m_connections.emplace (path, std::move (connection));
}

const OrmStorage* DBConnector::findStorage (const std::string& path) const
{
    const juce::ScopedLock sl (m_lock);
    const auto it = m_storages.find (path);
    // Map nodes do not move when others are added, so the pointer holds until the destructor
    // clears the map.
    return it != m_storages.end() ? &it->second : nullptr;
}

void DBConnector::addStorage (const std::string& path, const OrmStorage& storage)
{
    const juce::ScopedLock sl (m_lock);
    m_storages.emplace (path, storage);
}

void DBConnector::noteSetAside (SetAside setAside)
{
    const juce::ScopedLock sl (m_lock);
    m_setAside.push_back (std::move (setAside));
}

std::vector<DBConnector::SetAside> DBConnector::takeSetAside()
{
    const juce::ScopedLock sl (m_lock);
    return std::exchange (m_setAside, {});
}

void DBConnector::noteUnwritable (Unwritable unwritable)
{
    const juce::ScopedLock sl (m_lock);

    // takeUnwritable does not empty this list, so a file stays noted for the connector's whole
    // life.
    if (std::find (m_toldUnwritable.begin(), m_toldUnwritable.end(), unwritable.file) != m_toldUnwritable.end())
        return;

    m_toldUnwritable.push_back (unwritable.file);
    m_unwritable.push_back (std::move (unwritable));
}

std::vector<DBConnector::Unwritable> DBConnector::takeUnwritable()
{
    const juce::ScopedLock sl (m_lock);
    return std::exchange (m_unwritable, {});
}

void DBConnector::setLockWaiter (LockWaiter waiter)
{
    const std::scoped_lock sl (waiterLock);
    lockWaiter = std::move (waiter);
}

bool DBConnector::waitUntilFree (const std::vector<juce::File>& files)
{
    LockWaiter waiter;
    {
        const std::scoped_lock sl (waiterLock);
        waiter = lockWaiter;
    }
    {
        const juce::ScopedLock sl (m_lock);

        if (m_gaveUpWaiting)
            return false;

        // An opening while the user is shown the wait (its loop runs the messages) does not wait again.
        if (m_waiting || waiter == nullptr || !juce::MessageManager::existsAndIsCurrentThread())
            return true;
    }

    const auto held = std::find_if (files.begin(), files.end(), isHeldByAnother);

    if (held == files.end())
        return true;

    m_waiting = true;
    // The waiter is told of the first held file only, but isFree asks about all of them: it stays
    // false while a second one is locked.
    const auto free = waiter (*held, [files] { return std::none_of (files.begin(), files.end(), isHeldByAnother); });
    m_waiting = false;

    const juce::ScopedLock sl (m_lock);
    m_gaveUpWaiting = !free;
    return free;
}
