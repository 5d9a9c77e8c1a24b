#include "database/SqliteConnection.h"

#include "database/SqliteError.h"

SqliteConnection::SqliteConnection (const std::string& path, int busyTimeoutMs)
{
    const auto rc = sqlite3_open_v2 (path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);

    if (rc != SQLITE_OK)
    {
        const std::string message = m_db != nullptr ? sqlite3_errmsg (m_db) : sqlite3_errstr (rc);
        sqlite3_close_v2 (m_db);
        m_db = nullptr;
        throwSqliteError (rc, message + ": " + path);
    }

    sqlite3_busy_timeout (m_db, busyTimeoutMs);
}

SqliteConnection::~SqliteConnection()
{
    sqlite3_close_v2 (m_db);
}

void SqliteConnection::execute (const std::string& sql)
{
    char* error = nullptr;
    const auto rc = sqlite3_exec (m_db, sql.c_str(), nullptr, nullptr, &error);
    sqlite3_free (error);

    if (rc != SQLITE_OK)
        throwSqliteError (rc, m_db);
}

SqliteStatement SqliteConnection::prepare (const std::string& sql)
{
    return SqliteStatement (m_db, sql);
}

//==============================================================================
SqliteStatement::SqliteStatement (sqlite3* db, const std::string& sql) : m_db (db)
{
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
        sqlite3_reset (m_stmt);
        sqlite3_clear_bindings (m_stmt);
    }
}

SqliteStatement::SqliteStatement (SqliteStatement&& other) noexcept
    : m_db (other.m_db), m_stmt (other.m_stmt), m_owned (other.m_owned)
{
    other.m_stmt = nullptr;
}

void SqliteStatement::bindAll (const std::vector<SqlValue>& values)
{
    for (size_t i = 0; i < values.size(); ++i)
        bind (static_cast<int> (i + 1), values[i]);
}

void SqliteStatement::bind (int index, const SqlValue& value)
{
    int rc = SQLITE_OK;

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

    throwSqliteError (rc, m_db);
}

void SqliteStatement::reset()
{
    sqlite3_reset (m_stmt);
    sqlite3_clear_bindings (m_stmt);
}

std::string SqliteStatement::getText (int column) const
{
    const auto* text = reinterpret_cast<const char*> (sqlite3_column_text (m_stmt, column));
    return text != nullptr ? std::string (text, static_cast<size_t> (sqlite3_column_bytes (m_stmt, column))) : std::string();
}
