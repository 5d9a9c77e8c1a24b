/*
 * Implements RawFile with direct sqlite3 calls on one handle, open from constructor to destructor.
 * The other queries are cut from the text that rows() builds, and failures are non-fatal gtest
 * expectations, so the test carries on after one.
 */
#include "DatabaseTestSupport.h"

#include <gtest/gtest.h>

namespace vt::test
{
RawFile::RawFile (const juce::File& file)
{
    EXPECT_EQ (sqlite3_open_v2 (file.getFullPathName().toRawUTF8(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
               SQLITE_OK);
    // Wait up to ten seconds for a lock held by another connection instead of failing at once.
    sqlite3_busy_timeout (db, 10000);
}

RawFile::~RawFile()
{
    sqlite3_close_v2 (db);
}

void RawFile::exec (const std::string& sql)
{
    char* error = nullptr;
    const auto rc = sqlite3_exec (db, sql.c_str(), nullptr, nullptr, &error);
    EXPECT_EQ (rc, SQLITE_OK) << sql << ": " << (error != nullptr ? error : "");
    // The message is allocated by SQLite and must be released by it; null is accepted.
    sqlite3_free (error);
}

std::vector<std::string> RawFile::rows (const std::string& sql)
{
    std::vector<std::string> result;
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ (sqlite3_prepare_v2 (db, sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sql << ": " << sqlite3_errmsg (db);

    // The statement stays null when preparing failed, which gives an empty result.
    while (statement != nullptr && sqlite3_step (statement) == SQLITE_ROW)
    {
        std::string row;

        for (int i = 0; i < sqlite3_column_count (statement); ++i)
        {
            const auto* text = reinterpret_cast<const char*> (sqlite3_column_text (statement, i));
            row += (i == 0 ? "" : "|") + std::string (text != nullptr ? text : "NULL");
        }

        result.push_back (row);
    }

    sqlite3_finalize (statement);
    return result;
}

std::string RawFile::value (const std::string& sql)
{
    const auto all = rows (sql);
    // With a single column there is no "|", and substr() up to npos returns the whole row.
    return all.empty() ? std::string() : all.front().substr (0, all.front().find ('|'));
}

std::vector<std::string> RawFile::columns (const std::string& table)
{
    std::vector<std::string> result;

    for (const auto& row : rows ("PRAGMA table_info(\"" + table + "\")"))
    {
        // cid|name|type|notnull|dflt|pk -> without the cid
        result.push_back (row.substr (row.find ('|') + 1));
    }

    return result;
}
} // namespace vt::test
