#pragma once

#include <sqlite3.h>

#include <string>
#include <system_error>

/** The error category of SQLite's result codes: message() gives SQLite's own text for a code. */
const std::error_category& sqliteCategory() noexcept;

/** Throws the std::system_error of a failed SQLite call: the result code with the connection's message
    (or SQLite's text for the code when there is no connection). */
[[noreturn]] void throwSqliteError (int resultCode, sqlite3* db);

/** Throws a std::system_error with the result code and a message of our own. */
[[noreturn]] void throwSqliteError (int resultCode, const std::string& message);
