/*
 * Turns SQLite result codes into std::system_error exceptions that share one error category.
 */
#include "database/SqliteError.h"

namespace
{
class SqliteCategory : public std::error_category
{
public:
    const char* name() const noexcept override { return "sqlite"; }

    std::string message (int code) const override { return sqlite3_errstr (code); }
};
} // namespace

const std::error_category& sqliteCategory() noexcept
{
    // Error categories compare by address, so one instance must serve all callers.
    static const SqliteCategory category;
    return category;
}

void throwSqliteError (int resultCode, sqlite3* db)
{
    // The connection's message names the constraint or the table; a code alone says less.
    const std::string message = db != nullptr ? sqlite3_errmsg (db) : sqlite3_errstr (resultCode);
    // The low byte is the primary code: the extended code 266 (SQLITE_IOERR_READ) becomes 10
    // (SQLITE_IOERR).
    throw std::system_error (resultCode & 0xff, sqliteCategory(), message);
}

void throwSqliteError (int resultCode, const std::string& message)
{
    throw std::system_error (resultCode & 0xff, sqliteCategory(), message);
}
