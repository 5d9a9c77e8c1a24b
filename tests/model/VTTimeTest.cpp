// Time stamps: reading the service's date-time texts and printing them back, independent of the time zone.
#include "model/VTTime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace
{
struct ParseCase
{
    const char* text;
    juce::int64 expected;
};

class VTTimeParseTest : public ::testing::TestWithParam<ParseCase>
{
};

TEST_P (VTTimeParseTest, ReadsTheText)
{
    EXPECT_EQ (VTTime (juce::String::fromUTF8 (GetParam().text)).time, GetParam().expected) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P (
    Texts, VTTimeParseTest,
    ::testing::Values (ParseCase { "2021-05-03 10:20:30", 1620037230000 }, ParseCase { "2021-05-03 10:20:30.25", 1620037230250 },
                       // Truncated, not rounded.
                       ParseCase { "2021-05-03 10:20:30.2509", 1620037230250 }, ParseCase { "2021-05-03", 1620000000000 },
                       ParseCase { "2021-05-03Z", 1620000000000 }, ParseCase { "2021-05-03 10:20:30Z", 1620037230000 },
                       ParseCase { "2021-05-03 10:20:30+02:00", 1620030030000 },
                       ParseCase { "2021-05-03 10:20:30-0230", 1620046230000 },
                       // Whatever follows the offset's minutes is ignored.
                       ParseCase { "2021-05-03 10:20:30+02:00 and more", 1620030030000 },
                       ParseCase { "20210503 102030", 1620037230000 }, ParseCase { "2021-05-03 10:20", 1620037200000 },
                       // The letter T is not accepted between date and time.
                       ParseCase { "2021-05-03T10:20:30Z", 0 }, ParseCase { "", 0 }, ParseCase { "abc", 0 },
                       // A plain count of milliseconds printed as text.
                       ParseCase { "1620037230000", 0 }, ParseCase { "2021-05-03 10:20:30 ", 0 }, ParseCase { "2021-5-03", 0 },
                       ParseCase { "2021-05-03 1:20:30", 0 }, ParseCase { "2021-05-03 10:20:30+2", 0 },
                       // Out-of-range fields carry: month 00 is December of the year before, 13 is January after.
                       ParseCase { "2021-00-15", 1607990400000 }, ParseCase { "2021-13-01", 1640995200000 },
                       // Day 00 is the last day of the month before; hour 25 is 1 o'clock of the next day.
                       ParseCase { "2021-03-00", 1614470400000 }, ParseCase { "2021-05-03 25:00:00", 1620090000000 },
                       // Leap years: 2020 has a 29th of February, 2100 does not.
                       ParseCase { "2020-03-01", 1583020800000 }, ParseCase { "2100-03-01", 4107542400000 },
                       ParseCase { "1970-01-01 00:00:00", 0 }, ParseCase { "1969-12-31 23:59:59", -1000 }));

struct PrintCase
{
    juce::int64 time;
    const char* expected;
};

class VTTimePrintTest : public ::testing::TestWithParam<PrintCase>
{
};

TEST_P (VTTimePrintTest, PrintsTheUtcFields)
{
    EXPECT_EQ (VTTime (GetParam().time).toString(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P (Instants, VTTimePrintTest,
                          ::testing::Values (PrintCase { 0, "1970-01-01 00:00:00" },
                                             // The milliseconds are dropped.
                                             PrintCase { 1620037230999, "2021-05-03 10:20:30" },
                                             PrintCase { 1583020799000, "2020-02-29 23:59:59" },
                                             PrintCase { -1, "1969-12-31 23:59:59" },
                                             // Years before 1000 have no leading zeros.
                                             PrintCase { -50000000000000, "385-07-25 07:06:40" }));

TEST (VTTimeTest, TextWithMillisecondsReadsBackExactly)
{
    // Fractions that a double does not hold exactly (".123", ".001") still give their milliseconds.
    for (const juce::int64 time :
         { 1620037230999LL, 1620037230123LL, 1620037230001LL, 1620037230100LL, 1620037230000LL, -1LL, 1700000000555LL })
    {
        const VTTime stamp (time);
        EXPECT_EQ (VTTime (stamp.toStringWithMilliseconds()).time, time) << stamp.toStringWithMilliseconds();
    }

    EXPECT_EQ (VTTime (1620037230007).toStringWithMilliseconds(), "2021-05-03 10:20:30.007");
    EXPECT_EQ (VTTime (1620037230000).toStringWithMilliseconds(), "2021-05-03 10:20:30");
}

TEST (VTTimeTest, PrintedTextReadsBackToTheSecond)
{
    const VTTime time (1620037230999);
    EXPECT_EQ (VTTime (time.toString()).time, 1620037230000);
}

TEST (VTTimeTest, TextOfAYearBefore1000DoesNotReadBack)
{
    EXPECT_EQ (VTTime (VTTime (-50000000000000).toString()).time, 0);
}

TEST (VTTimeTest, PrintingDoesNotDependOnTheTimeZone)
{
    const auto* previous = std::getenv ("TZ");
    const std::string saved = previous != nullptr ? previous : "";

    for (const char* zone : { "UTC", "America/New_York", "Asia/Kolkata", "Europe/Berlin" })
    {
        ::setenv ("TZ", zone, 1);
        ::tzset();
        EXPECT_EQ (VTTime (1620037230000).toString(), "2021-05-03 10:20:30") << zone;
        EXPECT_EQ (VTTime (juce::String ("2021-05-03 10:20:30")).time, 1620037230000) << zone;
    }

    if (previous != nullptr)
        ::setenv ("TZ", saved.c_str(), 1);
    else
        ::unsetenv ("TZ");

    ::tzset();
}

TEST (VTTimeTest, NowFollowsTheSystemClock)
{
    const auto before = juce::Time::currentTimeMillis();
    const auto now = VTTime::now().time;
    const auto after = juce::Time::currentTimeMillis();

    EXPECT_GE (now, before);
    EXPECT_LE (now, after);
}

TEST (VTTimeTest, ComparesByTheCount)
{
    EXPECT_LT (VTTime (1), VTTime (2));
    EXPECT_EQ (VTTime (5), VTTime (juce::int64 (5)));
    EXPECT_EQ (VTTime().time, 0);
}
} // namespace
