// The updater's version order (Semantic Versioning 2.0.0 precedence) and the record of a loaded feed.
#include "core/Appcast.h"
#include "core/SemanticVersion.h"
#include "core/VTRLUpdaterDelegate.h"
#include "core/VTRLVersionComparator.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

using vt::test::CapturingLogger;
using vt::test::ScopedLogLevel;

namespace
{
// The swapped-argument check below negates the expected result, so the tests rely on ascending and
// descending being opposite numbers and on same being zero.
constexpr auto ascending = VTRLVersionComparator::ascending;
constexpr auto same = VTRLVersionComparator::same;
constexpr auto descending = VTRLVersionComparator::descending;

struct Case
{
    const char* first;
    const char* second;
    // What compareVersion must answer for (first, second): ascending when first is the older
    // version, descending when it is the newer one.
    VTRLVersionComparator::ComparisonResult expected;
};
} // namespace

TEST (VersionComparison, SemanticVersioningPrecedence)
{
    // Each row is checked in both directions. In "1.2.3-alpha.10" against "1.2.3-alpha.2" the last
    // identifiers are compared as the numbers 10 and 2, so the answer is descending, although as
    // text "10" sorts before "2". The row with 18446744073709551616 holds 2^64, one more than an
    // unsigned 64-bit integer can store, so converting the parts to such an integer would break
    // it.
    const Case cases[] = {
        { "1.2.3", "1.2.4", ascending },
        { "2.0.0", "1.9.9", descending },
        { "1.2.3-beta.1", "1.2.3", ascending },
        { "1.2.3-alpha", "1.2.3-alpha.1", ascending },
        { "1.2.3-alpha.10", "1.2.3-alpha.2", descending },
        { "1.2.3-1", "1.2.3-alpha", ascending },
        { "1.2.3+build.7", "1.2.3", same },
        // Numbers compare numerically, whatever their length.
        { "1.10.0", "1.9.0", descending },
        { "0.0.1", "0.0.10", ascending },
        { "18446744073709551616.0.0", "18446744073709551615.0.0", descending },
        // The chain of the versioning rules' own example.
        { "1.0.0-alpha", "1.0.0-alpha.1", ascending },
        { "1.0.0-alpha.1", "1.0.0-alpha.beta", ascending },
        { "1.0.0-alpha.beta", "1.0.0-beta", ascending },
        { "1.0.0-beta", "1.0.0-beta.2", ascending },
        { "1.0.0-beta.2", "1.0.0-beta.11", ascending },
        { "1.0.0-beta.11", "1.0.0-rc.1", ascending },
        { "1.0.0-rc.1", "1.0.0", ascending },
        // ASCII order: upper case before lower case, hyphen before digits.
        { "1.0.0-Beta", "1.0.0-alpha", ascending },
        { "1.0.0-a-b", "1.0.0-a0", ascending },
        { "1.8.0+715598789", "1.8.0+1", same },
        { "1.8.0-rc.1+b", "1.8.0-rc.1+c", same },
        { "3.0.0", "3.0.0", same },
    };

    const VTRLVersionComparator comparator;
    // With the log level at TracePlus, the empty log asserted after the loop also shows that
    // comparing valid versions writes nothing at that level.
    const ScopedLogLevel level (LogLevel::TracePlus);
    CapturingLogger log;

    for (const auto& c : cases)
    {
        EXPECT_EQ (comparator.compareVersion (juce::String (c.first), juce::String (c.second)), c.expected)
            << c.first << " vs " << c.second;
        // The order is antisymmetric.
        EXPECT_EQ (comparator.compareVersion (juce::String (c.second), juce::String (c.first)), -c.expected)
            << c.second << " vs " << c.first;
    }

    EXPECT_TRUE (log.getRecords().isEmpty());
}

TEST (VersionComparison, MissingTextAnswersSameWithoutALogLine)
{
    const VTRLVersionComparator comparator;
    const ScopedLogLevel level (LogLevel::TracePlus);
    CapturingLogger log;

    // An absent version is a normal case and stays silent. An empty string is not the same as an
    // absent one: it is in the invalid list of the next test and costs an error line.
    EXPECT_EQ (comparator.compareVersion (std::nullopt, juce::String ("1.2.3")), same);
    EXPECT_EQ (comparator.compareVersion (juce::String ("1.2.3"), std::nullopt), same);
    EXPECT_EQ (comparator.compareVersion (std::nullopt, std::nullopt), same);
    EXPECT_TRUE (log.getRecords().isEmpty());
}

TEST (VersionComparison, InvalidVersionAnswersSameWithOneErrorLineNamingBoth)
{
    // The texts break different rules: "1.2" has too few numbers, "01.2.3" a leading zero,
    // "1.2.3-01" a leading zero in a numeric pre-release identifier, "1.2.3-a..b" an empty
    // identifier, and "1.2.3-a+b+c" a second plus sign.
    const char* invalid[] = { "1.2",      "1.2.3.4",    "",           "v1.2.3",  "01.2.3", "1.02.3", "1.2.3-", "1.2.3+",
                              "1.2.3-01", "1.2.3-a..b", "1.2.3+a..b", "1.2.3-ä", " 1.2.3", "1.2.-3", "a.b.c",  "1.2.3-a+b+c" };

    const VTRLVersionComparator comparator;
    const ScopedLogLevel level (LogLevel::Error);

    for (const auto* text : invalid)
    {
        // A new logger for each text, so that the count of one record below belongs to this text
        // alone.
        CapturingLogger log;
        // fromUTF8 is needed for the entry with "ä": the plain juce::String constructor expects
        // ASCII. The answer "same" means that an unreadable version is never taken for an update.
        EXPECT_EQ (comparator.compareVersion (juce::String::fromUTF8 (text), juce::String ("1.2.3")), same) << text;

        const auto records = log.getRecords();
        ASSERT_EQ (records.size(), 1) << text;
        // Both texts must appear in the order they were passed. The reason that follows the last
        // colon is left unchecked.
        EXPECT_TRUE (records[0].contains ("[Error]\nError while trying to compare versions " + juce::String::fromUTF8 (text)
                                          + " and 1.2.3: "))
            << records[0];
    }

    // Leading zeros are allowed in build metadata only.
    EXPECT_NO_THROW (SemanticVersion::parse ("1.2.3+007"));
}

TEST (VersionComparison, LoadedFeedIsLoggedOneDebugLineAndOneTraceLinePerItem)
{
    juce::String error;
    // The three items differ in where their version stands: First has it as an attribute of the
    // enclosure, Second as an element of its own, and Third has none.
    const auto appcast = Appcast::parse (R"(<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0" xmlns:vt="https://velkora.example/xmlns/update">
  <channel>
    <title>Velkora Harbex</title>
    <item>
      <title>First</title>
      <pubDate>Tue, 12 Mar 2024 10:00:00 +0000</pubDate>
      <enclosure url="https://downloads.velkora.example/a.tar.gz" vt:version="1.9.0+1" vt:shortVersionString="1.9.0"/>
    </item>
    <item>
      <title>Second</title>
      <vt:version>1.8.0</vt:version>
      <enclosure url="https://downloads.velkora.example/b.tar.gz"/>
    </item>
    <item><title>Third</title></item>
  </channel>
</rss>)",
                                         error);
    ASSERT_TRUE (appcast.has_value()) << error;
    ASSERT_EQ (appcast->items.size(), 3);
    EXPECT_EQ (appcast->items[1].versionString, juce::String ("1.8.0"));
    // An item without a version is kept in the list, with an empty optional rather than an empty
    // string.
    EXPECT_FALSE (appcast->items[2].versionString.has_value());

    auto& delegate = VTRLUpdaterDelegate::sharedUpdaterDelegate();
    EXPECT_EQ (&delegate, &VTRLUpdaterDelegate::sharedUpdaterDelegate());

    const ScopedLogLevel level (LogLevel::Trace);
    CapturingLogger log;
    // The updater itself is not looked at.
    delegate.didFinishLoadingAppcast (nullptr, *appcast);

    const auto records = log.getRecords();
    // One Debug line for the feed and one Trace line for each of its three items: 1 + 3 = 4.
    ASSERT_EQ (records.size(), 4);
    EXPECT_TRUE (records[0].contains ("[Debug]\nFinished loading appcast. Received 3 items: \n"));
    // The labels do not follow the feed's names: "Version" shows vt:version (1.9.0+1), while
    // "Build Version" shows vt:shortVersionString (1.9.0).
    EXPECT_TRUE (records[1].contains ("[Trace]\nTitle: First\nVersion: 1.9.0+1\nBuild Version: 1.9.0\n"
                                      "Date: Tue, 12 Mar 2024 10:00:00 +0000\nURL: https://downloads.velkora.example/a.tar.gz\n"))
        << records[1];
    EXPECT_TRUE (records[2].contains ("[Trace]\nTitle: Second\nVersion: 1.8.0\n"));
    EXPECT_TRUE (records[3].contains ("[Trace]\nTitle: Third\n"));

    // At level Debug only the count is written.
    VTLogger::currentLogLevel = LogLevel::Debug;
    // Without this the four records of the first call would be counted again, giving 5 instead of
    // 1.
    log.clear();
    delegate.didFinishLoadingAppcast (nullptr, *appcast);
    EXPECT_EQ (log.getRecords().size(), 1);
}

TEST (VersionComparison, TextsThatAreNoFeedAreRefusedWithAReason)
{
    // 100,000 opening tags of six characters, about 600 KB, and none of them closed: the text is
    // malformed as well as deep.
    const auto deep = "<rss><channel>" + juce::String::repeatedString ("<item>", 100000) + "</channel></rss>";

    for (const auto& text : { juce::String(), juce::String ("<html><body>no</body></html>"),
                              juce::String ("<rss version=\"2.0\"></rss>"), juce::String ("<rss><channel>"), deep })
    {
        // Declared inside the loop, so that a reason left by one text cannot satisfy the check for
        // the next.
        juce::String error;
        EXPECT_FALSE (Appcast::parse (text, error).has_value()) << text.substring (0, 40);
        EXPECT_TRUE (error.isNotEmpty()) << text.substring (0, 40);
    }
}
