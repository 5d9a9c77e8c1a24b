/*
 * Keeps prepared statements in a map by their SQL text, so that repeated queries skip the
 * preparation, and releases them with the connection. run builds on statement and turns SQLite
 * failures into false.
 */
#include "database/DBConnection.h"

#include "core/VTLogger.h"
#include "database/SqliteError.h"

DBConnection::~DBConnection()
{
    // Statements go first: sqlite3_close_v2 would otherwise keep the connection alive until the
    // last one is finalized.
    for (auto& [sql, prepared] : m_statements)
        sqlite3_finalize (prepared);

    if (m_handle == nullptr)
        return;

    // The name belongs to the open handle, so it is copied before the close for use in the log
    // line.
    const juce::String file = juce::String::fromUTF8 (sqlite3_db_filename (m_handle, "main"));

    if (const auto rc = sqlite3_close_v2 (m_handle); rc != SQLITE_OK)
        VTLogger::writeToLog ("DBConnection: closing " + file + " failed: " + juce::String::fromUTF8 (sqlite3_errstr (rc)),
                              LogLevel::Error);
}

SqliteStatement DBConnection::statement (const std::string& sql)
{
    // Statements whose text varies with their values (lists of placeholders) are not worth keeping.
    constexpr size_t maxKept = 128;
    const auto it = m_statements.find (sql);

    // Two live objects for one text would share this sqlite3_stmt, and stepping one would move the
    // other.
    if (it != m_statements.end())
        return SqliteStatement (m_handle, it->second);

    if (m_statements.size() >= maxKept)
        return SqliteStatement (m_handle, sql);

    sqlite3_stmt* prepared = nullptr;

    if (const auto rc = sqlite3_prepare_v3 (m_handle, sql.c_str(), static_cast<int> (sql.size()), SQLITE_PREPARE_PERSISTENT,
                                            &prepared, nullptr);
        rc != SQLITE_OK)
        throwSqliteError (rc, m_handle);

    m_statements.emplace (sql, prepared);
    return SqliteStatement (m_handle, prepared);
}

bool DBConnection::run (const std::string& sql)
{
    try
    {
        auto prepared = statement (sql);

        // Any rows are discarded, but stepping to the end is what completes the statement.
        while (prepared.step())
        {
        }

        return true;
    }
    catch (const std::system_error&)
    {
        return false;
    }
}
