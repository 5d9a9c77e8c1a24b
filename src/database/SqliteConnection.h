#pragma once

#include "database/SqlValue.h"

#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

class SqliteStatement;

/** How long a statement on the message thread waits at most for a lock that another connection holds: the windows
    do not answer meanwhile. */
constexpr int messageThreadBusyLimitMs = 2000;

/** Makes the connection's statements wait for a lock that another connection holds, retrying, for up to timeoutMs,
    but on the message thread for no longer than messageThreadBusyLimitMs. A statement that still finds the lock
    held fails with SQLITE_BUSY. */
void setBusyWait (sqlite3* db, int timeoutMs);

/** One open SQLite connection, closed with sqlite3_close_v2 when destroyed. Every failure throws the
    std::system_error of SqliteError.h. */
class SqliteConnection
{
public:
    /** Opens (creating when missing) the file read-write, or read-only when the file cannot be written, and
        applies the busy wait (setBusyWait) before any statement runs. */
    SqliteConnection (const std::string& path, int busyTimeoutMs);
    ~SqliteConnection();

    SqliteConnection (const SqliteConnection&) = delete;
    SqliteConnection& operator= (const SqliteConnection&) = delete;

    /** Runs one or more statements that take no parameters and return no rows of interest. */
    void execute (const std::string& sql);

    /** Prepares one statement. */
    SqliteStatement prepare (const std::string& sql);

    /** The row id of the last insert made through this connection. */
    long long lastInsertRowId() const noexcept { return sqlite3_last_insert_rowid (m_db); }

    sqlite3* handle() const noexcept { return m_db; }

private:
    sqlite3* m_db = nullptr;
};

/** A prepared statement, finalised when destroyed. */
class SqliteStatement
{
public:
    SqliteStatement (sqlite3* db, const std::string& sql);

    /** Uses a statement that someone else keeps prepared: it is reset, not finalised, when this is destroyed. */
    SqliteStatement (sqlite3* db, sqlite3_stmt* borrowed) noexcept : m_db (db), m_stmt (borrowed), m_owned (false) { }

    ~SqliteStatement();

    SqliteStatement (SqliteStatement&& other) noexcept;
    SqliteStatement& operator= (SqliteStatement&&) = delete;
    SqliteStatement (const SqliteStatement&) = delete;

    /** Binds the values to ?1, ?2, ... in order. */
    void bindAll (const std::vector<SqlValue>& values);

    /** Binds one value to the parameter at the 1-based index. */
    void bind (int index, const SqlValue& value);

    /** Steps once: true when a row is ready, false when the statement is done. */
    bool step();

    /** Makes the statement ready to run again with new bindings. */
    void reset();

    bool isNull (int column) const { return sqlite3_column_type (m_stmt, column) == SQLITE_NULL; }
    long long getInt64 (int column) const { return sqlite3_column_int64 (m_stmt, column); }
    double getDouble (int column) const { return sqlite3_column_double (m_stmt, column); }
    std::string getText (int column) const;
    int columnCount() const { return sqlite3_column_count (m_stmt); }
    const char* columnName (int column) const { return sqlite3_column_name (m_stmt, column); }
    const char* columnText (int column) const { return reinterpret_cast<const char*> (sqlite3_column_text (m_stmt, column)); }

private:
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
    bool m_owned = true;
};
