/*
 * Builds the conditions and clauses of a query from C++ expressions, keeping the SQL text apart
 * from the values bound to it. A mapped field becomes a ColumnRef, a comparison turns that into an
 * Expression with one placeholder, and the logical operators join expressions while keeping their
 * values in placeholder order. The clause functions wrap the results in types of their own, which
 * makeClauses sorts into a single Clauses object. Its toSql then yields the final text and values.
 */
#pragma once

#include "database/OrmTable.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orm
{
/** A piece of SQL with "?" placeholders and the values bound to them, in order. Values never enter the text. */
struct Expression
{
    std::string sql;
    std::vector<SqlValue> values;
};

/** A column (or an aggregate of one) in a condition. */
struct ColumnRef
{
    // Goes into the SQL text as it stands, so it must come from c or count and never from user
    // input.
    std::string sql;
};

/** The column of a mapped field: c(&SoundFile::fileName). */
template <typename Record, typename Field> ColumnRef c (Field Record::*member)
{
    // The name carries no table, so it is meant for queries on the one table that maps the field.
    return { quoted (tableOf<Record>().columnFor (member).name) };
}

/** COUNT(column). */
inline ColumnRef count (const ColumnRef& column)
{
    // SQL's COUNT of a column skips rows where it is NULL.
    return { "COUNT(" + column.sql + ")" };
}

namespace detail
{
// The operator becomes part of the text, so pass only fixed strings; the value is bound. Column x
// with "=" and 5 gives "x = ?" and the value 5.
template <typename T> Expression compare (const ColumnRef& column, const char* op, const T& value)
{
    return { column.sql + " " + op + " ?", { toSqlValue (value) } };
}

inline Expression join (const Expression& a, const char* op, const Expression& b)
{
    // The parentheses keep the grouping of the C++ expression whatever SQL's own precedence: (p ||
    // q) && r becomes "((p) OR (q)) AND (r)".
    Expression result { "(" + a.sql + ") " + op + " (" + b.sql + ")", a.values };
    // The values of b must follow those of a, as its placeholders do in the text; otherwise they
    // would be bound to the wrong conditions.
    result.values.insert (result.values.end(), b.values.begin(), b.values.end());
    return result;
}
} // namespace detail

template <typename T> Expression operator== (const ColumnRef& column, const T& value)
{
    return detail::compare (column, "=", value);
}
template <typename T> Expression operator!= (const ColumnRef& column, const T& value)
{
    return detail::compare (column, "<>", value);
}
template <typename T> Expression operator<(const ColumnRef& column, const T& value)
{
    return detail::compare (column, "<", value);
}
template <typename T> Expression operator<= (const ColumnRef& column, const T& value)
{
    return detail::compare (column, "<=", value);
}
template <typename T> Expression operator> (const ColumnRef& column, const T& value)
{
    return detail::compare (column, ">", value);
}
template <typename T> Expression operator>= (const ColumnRef& column, const T& value)
{
    return detail::compare (column, ">=", value);
}

// Being overloaded, && and || do not short-circuit: both sides are always built.
inline Expression operator&& (const Expression& a, const Expression& b)
{
    return detail::join (a, "AND", b);
}
inline Expression operator|| (const Expression& a, const Expression& b)
{
    return detail::join (a, "OR", b);
}

// Needed because "= NULL" is never true in SQL. It has no placeholder and so no value.
inline Expression is_null (const ColumnRef& column)
{
    return { column.sql + " IS NULL", {} };
}

//==============================================================================
/** The clauses of a select, a count or a delete with conditions. */
struct Clauses
{
    std::optional<Expression> where;
    std::vector<std::string> groupBy;
    std::optional<Expression> having;
    std::vector<std::string> orderBy;
    // Optional, so that a limit of 0 differs from no limit.
    std::optional<long long> limit;

    /** The text after FROM <table>, and the values bound to it in order. */
    Expression toSql() const;
};

// Where and having both carry an Expression; separate types let overloading choose the right
// addClause.
struct WhereClause
{
    Expression condition;
};
struct GroupByClause
{
    ColumnRef column;
};
struct HavingClause
{
    Expression condition;
};
struct OrderByClause
{
    ColumnRef column;
    bool descending;
};
struct LimitClause
{
    long long count;
};

inline WhereClause where (Expression condition)
{
    return { std::move (condition) };
}
inline GroupByClause group_by (ColumnRef column)
{
    return { std::move (column) };
}
inline HavingClause having (Expression condition)
{
    return { std::move (condition) };
}
inline OrderByClause order_by (ColumnRef column, bool descending = false)
{
    return { std::move (column), descending };
}
inline LimitClause limit (long long count)
{
    return { count };
}

inline void addClause (Clauses& clauses, WhereClause clause)
{
    // A second where replaces the first, so combine conditions with && in one call.
    clauses.where = std::move (clause.condition);
}
inline void addClause (Clauses& clauses, GroupByClause clause)
{
    // Repeated calls add up, and their order is the order of the columns.
    clauses.groupBy.push_back (clause.column.sql);
}
inline void addClause (Clauses& clauses, HavingClause clause)
{
    clauses.having = std::move (clause.condition);
}
inline void addClause (Clauses& clauses, OrderByClause clause)
{
    clauses.orderBy.push_back (clause.column.sql + (clause.descending ? " DESC" : " ASC"));
}
inline void addClause (Clauses& clauses, LimitClause clause)
{
    clauses.limit = clause.count;
}

template <typename... Parts> Clauses makeClauses (Parts&&... parts)
{
    // The parts are added from left to right. Different clauses may come in any sequence; with no
    // parts, all fields stay empty.
    Clauses clauses;
    (addClause (clauses, std::forward<Parts> (parts)), ...);
    return clauses;
}
} // namespace orm
