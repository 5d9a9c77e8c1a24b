#pragma once

// Helpers of the database tests: plain SQLite access to a file, independent of the code under test.
#include <juce_core/juce_core.h>
#include <sqlite3.h>

#include <string>
#include <vector>

namespace vt::test
{
/** A plain connection to a database file, for making fixtures and checking what was written. */
class RawFile
{
public:
    explicit RawFile (const juce::File& file);
    ~RawFile();

    RawFile (const RawFile&) = delete;
    RawFile& operator= (const RawFile&) = delete;

    /** Runs the statements; fails the test when they fail. */
    void exec (const std::string& sql);

    /** The rows of a query, each column's text ("NULL" for SQL NULL) joined with "|". */
    std::vector<std::string> rows (const std::string& sql);

    /** The first column of the first row as text, "" when there is none. */
    std::string value (const std::string& sql);

    /** "name type notnull default pk" of each column of the table. */
    std::vector<std::string> columns (const std::string& table);

    sqlite3* handle() const noexcept { return db; }

private:
    sqlite3* db = nullptr;
};
} // namespace vt::test
