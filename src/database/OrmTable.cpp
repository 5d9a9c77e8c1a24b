/*
 * Produces the SQL text for table declarations and for the tail of a query. createSql serves both
 * new tables and the temporary ones of a schema rebuild, hence its separate name argument.
 * Clauses::toSql returns text with a leading space, or nothing when no clause is set, so callers
 * append it straight after the table name.
 */
#include "database/OrmTable.h"

#include <algorithm>

#include "database/OrmQuery.h"

namespace orm
{
std::string quoted (const std::string& identifier)
{
    std::string result = "\"";

    for (const auto character : identifier)
    {
        result += character;

        // The second quote keeps the identifier from ending early: a"b becomes "a""b".
        if (character == '"')
            result += '"';
    }

    return result + "\"";
}

std::string TableInfo::createSql (const std::string& tableName) const
{
    std::string sql = "CREATE TABLE " + quoted (tableName) + " (";
    std::vector<const ColumnInfo*> keys;

    for (const auto& column : columns)
        if (column.primaryKeyPosition > 0)
            keys.push_back (&column);

    const bool compositeKey = keys.size() > 1;

    for (size_t i = 0; i < columns.size(); ++i)
    {
        const auto& column = columns[i];
        sql += (i == 0 ? "" : ", ") + quoted (column.name) + " " + column.type;

        // SQLite accepts only one inline PRIMARY KEY per table, so a composite key waits for the
        // table constraint below.
        if (column.primaryKeyPosition > 0 && !compositeKey)
            sql += " PRIMARY KEY";

        // Must directly follow PRIMARY KEY, or SQLite rejects the statement.
        if (column.autoincrement)
            sql += " AUTOINCREMENT";

        if (column.unique)
            sql += " UNIQUE";

        if (column.defaultValue)
            sql += " DEFAULT " + *column.defaultValue;

        if (column.notNull)
            sql += " NOT NULL";
    }

    if (compositeKey)
    {
        // Keys were collected in column order. PackSoundMapping gives packId (2), fileId (1),
        // which sorts to PRIMARY KEY("fileId", "packId").
        std::sort (keys.begin(), keys.end(), [] (auto* a, auto* b) { return a->primaryKeyPosition < b->primaryKeyPosition; });
        sql += ", PRIMARY KEY(";

        for (size_t i = 0; i < keys.size(); ++i)
            sql += (i == 0 ? "" : ", ") + quoted (keys[i]->name);

        sql += ")";
    }

    return sql + ")";
}

Expression Clauses::toSql() const
{
    Expression result;

    // Text and values grow together, so the nth "?" meets the nth bound value.
    auto append = [&result] (const std::string& keyword, const Expression& expression)
    {
        result.sql += keyword + expression.sql;
        result.values.insert (result.values.end(), expression.values.begin(), expression.values.end());
    };

    if (where)
        append (" WHERE ", *where);

    for (size_t i = 0; i < groupBy.size(); ++i)
        result.sql += (i == 0 ? " GROUP BY " : ", ") + groupBy[i];

    if (having)
        append (" HAVING ", *having);

    for (size_t i = 0; i < orderBy.size(); ++i)
        result.sql += (i == 0 ? " ORDER BY " : ", ") + orderBy[i];

    if (limit)
        append (" LIMIT ", Expression { "?", { SqlValue (*limit) } });

    return result;
}
} // namespace orm
