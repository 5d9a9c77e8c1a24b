#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>

/** One value bound to a statement parameter: SQL NULL, a 64-bit integer, a real or UTF-8 text. */
using SqlValue = std::variant<std::nullptr_t, long long, double, std::string>;

/** The SqlValue of a field or argument of a supported type. */
template <typename T> SqlValue toSqlValue (const T& value)
{
    if constexpr (std::is_same_v<T, bool>)
        return SqlValue (static_cast<long long> (value ? 1 : 0));
    else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>)
        return SqlValue (static_cast<long long> (value));
    else if constexpr (std::is_floating_point_v<T>)
        return SqlValue (static_cast<double> (value));
    else if constexpr (std::is_same_v<T, std::nullptr_t>)
        return SqlValue (nullptr);
    else if constexpr (std::is_convertible_v<T, std::string>)
        return SqlValue (std::string (value));
    else
        return value.has_value() ? toSqlValue (*value) : SqlValue (nullptr);
}
