#pragma once

#include "database/OrmQuery.h"
#include "database/SqliteConnection.h"
#include "database/SqliteError.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

/** What the synchronisation did to one table. */
enum class SyncResult
{
    alreadyInSync,
    newTableCreated,
    newColumnsAdded,
    oldColumnsRemoved,
    newColumnsAddedAndOldColumnsRemoved,
    droppedAndRecreated
};

/** The mapped storage of one database file: the declared tables over a path, with a busy time-out.

    Copies are cheap and independent: each refers to the same file and keeps no connection open outside a
    transaction. An operation opens a connection, sets the busy time-out before its first statement, runs
    and closes it; a transaction keeps one connection for its whole length, and the operations that its body
    runs on the same thread use it. Operations of other threads use connections of their own.

    Values are always bound to parameters. Every failure throws std::system_error carrying SQLite's
    result code (sqliteCategory()). */
class OrmStorage
{
public:
    OrmStorage (std::string path, std::vector<orm::TableInfo> tables, int busyTimeoutMs);
    OrmStorage (const OrmStorage& other);
    OrmStorage& operator= (const OrmStorage& other);
    ~OrmStorage();

    const std::string& filename() const noexcept { return m_path; }
    int busyTimeout() const noexcept { return m_busyTimeoutMs; }

    /** Brings every declared table of the file to its declared layout; see the rules in OrmStorage.cpp. */
    std::map<std::string, SyncResult> sync_schema();

    /** Runs BEGIN, then the body; COMMIT when it returns true, ROLLBACK when it returns false. An exception
        from the body rolls back and passes on. Returns the body's answer. */
    bool transaction (const std::function<bool()>& body);

    /** Inserts every column but an autoincrement key; returns the new row id. */
    template <typename R> long long insert (const R& record)
    {
        const auto& table = orm::tableOf<R>();
        std::string names, marks;
        std::vector<SqlValue> values;

        for (const auto& column : table.columns())
        {
            if (column.autoincrement)
                continue;

            names += (names.empty() ? "" : ", ") + orm::quoted (column.name);
            marks += marks.empty() ? "?" : ", ?";
            values.push_back (column.get (record));
        }

        const auto sql = "INSERT INTO " + orm::quoted (table.name()) + " (" + names + ") VALUES (" + marks + ")";
        long long rowId = 0;
        withConnection (
            [&] (SqliteConnection& connection)
            {
                runStatement (connection, sql, values);
                rowId = connection.lastInsertRowId();
            });
        return rowId;
    }

    /** REPLACE INTO of every column: inserts the row or overwrites a row it conflicts with. */
    template <typename R> void replace (const R& record)
    {
        const auto& table = orm::tableOf<R>();
        std::string names, marks;
        std::vector<SqlValue> values;

        for (const auto& column : table.columns())
        {
            names += (names.empty() ? "" : ", ") + orm::quoted (column.name);
            marks += marks.empty() ? "?" : ", ?";
            values.push_back (column.get (record));
        }

        execute ("REPLACE INTO " + orm::quoted (table.name()) + " (" + names + ") VALUES (" + marks + ")", values);
    }

    /** replace() of each record in turn, with the statement prepared once: what the same replace() calls do,
        stopping at the first failure. For many rows in one transaction. */
    template <typename Records> void replaceAll (const Records& records)
    {
        using R = std::decay_t<decltype (*std::begin (records))>;
        const auto& table = orm::tableOf<R>();
        std::string names, marks;

        for (const auto& column : table.columns())
        {
            names += (names.empty() ? "" : ", ") + orm::quoted (column.name);
            marks += marks.empty() ? "?" : ", ?";
        }

        const auto sql = "REPLACE INTO " + orm::quoted (table.name()) + " (" + names + ") VALUES (" + marks + ")";
        withConnection (
            [&] (SqliteConnection& connection)
            {
                auto statement = connection.prepare (sql);
                std::vector<SqlValue> values;

                for (const auto& record : records)
                {
                    values.clear();

                    for (const auto& column : table.columns())
                        values.push_back (column.get (record));

                    statement.bindAll (values);

                    while (statement.step())
                    {
                    }

                    statement.reset();
                }
            });
    }

    /** UPDATE of every column but the key, WHERE the key equals the record's. */
    template <typename R> void update (const R& record)
    {
        const auto& table = orm::tableOf<R>();
        std::string sets;
        std::vector<SqlValue> values;

        for (const auto& column : table.columns())
        {
            if (column.primaryKeyPosition > 0)
                continue;

            sets += (sets.empty() ? "" : ", ") + orm::quoted (column.name) + " = ?";
            values.push_back (column.get (record));
        }

        std::string keys;

        for (const auto* key : table.keyColumns())
        {
            keys += (keys.empty() ? "" : " AND ") + orm::quoted (key->name) + " = ?";
            values.push_back (key->get (record));
        }

        execute ("UPDATE " + orm::quoted (table.name()) + " SET " + sets + " WHERE " + keys, values);
    }

    /** DELETE of the row with this key (its columns in key order). */
    template <typename R, typename... Keys> void remove (const Keys&... keys)
    {
        const auto& table = orm::tableOf<R>();
        execute ("DELETE FROM " + orm::quoted (table.name()) + " WHERE " + keyCondition (table), { toSqlValue (keys)... });
    }

    /** DELETE of the rows that the clauses select (where). */
    template <typename R, typename... Parts> void remove_all (Parts&&... parts)
    {
        const auto clauses = orm::makeClauses (std::forward<Parts> (parts)...).toSql();
        execute ("DELETE FROM " + orm::quoted (orm::tableOf<R>().name()) + clauses.sql, clauses.values);
    }

    /** The row with this key, or none. */
    template <typename R, typename... Keys> std::optional<R> get_optional (const Keys&... keys)
    {
        const auto& table = orm::tableOf<R>();
        std::optional<R> found;
        select<R> (" WHERE " + keyCondition (table) + " LIMIT 1", { toSqlValue (keys)... },
                   [&found] (R&& row) { found = std::move (row); });
        return found;
    }

    /** The row with this key; throws std::system_error (SQLITE_NOTFOUND) when there is none. */
    template <typename R, typename... Keys> R get (const Keys&... keys)
    {
        auto row = get_optional<R> (keys...);

        if (!row)
            throwSqliteError (SQLITE_NOTFOUND, "no row with this key in " + orm::tableOf<R>().name());

        return std::move (*row);
    }

    /** Every row that the clauses select (where, group_by, having, order_by, limit), in SQLite's order. */
    template <typename R, typename... Parts> std::vector<R> get_all (Parts&&... parts)
    {
        std::vector<R> rows;
        const auto clauses = orm::makeClauses (std::forward<Parts> (parts)...).toSql();
        select<R> (clauses.sql, clauses.values, [&rows] (R&& row) { rows.push_back (std::move (row)); });
        return rows;
    }

    /** Calls the function with each row that the clauses select, one at a time. */
    template <typename R, typename... Parts> void iterate (const std::function<void (const R&)>& function, Parts&&... parts)
    {
        const auto clauses = orm::makeClauses (std::forward<Parts> (parts)...).toSql();
        select<R> (clauses.sql, clauses.values, [&function] (R&& row) { function (row); });
    }

    /** SELECT COUNT(*) of the rows that the clauses select. */
    template <typename R, typename... Parts> long long count (Parts&&... parts)
    {
        const auto clauses = orm::makeClauses (std::forward<Parts> (parts)...).toSql();
        long long result = 0;
        withConnection (
            [&] (SqliteConnection& connection)
            {
                auto statement
                    = connection.prepare ("SELECT COUNT(*) FROM " + orm::quoted (orm::tableOf<R>().name()) + clauses.sql);
                statement.bindAll (clauses.values);

                if (statement.step())
                    result = statement.getInt64 (0);
            });
        return result;
    }

    /** The file's user_version pragma. */
    int user_version();
    void set_user_version (int version);

    /** Runs one statement with bound values on this storage's connection for the calling thread. */
    void execute (const std::string& sql, const std::vector<SqlValue>& values);

    /** Runs the function on the calling thread's transaction connection, or on a connection of its own. */
    void withConnection (const std::function<void (SqliteConnection&)>& function);

private:
    template <typename R>
    void select (const std::string& tail, const std::vector<SqlValue>& values, const std::function<void (R&&)>& sink)
    {
        const auto& table = orm::tableOf<R>();
        std::string names;

        for (const auto& column : table.columns())
            names += (names.empty() ? "" : ", ") + orm::quoted (column.name);

        withConnection (
            [&] (SqliteConnection& connection)
            {
                auto statement = connection.prepare ("SELECT " + names + " FROM " + orm::quoted (table.name()) + tail);
                statement.bindAll (values);

                while (statement.step())
                {
                    R row {};
                    int index = 0;

                    for (const auto& column : table.columns())
                        column.set (row, statement, index++);

                    sink (std::move (row));
                }
            });
    }

    template <typename R> static std::string keyCondition (const orm::Table<R>& table)
    {
        std::string keys;

        for (const auto* key : table.keyColumns())
            keys += (keys.empty() ? "" : " AND ") + orm::quoted (key->name) + " = ?";

        return keys;
    }

    static void runStatement (SqliteConnection& connection, const std::string& sql, const std::vector<SqlValue>& values);

    SyncResult syncTable (SqliteConnection& connection, const orm::TableInfo& table);

    std::shared_ptr<SqliteConnection> transactionConnection();

    std::string m_path;
    std::vector<orm::TableInfo> m_tables;
    int m_busyTimeoutMs;

    // The open transaction of each thread on this copy (normally at most one: the owner's lock orders them).
    std::mutex m_transactionsLock;
    std::map<std::thread::id, std::shared_ptr<SqliteConnection>> m_transactions;
};
