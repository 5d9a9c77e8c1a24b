#include "model/VTTime.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>
#include <sys/time.h>

namespace
{
constexpr juce::int64 millisecondsPerDay = 86400000;
// From 0001-01-01 to 1970-01-01 in the proleptic Gregorian calendar.
constexpr juce::int64 epochOffset = 62135596800000;

juce::int64 floorDiv (juce::int64 a, juce::int64 b)
{
    const auto q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

juce::int64 floorMod (juce::int64 a, juce::int64 b)
{
    return a - floorDiv (a, b) * b;
}

bool isLeapYear (juce::int64 year)
{
    return (floorMod (year, 4) == 0 && floorMod (year, 100) != 0) || floorMod (year, 400) == 0;
}

/** Reads the text one code point at a time. */
class Reader
{
public:
    explicit Reader (const juce::String& text) : position (text.getCharPointer()) { }

    juce::juce_wchar peek() const { return *position; }
    bool atEnd() const { return position.isEmpty(); }
    juce::juce_wchar next() { return position.getAndAdvance(); }

    /** Reads exactly `count` decimal digits; false (with the position left anywhere) when one is missing. */
    bool readDigits (int count, int& value)
    {
        value = 0;

        for (int i = 0; i < count; ++i)
        {
            const auto c = peek();

            if (c < '0' || c > '9')
                return false;

            value = value * 10 + (int)(c - '0');
            ++position;
        }

        return true;
    }

    void skipIf (juce::juce_wchar c)
    {
        if (peek() == c)
            ++position;
    }

    double readDouble() { return juce::CharacterFunctions::readDoubleValue (position); }

private:
    juce::String::CharPointerType position;
};

/** Truncates toward zero to a 32-bit integer; values beyond its range stop at its ends, and NaN gives 0. */
juce::int64 truncateToInt (double value)
{
    if (std::isnan (value))
        return 0;

    return (juce::int64)juce::jlimit ((double)std::numeric_limits<int>::min(), (double)std::numeric_limits<int>::max(),
                                      std::trunc (value));
}

juce::int64 parse (const juce::String& text)
{
    Reader reader (text);
    int year = 0, month = 0, day = 0, hours = 0, minutes = 0;
    juce::int64 milliseconds = 0;

    if (!reader.readDigits (4, year))
        return 0;
    reader.skipIf ('-');

    if (!reader.readDigits (2, month))
        return 0;
    reader.skipIf ('-');

    if (!reader.readDigits (2, day))
        return 0;

    if (reader.peek() == ' ')
    {
        reader.next();

        if (!reader.readDigits (2, hours))
            return 0;
        reader.skipIf (':');

        if (!reader.readDigits (2, minutes))
            return 0;
        reader.skipIf (':');

        // Whole microseconds first, so that a fraction such as ".123" (not exact as a double) gives 123 ms.
        milliseconds = truncateToInt (std::round (reader.readDouble() * 1.0e6) / 1000.0);
    }

    if (!reader.atEnd())
    {
        const auto zone = reader.next();

        if (zone == '+' || zone == '-')
        {
            int offsetHours = 0, offsetMinutes = 0;

            if (!reader.readDigits (2, offsetHours))
                return 0;
            reader.skipIf (':');

            if (!reader.readDigits (2, offsetMinutes))
                return 0;

            const juce::int64 offset = (offsetHours * 60 + offsetMinutes) * (juce::int64)60000;
            milliseconds += zone == '+' ? -offset : offset;
        }
        else if (zone != 'Z')
        {
            return 0;
        }
    }

    // Months out of range carry into the years: month 00 is December of the year before.
    const juce::int64 fullYear = year + floorDiv (month - 1, 12);
    const int monthIndex = (int)floorMod (month - 1, 12);

    static constexpr int daysBeforeMonth[] = { 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334 };
    const auto y = fullYear - 1;
    juce::int64 days = 365 * y + floorDiv (y, 4) - floorDiv (y, 100) + floorDiv (y, 400);
    days += daysBeforeMonth[monthIndex];

    if (monthIndex >= 2 && isLeapYear (fullYear))
        ++days;

    days += day - 1;

    return days * millisecondsPerDay + hours * (juce::int64)3600000 + minutes * (juce::int64)60000 + milliseconds - epochOffset;
}

} // namespace

VTTime::VTTime (const juce::String& text) : time (parse (text))
{
}

VTTime VTTime::now()
{
    timeval tv {};
    gettimeofday (&tv, nullptr);
    return VTTime ((juce::int64)tv.tv_sec * 1000 + tv.tv_usec / 1000);
}

namespace
{
/** The text of toString (with the milliseconds, when asked and not zero) written into `out`; its length, or 0
    when the time cannot be shown. */
int formatTime (juce::int64 time, bool withMilliseconds, char* out, size_t size)
{
    const time_t seconds = (time_t)floorDiv (time, 1000);
    std::tm fields {};

    // The reentrant conversion: entities are written to JSON on several threads at once.
    if (gmtime_r (&seconds, &fields) == nullptr)
        return 0;

    const auto milliseconds = (int)floorMod (time, 1000);
    const auto year = (long long)fields.tm_year + 1900;
    const bool showMilliseconds = withMilliseconds && milliseconds != 0;

    // Four-digit years, nearly every time there is, written digit by digit.
    if (year >= 1000 && year <= 9999 && size >= 24)
    {
        auto put = [&out] (int at, int value, int digits)
        {
            for (int i = digits - 1; i >= 0; --i, value /= 10)
                out[at + i] = (char)('0' + value % 10);
        };

        put (0, (int)year, 4);
        out[4] = '-';
        put (5, fields.tm_mon + 1, 2);
        out[7] = '-';
        put (8, fields.tm_mday, 2);
        out[10] = ' ';
        put (11, fields.tm_hour, 2);
        out[13] = ':';
        put (14, fields.tm_min, 2);
        out[16] = ':';
        put (17, fields.tm_sec, 2);

        if (!showMilliseconds)
            return 19;

        out[19] = '.';
        put (20, milliseconds, 3);
        return 23;
    }

    const int length = showMilliseconds
                         ? std::snprintf (out, size, "%lld-%02d-%02d %02d:%02d:%02d.%03d", year, fields.tm_mon + 1,
                                          fields.tm_mday, fields.tm_hour, fields.tm_min, fields.tm_sec, milliseconds)
                         : std::snprintf (out, size, "%lld-%02d-%02d %02d:%02d:%02d", year, fields.tm_mon + 1,
                                          fields.tm_mday, fields.tm_hour, fields.tm_min, fields.tm_sec);
    return length > 0 && (size_t)length < size ? length : 0;
}
} // namespace

juce::String VTTime::toString() const
{
    char text[64];
    const int length = formatTime (time, false, text, sizeof (text));
    return juce::String (text, (size_t)length);
}

juce::String VTTime::toStringWithMilliseconds() const
{
    char text[64];
    const int length = formatTime (time, true, text, sizeof (text));
    return juce::String (text, (size_t)length);
}
