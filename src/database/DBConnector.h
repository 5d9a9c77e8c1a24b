#pragma once

#include "database/DBConnection.h"
#include "database/OrmStorage.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

/** The process-wide cache of the signed-in user's open database files: one shared raw connection per
    "vantrelle.sqlite" path and one mapped storage per "orm.sqlite" path, so that the many DBWrapper
    objects open each file, and bring its schema up to date, only once. Deleted at sign-out; the next
    DBWrapper then opens the files of whoever is signed in.

    Every member is guarded by the connector's lock. The connections are shared: a DBWrapper that still
    holds one keeps it open after the connector is gone. */
class DBConnector : public juce::DeletedAtShutdown
{
public:
    ~DBConnector() override;

    /** sqlite3_exec's row callback: appends one row to the list at context, or to the connector's row buffer
        when context is null. Returns 0 so that the query goes on. */
    static int selectCallback (void* context, int columnCount, char** values, char** names);

    /** Makes sure the table exists; with a key count of 0 or more also that its primary key has that many
        columns (otherwise it is dropped and created again). The creation text may hold several statements.
        Failures are not reported. */
    static void createTableIfNotExist (sqlite3* handle, const std::string& creationSql, const std::string& tableName,
                                       int keyCount);

    /** The rows that selectCallback collected without a context since the last call; the buffer is emptied. */
    std::vector<DBRow> takeRows();

    /** The cached connection of a raw path, or null. */
    std::shared_ptr<DBConnection> findConnection (const std::string& path) const;

    /** Caches a connection under its path. */
    void addConnection (const std::string& path, std::shared_ptr<DBConnection> connection);

    /** The cached storage of a mapped path, or null. */
    const OrmStorage* findStorage (const std::string& path) const;

    /** Caches a storage under its path. */
    void addStorage (const std::string& path, const OrmStorage& storage);

    /** A file of the user's database that could not serve (not a database, write-protected, or a file where
        its folder should be) and was renamed beside where it was, so that a new one could be made. */
    struct SetAside
    {
        juce::File original;
        juce::File keptAs;
        juce::String reason;
    };

    /** Notes a file set aside, for takeSetAside. */
    void noteSetAside (SetAside setAside);

    /** The files set aside since the last call; the list is emptied, so that each is told once. */
    std::vector<SetAside> takeSetAside();

    /** A file of the user's database that takes no changes: in use as it is, for reading only (write-protected, in a
        write-protected folder or on a read-only or full disk), or not at all when it could not be opened. */
    struct Unwritable
    {
        juce::File file;
        juce::String reason;
        /** False when the file could not be opened at all: nothing is read from it either. */
        bool opened = true;
    };

    /** Notes a file that takes no changes, for takeUnwritable; a file already noted is noted once. */
    void noteUnwritable (Unwritable unwritable);

    /** The files noted since the last call as taking no changes; the list is emptied, so that each is told once. */
    std::vector<Unwritable> takeUnwritable();

    /** Waits on the message thread for a database file that another program holds locked, showing the user what it
        waits for: true once the file is free (isFree says so), false when the wait ended without it and the
        application ends. */
    using LockWaiter = std::function<bool (const juce::File& file, const std::function<bool()>& isFree)>;

    /** Sets the waiter of the first opening of a user's files on the message thread; without one, an opening waits as
        any statement on that thread does (setBusyWait). */
    static void setLockWaiter (LockWaiter waiter);

    /** Before the first opening of the files on the message thread: while another program holds one of them, waits
        through the waiter. False when the wait ended without the files, now or in an earlier opening of this
        connector's life: the files are then not opened. */
    bool waitUntilFree (const std::vector<juce::File>& files);

    /** The connector's recursive lock: held by a DBWrapper while it looks a path up, opens it and fills the
        cache, so that two first openings of one file never interleave. */
    juce::CriticalSection& getLock() const noexcept { return m_lock; }

    JUCE_DECLARE_SINGLETON (DBConnector, false)

private:
    DBConnector() = default;

    mutable juce::CriticalSection m_lock;
    std::map<std::string, OrmStorage> m_storages;
    std::map<std::string, std::shared_ptr<DBConnection>> m_connections;
    std::vector<DBRow> m_rows;
    std::vector<SetAside> m_setAside;
    std::vector<Unwritable> m_unwritable;
    std::vector<juce::File> m_toldUnwritable;
    bool m_waiting = false;
    bool m_gaveUpWaiting = false;

    JUCE_DECLARE_NON_COPYABLE (DBConnector)
};
