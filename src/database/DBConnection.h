#pragma once

#include <juce_core/juce_core.h>
#include <sqlite3.h>

#include <map>
#include <string>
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

private:
    sqlite3* m_handle;
    mutable juce::CriticalSection m_lock;
};
