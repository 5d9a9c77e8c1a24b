#pragma once

#include "database/DBWrapper.h"

/** A batch of raw statements under the connection's lock: a transaction of its own, or a savepoint inside
    one that is already open (DBWrapper::transaction). Unless committed it rolls back. */
class DBWrapper::RawBatch
{
public:
    explicit RawBatch (DBWrapper& owner) : handle (owner.m_handle), lock (owner.rawLock())
    {
        if (handle == nullptr)
            return;

        nested = sqlite3_get_autocommit (handle) == 0;
        begun = execute (nested ? "SAVEPOINT vt_batch" : "BEGIN");
    }

    ~RawBatch()
    {
        if (begun)
            rollback();
    }

    bool isBegun() const noexcept { return begun; }

    /** Commits; a failed commit rolls back. True when the batch is stored. */
    bool commit()
    {
        if (!begun)
            return false;

        if (execute (nested ? "RELEASE vt_batch" : "COMMIT"))
        {
            begun = false;
            return true;
        }

        rollback();
        return false;
    }

    void rollback()
    {
        if (!begun)
            return;

        begun = false;

        if (nested)
            execute ("ROLLBACK TO vt_batch; RELEASE vt_batch");
        else if (!execute ("ROLLBACK"))
            execute ("ROLLBACK"); // a second try; SQLite may have ended the transaction itself
    }

private:
    bool execute (const char* sql) const
    {
        char* error = nullptr;
        const auto rc = sqlite3_exec (handle, sql, nullptr, nullptr, &error);
        sqlite3_free (error);
        return rc == SQLITE_OK;
    }

    sqlite3* handle;
    const juce::ScopedLock lock;
    bool nested = false;
    bool begun = false;
};
