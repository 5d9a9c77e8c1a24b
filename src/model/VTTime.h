#pragma once

#include <juce_core/juce_core.h>

/** A UTC time stamp: one signed count of milliseconds since 1970-01-01 00:00:00 UTC.

    Reads the date-time text of the service, of the local database and of the entities' own JSON
    ("YYYY-MM-DD hh:mm:ss", a blank before the time, optional separators, fraction and zone) and prints
    it back in one fixed form. Text that cannot be read gives 0, which callers take as no time at all. */
class VTTime
{
public:
    /** The instant 0. */
    VTTime() = default;

    /** The instant of the millisecond count. */
    VTTime (juce::int64 milliseconds) noexcept : time (milliseconds) { }

    /** Parses the text; unreadable text gives 0. */
    explicit VTTime (const juce::String& text);

    /** The current time: the system clock's seconds × 1000 plus its microseconds ÷ 1000. */
    static VTTime now();

    /** The instant as "YYYY-MM-DD hh:mm:ss" of its UTC fields (the year without leading zeros, the
        milliseconds dropped, no zone). Independent of the machine's time zone. */
    juce::String toString() const;

    /** The same form with the milliseconds appended as ".mmm" when they are not 0, so that the text reads back
        to the same millisecond (for times that are compared exactly, such as a file's last modification). */
    juce::String toStringWithMilliseconds() const;

    bool operator== (const VTTime& other) const noexcept { return time == other.time; }
    bool operator!= (const VTTime& other) const noexcept { return time != other.time; }
    bool operator<(const VTTime& other) const noexcept { return time < other.time; }
    bool operator> (const VTTime& other) const noexcept { return time > other.time; }
    bool operator<= (const VTTime& other) const noexcept { return time <= other.time; }
    bool operator>= (const VTTime& other) const noexcept { return time >= other.time; }

    /** Milliseconds since 1970-01-01 00:00:00 UTC. */
    juce::int64 time = 0;
};
