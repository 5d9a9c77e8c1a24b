#include "database/OrmStorage.h"

#include <algorithm>
#include <cctype>

namespace
{
/** The class of a declared SQL type, after SQLite's own affinity rules; "" for a name that fits none. */
std::string typeClass (std::string type)
{
    std::transform (type.begin(), type.end(), type.begin(),
                    [] (unsigned char ch) { return static_cast<char> (std::toupper (ch)); });

    if (type.find ("INT") != std::string::npos)
        return "integer";

    if (type.find ("CHAR") != std::string::npos || type.find ("CLOB") != std::string::npos
        || type.find ("TEXT") != std::string::npos)
        return "text";

    if (type.empty() || type.find ("BLOB") != std::string::npos)
        return "blob";

    if (type.find ("REAL") != std::string::npos || type.find ("FLOA") != std::string::npos
        || type.find ("DOUB") != std::string::npos)
        return "real";

    return {};
}

struct FileColumn
{
    std::string name;
    std::string type;
    bool notNull;
    bool hasDefault;
    int primaryKeyPosition;
};

std::vector<FileColumn> fileColumns (SqliteConnection& connection, const std::string& table)
{
    std::vector<FileColumn> columns;
    auto statement = connection.prepare ("PRAGMA table_info(" + orm::quoted (table) + ")");

    // cid, name, type, notnull, dflt_value, pk
    while (statement.step())
        columns.push_back ({ statement.getText (1), statement.getText (2), statement.getInt64 (3) != 0, !statement.isNull (4),
                             static_cast<int> (statement.getInt64 (5)) });

    return columns;
}

bool objectExists (SqliteConnection& connection, const std::string& name)
{
    auto statement = connection.prepare ("SELECT 1 FROM sqlite_master WHERE name = ?1");
    statement.bind (1, name);
    return statement.step();
}

std::string addColumnSql (const std::string& table, const orm::ColumnInfo& column)
{
    // A UNIQUE constraint cannot be added to an existing table.
    std::string sql = "ALTER TABLE " + orm::quoted (table) + " ADD COLUMN " + orm::quoted (column.name) + " " + column.type;

    if (column.defaultValue)
        sql += " DEFAULT " + *column.defaultValue;

    if (column.notNull)
        sql += " NOT NULL";

    return sql;
}
} // namespace

OrmStorage::OrmStorage (std::string path, std::vector<orm::TableInfo> tables, int busyTimeoutMs)
    : m_path (std::move (path)), m_tables (std::move (tables)), m_busyTimeoutMs (busyTimeoutMs)
{
}

OrmStorage::OrmStorage (const OrmStorage& other)
    : m_path (other.m_path), m_tables (other.m_tables), m_busyTimeoutMs (other.m_busyTimeoutMs)
{
}

OrmStorage& OrmStorage::operator= (const OrmStorage& other)
{
    if (this != &other)
    {
        m_path = other.m_path;
        m_tables = other.m_tables;
        m_busyTimeoutMs = other.m_busyTimeoutMs;
    }

    return *this;
}

OrmStorage::~OrmStorage() = default;

std::shared_ptr<SqliteConnection> OrmStorage::transactionConnection()
{
    const std::scoped_lock sl (m_transactionsLock);
    const auto it = m_transactions.find (std::this_thread::get_id());
    return it != m_transactions.end() ? it->second : nullptr;
}

void OrmStorage::withConnection (const std::function<void (SqliteConnection&)>& function)
{
    if (auto connection = transactionConnection())
    {
        function (*connection);
        return;
    }

    SqliteConnection connection (m_path, m_busyTimeoutMs);
    function (connection);
}

void OrmStorage::runStatement (SqliteConnection& connection, const std::string& sql, const std::vector<SqlValue>& values)
{
    auto statement = connection.prepare (sql);
    statement.bindAll (values);

    while (statement.step())
    {
    }
}

void OrmStorage::execute (const std::string& sql, const std::vector<SqlValue>& values)
{
    withConnection ([&] (SqliteConnection& connection) { runStatement (connection, sql, values); });
}

bool OrmStorage::transaction (const std::function<bool()>& body)
{
    if (auto open = transactionConnection())
    {
        // Refused by SQLite ("cannot start a transaction within a transaction"), as on any single connection.
        open->execute ("BEGIN TRANSACTION");
    }

    auto connection = std::make_shared<SqliteConnection> (m_path, m_busyTimeoutMs);
    connection->execute ("BEGIN TRANSACTION");

    const auto thread = std::this_thread::get_id();
    {
        const std::scoped_lock sl (m_transactionsLock);
        m_transactions[thread] = connection;
    }

    // Whatever happens below, this thread's transaction ends here; closing a connection whose COMMIT or
    // ROLLBACK failed rolls the transaction back.
    struct Unregister
    {
        OrmStorage& storage;
        std::thread::id thread;

        ~Unregister()
        {
            const std::scoped_lock sl (storage.m_transactionsLock);
            storage.m_transactions.erase (thread);
        }
    } unregister { *this, thread };

    bool commit = false;

    try
    {
        commit = body();
    }
    catch (...)
    {
        try
        {
            connection->execute ("ROLLBACK");
        }
        catch (const std::system_error&)
        {
        }

        throw;
    }

    connection->execute (commit ? "COMMIT" : "ROLLBACK");
    return commit;
}

int OrmStorage::user_version()
{
    int version = 0;
    withConnection (
        [&version] (SqliteConnection& connection)
        {
            auto statement = connection.prepare ("PRAGMA user_version");

            if (statement.step())
                version = static_cast<int> (statement.getInt64 (0));
        });
    return version;
}

void OrmStorage::set_user_version (int version)
{
    execute ("PRAGMA user_version = " + std::to_string (version), {});
}

std::map<std::string, SyncResult> OrmStorage::sync_schema()
{
    std::map<std::string, SyncResult> results;
    withConnection (
        [&] (SqliteConnection& connection)
        {
            for (const auto& table : m_tables)
                results[table.name] = syncTable (connection, table);
        });
    return results;
}

// The table in the file is compared with its declaration by column name. For a column in both: the type
// class, NOT NULL, whether a default exists and the key position. The first rule that applies decides:
//  1. no table: create it;
//  2. a column in both differs: drop and create (rows lost);
//  3. a missing declared column is NOT NULL without default: drop and create (rows lost);
//  4. only missing columns, all nullable or defaulted: add them;
//  5. only undeclared columns: rebuild without them, keeping the rows;
//  6. both: rebuild to the declaration, copying the common columns;
//  7. otherwise leave the table as it is.
SyncResult OrmStorage::syncTable (SqliteConnection& connection, const orm::TableInfo& table)
{
    const auto existing = fileColumns (connection, table.name);

    if (existing.empty())
    {
        connection.execute (table.createSql (table.name));
        return SyncResult::newTableCreated;
    }

    std::vector<const orm::ColumnInfo*> missing;
    std::vector<std::string> common;
    bool differs = false;

    for (const auto& declared : table.columns)
    {
        const auto it
            = std::find_if (existing.begin(), existing.end(), [&] (const FileColumn& c) { return c.name == declared.name; });

        if (it == existing.end())
        {
            missing.push_back (&declared);
            continue;
        }

        common.push_back (declared.name);
        const auto fileClass = typeClass (it->type);

        if (fileClass.empty() || fileClass != typeClass (declared.type) || it->notNull != declared.notNull
            || it->hasDefault != declared.defaultValue.has_value() || it->primaryKeyPosition != declared.primaryKeyPosition)
            differs = true;
    }

    const bool missingRequired
        = std::any_of (missing.begin(), missing.end(), [] (auto* c) { return c->notNull && !c->defaultValue; });
    const bool extra = std::any_of (
        existing.begin(), existing.end(),
        [&] (const FileColumn& c)
        { return std::none_of (table.columns.begin(), table.columns.end(), [&] (const auto& d) { return d.name == c.name; }); });

    if (differs || missingRequired)
    {
        connection.execute ("DROP TABLE " + orm::quoted (table.name));
        connection.execute (table.createSql (table.name));
        return SyncResult::droppedAndRecreated;
    }

    if (!missing.empty() && !extra)
    {
        for (const auto* column : missing)
            connection.execute (addColumnSql (table.name, *column));

        return SyncResult::newColumnsAdded;
    }

    if (!extra)
        return SyncResult::alreadyInSync;

    std::string temporary = table.name + "_vt_rebuild";

    for (int n = 2; objectExists (connection, temporary); ++n)
        temporary = table.name + "_vt_rebuild" + std::to_string (n);

    std::string names;

    for (const auto& name : common)
        names += (names.empty() ? "" : ", ") + orm::quoted (name);

    // One transaction, so that an interruption never leaves the rows only in the temporary table.
    connection.execute ("BEGIN");

    try
    {
        connection.execute (table.createSql (temporary));

        if (!names.empty())
            connection.execute ("INSERT INTO " + orm::quoted (temporary) + " (" + names + ") SELECT " + names + " FROM "
                                + orm::quoted (table.name));

        connection.execute ("DROP TABLE " + orm::quoted (table.name));
        connection.execute ("ALTER TABLE " + orm::quoted (temporary) + " RENAME TO " + orm::quoted (table.name));
        connection.execute ("COMMIT");
    }
    catch (const std::system_error&)
    {
        sqlite3_exec (connection.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }

    return missing.empty() ? SyncResult::oldColumnsRemoved : SyncResult::newColumnsAddedAndOldColumnsRemoved;
}
