#pragma once

#include "database/DBWrapper.h"

/** A batch of raw statements under the connection's lock: a transaction of its own, or a part of the
    transaction that DBWrapper::transaction holds open. A part that fails dooms that transaction: it rolls back
    whatever its body answers, so that it too is stored whole or not at all. Unless committed, a batch rolls back. */
class DBWrapper::RawBatch
{
public:
    explicit RawBatch (DBWrapper& owner) : connection (owner.m_connection.get()), handle (owner.m_handle), lock (owner.rawLock())
    {
        if (handle == nullptr)
            return;

        nested = sqlite3_get_autocommit (handle) == 0;

        if (nested)
        {
            begun = true;
            return;
        }

        connection->setFailedInTransaction (false);
        begun = execute ("BEGIN");
    }

    ~RawBatch()
    {
        if (begun)
            rollback();
    }

    bool isBegun() const noexcept { return begun; }

    /** Commits; a failed commit rolls back. True when the batch is stored (or, as a part, kept for its transaction). */
    bool commit()
    {
        if (!begun)
            return false;

        if (nested)
        {
            begun = false;
            return true;
        }

        if (!connection->hasFailedInTransaction() && execute ("COMMIT"))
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
            connection->setFailedInTransaction (true);
        else if (!execute ("ROLLBACK"))
            execute ("ROLLBACK"); // a second try; SQLite may have ended the transaction itself

        if (!nested)
            connection->setFailedInTransaction (false);
    }

private:
    bool execute (const char* sql) const { return connection->run (sql); }

    DBConnection* connection;
    sqlite3* handle;
    const juce::ScopedLock lock;
    bool nested = false;
    bool begun = false;
};
