#pragma once

#include "database/SqliteConnection.h"

#include <juce_core/juce_core.h>
#include <sqlite3.h>

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

/** A row of a raw-side query: column name to the column's text as a string var; SQL NULL is the undefined var. */
using DBRow = std::map<std::string, juce::var>;

/** The open connection to one "vantrelle.sqlite" file, shared by the connection cache and every DBWrapper
    of that file. Its recursive lock is the one lock of the connection: a batch holds it from BEGIN to
    COMMIT, an insert from its statement to the read of its row id, so that the statements of different
    wrappers never land in each other's transactions. The handle is closed (sqlite3_close_v2) when the last
    owner lets go; a failed close is logged. */
class DBConnection
{
public:
    /** Takes ownership of an open handle (null for none). */
    explicit DBConnection (sqlite3* handle) noexcept : m_handle (handle) { }
    ~DBConnection();

    DBConnection (const DBConnection&) = delete;
    DBConnection& operator= (const DBConnection&) = delete;

    sqlite3* getHandle() const noexcept { return m_handle; }
    juce::CriticalSection& getLock() const noexcept { return m_lock; }

    /** The statement of this text, prepared once for the connection's life and reused (reset and its bindings
        cleared when the returned object goes). Throws std::system_error when it cannot be prepared. The caller
        holds the lock while it uses the statement. */
    SqliteStatement statement (const std::string& sql);

    /** Runs one statement that takes no values; false when it fails. The caller holds the lock. */
    bool run (const std::string& sql);

    /** Whether a part of the open transaction failed, so that the transaction must roll back. Under the lock. */
    bool hasFailedInTransaction() const noexcept { return m_failedInTransaction; }
    void setFailedInTransaction (bool failed) noexcept { m_failedInTransaction = failed; }

private:
    sqlite3* m_handle;
    mutable juce::CriticalSection m_lock;
    std::unordered_map<std::string, sqlite3_stmt*> m_statements;
    bool m_failedInTransaction = false;
};
