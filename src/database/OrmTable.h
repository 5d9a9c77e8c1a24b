#pragma once

#include "database/SqlValue.h"
#include "database/SqliteConnection.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace orm
{
/** The column declaration as the file's schema knows it. */
struct ColumnInfo
{
    std::string name;
    /** The declared SQL type: "INTEGER", "TEXT" or "REAL". */
    std::string type;
    bool notNull = true;
    bool unique = false;
    bool autoincrement = false;
    /** The default's SQL text, when the column has one. */
    std::optional<std::string> defaultValue;
    /** 1-based position in the primary key; 0 when the column is not part of it. */
    int primaryKeyPosition = 0;
};

/** One declared table, without its record type: what the schema synchronisation compares. */
struct TableInfo
{
    std::string name;
    std::vector<ColumnInfo> columns;

    /** The CREATE TABLE text of the declaration under the given name. */
    std::string createSql (const std::string& tableName) const;
};

/** Quotes an identifier for SQL text: "name", inner quotes doubled. */
std::string quoted (const std::string& identifier);

//==============================================================================
/** Constraints given to make_column. */
struct PrimaryKey
{
};
struct Autoincrement
{
};
struct Unique
{
};
struct Default
{
    std::string sql;
};

template <typename T> struct FieldTraits
{
    static constexpr bool nullable = false;
    using Value = T;
};

template <typename T> struct FieldTraits<std::optional<T>>
{
    static constexpr bool nullable = true;
    using Value = T;
};

template <typename T> const char* sqlTypeOf()
{
    if constexpr (std::is_integral_v<T> || std::is_enum_v<T>)
        return "INTEGER";
    else if constexpr (std::is_floating_point_v<T>)
        return "REAL";
    else
        return "TEXT";
}

template <typename T> T readColumn (const SqliteStatement& statement, int column)
{
    if constexpr (std::is_same_v<T, bool>)
        return statement.getInt64 (column) != 0;
    else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>)
        return static_cast<T> (statement.getInt64 (column));
    else if constexpr (std::is_floating_point_v<T>)
        return static_cast<T> (statement.getDouble (column));
    else
        return statement.getText (column);
}

/** A column of a record type: its declaration and how to read and write the field. */
template <typename Record> struct Column : ColumnInfo
{
    /** The field's byte offset in the record, which identifies the column for a member pointer. */
    std::size_t offset = 0;
    std::function<SqlValue (const Record&)> get;
    std::function<void (Record&, const SqliteStatement&, int)> set;
};

/** The byte offset of a field; records are plain structures. */
template <typename Record, typename Field> std::size_t offsetOf (Field Record::*member)
{
    static const Record probe {};
    return static_cast<std::size_t> (reinterpret_cast<const char*> (&(probe.*member)) - reinterpret_cast<const char*> (&probe));
}

template <typename Record, typename Field, typename... Constraints>
Column<Record> make_column (std::string name, Field Record::*member, Constraints... constraints)
{
    using Traits = FieldTraits<Field>;
    Column<Record> column;
    column.name = std::move (name);
    column.type = sqlTypeOf<typename Traits::Value>();
    column.notNull = !Traits::nullable;
    column.offset = offsetOf (member);
    column.get = [member] (const Record& record) { return toSqlValue (record.*member); };
    column.set = [member] (Record& record, const SqliteStatement& statement, int index)
    {
        if constexpr (Traits::nullable)
        {
            if (statement.isNull (index))
                record.*member = std::nullopt;
            else
                record.*member = readColumn<typename Traits::Value> (statement, index);
        }
        else
        {
            record.*member = readColumn<Field> (statement, index);
        }
    };

    auto apply = [&column] (const auto& constraint)
    {
        using C = std::decay_t<decltype (constraint)>;
        if constexpr (std::is_same_v<C, PrimaryKey>)
            column.primaryKeyPosition = 1;
        else if constexpr (std::is_same_v<C, Autoincrement>)
            column.autoincrement = true;
        else if constexpr (std::is_same_v<C, Unique>)
            column.unique = true;
        else if constexpr (std::is_same_v<C, Default>)
            column.defaultValue = constraint.sql;
    };
    (apply (constraints), ...);
    static_cast<void> (apply); // no constraints given
    return column;
}

/** A table declared over a record type, columns in the order of the file. */
template <typename Record> class Table
{
public:
    Table (std::string name, std::vector<Column<Record>> columns) : m_columns (std::move (columns))
    {
        m_info.name = std::move (name);
        refreshInfo();
    }

    /** Declares a primary key over several columns, in this order. */
    Table& primaryKey (const std::vector<std::string>& names)
    {
        for (auto& column : m_columns)
            column.primaryKeyPosition = 0;

        for (size_t i = 0; i < names.size(); ++i)
            for (auto& column : m_columns)
                if (column.name == names[i])
                    column.primaryKeyPosition = static_cast<int> (i + 1);

        refreshInfo();
        return *this;
    }

    const std::string& name() const noexcept { return m_info.name; }
    const TableInfo& info() const noexcept { return m_info; }
    const std::vector<Column<Record>>& columns() const noexcept { return m_columns; }

    /** The column of a field; throws std::logic_error for a field that is not mapped. */
    template <typename Field> const Column<Record>& columnFor (Field Record::*member) const
    {
        const auto offset = offsetOf (member);

        for (const auto& column : m_columns)
            if (column.offset == offset)
                return column;

        throw std::logic_error ("field not mapped in table " + name());
    }

    /** The key columns in key order. */
    std::vector<const Column<Record>*> keyColumns() const
    {
        std::vector<const Column<Record>*> keys;

        for (int position = 1;; ++position)
        {
            const Column<Record>* found = nullptr;

            for (const auto& column : m_columns)
                if (column.primaryKeyPosition == position)
                    found = &column;

            if (found == nullptr)
                return keys;

            keys.push_back (found);
        }
    }

private:
    void refreshInfo() { m_info.columns.assign (m_columns.begin(), m_columns.end()); }

    TableInfo m_info;
    std::vector<Column<Record>> m_columns;
};

/** The declaration of the table of a record type; specialised by the schema for each record it maps. */
template <typename Record> const Table<Record>& tableOf();
} // namespace orm
