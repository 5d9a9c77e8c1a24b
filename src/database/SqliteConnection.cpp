/*
 * Opens SQLite databases and runs statements on them, turning a failed result code into a thrown
 * exception. A connection hands its raw handle to the statements it prepares; these bind values,
 * step through rows and read columns. Failures that may cost the user a change are reported to
 * WriteFailures before the throw. Waiting for locks is left to a busy handler installed once the
 * file is open.
 */
#include "database/SqliteConnection.h"

#include "database/SqliteError.h"
#include "database/WriteFailures.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <thread>

namespace
{
constexpr int busyStepMs = 10;

// SQLite passes the number of earlier calls for the same lock, so the time waited is estimated as
// attempts times the step. With a limit of 2000 ms, attempts 0 to 199 sleep and attempt 200 gives
// up. A limit of 0 fails at once.
int waitWhileBusy (void* timeout, int attempts)
{
    auto limitMs = static_cast<int> (reinterpret_cast<std::intptr_t> (timeout));

    // Checked on each call, because the same connection may be used from different threads.
    if (juce::MessageManager::existsAndIsCurrentThread())
        limitMs = std::min (limitMs, messageThreadBusyLimitMs);

    if (static_cast<long long> (attempts) * busyStepMs >= limitMs)
        return 0;

    std::this_thread::sleep_for (std::chrono::milliseconds (busyStepMs));
    return 1;
}

/** Whether the statement's failure loses a change: it writes, or it ends a transaction. */
bool writes (sqlite3_stmt* statement)
{
    // SQLite counts COMMIT and END as read-only, since they do not change the file directly, so
    // they are recognised by their text below.
    if (sqlite3_stmt_readonly (statement) == 0)
        return true;

    const juce::String sql (juce::CharPointer_UTF8 (sqlite3_sql (statement)));
    return sql.trimStart().startsWithIgnoreCase ("COMMIT") || sql.trimStart().startsWithIgnoreCase ("END");
}
} // namespace

void setBusyWait (sqlite3* db, int timeoutMs)
{
    // The timeout travels inside the pointer argument itself, so there is no object to keep alive
    // for the handler.
    sqlite3_busy_handler (db, waitWhileBusy, reinterpret_cast<void*> (static_cast<std::intptr_t> (timeoutMs)));
}

SqliteConnection::SqliteConnection (const std::string& path, int busyTimeoutMs)
{
    const auto rc = sqlite3_open_v2 (path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);

    if (rc != SQLITE_OK)
    {
        // SQLite usually returns a handle even when opening fails. The message is copied before
        // the close because it belongs to that handle, and the close happens here because the
        // destructor does not run when a constructor throws.
        const std::string message = m_db != nullptr ? sqlite3_errmsg (m_db) : sqlite3_errstr (rc);
        sqlite3_close_v2 (m_db);
        m_db = nullptr;
        // Nothing of the file can be read or changed through it.
        WriteFailures::note (path, rc, message);
        throwSqliteError (rc, message + ": " + path);
    }

    setBusyWait (m_db, busyTimeoutMs);
}

SqliteConnection::~SqliteConnection()
{
    // With sqlite3_close_v2, statements that are still unfinalised keep the connection alive until
    // they are finalised.
    sqlite3_close_v2 (m_db);
}

void SqliteConnection::execute (const std::string& sql)
{
    char* error = nullptr;
    const auto rc = sqlite3_exec (m_db, sql.c_str(), nullptr, nullptr, &error);
    sqlite3_free (error);

    if (rc != SQLITE_OK)
    {
        // A failed ROLLBACK loses no change that was meant to be kept, so it only throws.
        if (!juce::String (sql).trimStart().startsWithIgnoreCase ("ROLLBACK"))
            WriteFailures::note (m_db, rc);

        throwSqliteError (rc, m_db);
    }
}

SqliteStatement SqliteConnection::prepare (const std::string& sql)
{
    return SqliteStatement (m_db, sql);
}

//==============================================================================
SqliteStatement::SqliteStatement (sqlite3* db, const std::string& sql) : m_db (db)
{
    // Only the first statement in the text is compiled; the null last argument discards the
    // position of anything after it.
    const auto rc = sqlite3_prepare_v2 (db, sql.c_str(), static_cast<int> (sql.size()), &m_stmt, nullptr);

    if (rc != SQLITE_OK)
        throwSqliteError (rc, db);
}

SqliteStatement::~SqliteStatement()
{
    if (m_owned)
    {
        sqlite3_finalize (m_stmt);
    }
    else if (m_stmt != nullptr)
    {
        // Resetting ends the run and lets go of its locks, and clearing the bindings keeps old
        // values out of the keeper's next use.
        sqlite3_reset (m_stmt);
        sqlite3_clear_bindings (m_stmt);
    }
}

SqliteStatement::SqliteStatement (SqliteStatement&& other) noexcept
    : m_db (other.m_db), m_stmt (other.m_stmt), m_owned (other.m_owned)
{
    // The moved-from object must not touch the statement again: finalising null does nothing, and
    // the borrowed branch tests for null.
    other.m_stmt = nullptr;
}

void SqliteStatement::bindAll (const std::vector<SqlValue>& values)
{
    // SQLite numbers parameters from 1, so values[0] goes to ?1.
    for (size_t i = 0; i < values.size(); ++i)
        bind (static_cast<int> (i + 1), values[i]);
}

void SqliteStatement::bind (int index, const SqlValue& value)
{
    int rc = SQLITE_OK;

    // SQLITE_TRANSIENT makes SQLite copy the text, so the value may be destroyed before the
    // statement is stepped. The remaining alternative, nullptr, is bound as NULL.
    if (const auto* integer = std::get_if<long long> (&value))
        rc = sqlite3_bind_int64 (m_stmt, index, *integer);
    else if (const auto* real = std::get_if<double> (&value))
        rc = sqlite3_bind_double (m_stmt, index, *real);
    else if (const auto* text = std::get_if<std::string> (&value))
        rc = sqlite3_bind_text (m_stmt, index, text->data(), static_cast<int> (text->size()), SQLITE_TRANSIENT);
    else
        rc = sqlite3_bind_null (m_stmt, index);

    if (rc != SQLITE_OK)
        throwSqliteError (rc, m_db);
}

bool SqliteStatement::step()
{
    const auto rc = sqlite3_step (m_stmt);

    if (rc == SQLITE_ROW)
        return true;

    if (rc == SQLITE_DONE)
        return false;

    // A failed read loses nothing, so it is thrown without being noted.
    if (writes (m_stmt))
        WriteFailures::note (m_db, rc);

    throwSqliteError (rc, m_db);
}

void SqliteStatement::reset()
{
    // A reset alone keeps the bindings; once they are cleared, a parameter that is not bound again
    // reads as NULL.
    sqlite3_reset (m_stmt);
    sqlite3_clear_bindings (m_stmt);
}

std::string SqliteStatement::getText (int column) const
{
    // The text is fetched before its byte count, because fetching may convert the value and change
    // its length. Using the count preserves embedded zero bytes. NULL gives an empty string, so
    // isNull is needed to tell the two apart.
    const auto* text = reinterpret_cast<const char*> (sqlite3_column_text (m_stmt, column));
    return text != nullptr ? std::string (text, static_cast<size_t> (sqlite3_column_bytes (m_stmt, column))) : std::string();
}
