#include "library/MediaFileAnalyzer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <random>
#include <regex>
#include <thread>
#include <vector>

namespace
{
juce::StringArray tags (const std::vector<const char*>& texts)
{
    juce::StringArray result;

    for (const auto* text : texts)
        result.add (juce::String::fromUTF8 (text));

    return result;
}

MediaFileAnalyzer& withTags (MediaFileAnalyzer& analyzer, const std::vector<const char*>& texts)
{
    for (const auto* text : texts)
        analyzer.addTag (juce::String::fromUTF8 (text));

    return analyzer;
}
} // namespace

TEST (MediaFileAnalyzer, FindsTagsInOrderOfTheirFirstMatch)
{
    struct Case
    {
        std::vector<const char*> vocabulary;
        const char* text;
        juce::StringArray expected;
    };

    const Case cases[] = {
        { { "deep house", "house" }, "Deep House Loop.wav", tags ({ "deep house", "house" }) },
        { { "deep house", "house" }, "HOUSE deep", tags ({ "house" }) },
        { { "kick" }, "kickkick.wav", tags ({ "kick" }) },
        { { "bass" }, "Contrabassoon", tags ({ "bass" }) },
        { { "pad", "ad" }, "pad", tags ({ "ad", "pad" }) },
        { { "ad", "pad" }, "pad", tags ({ "ad", "pad" }) },
        // Ordered by where each first match ends, not by where it starts or by the vocabulary.
        { { "snare", "tight snare", "tight" }, "Tight Snare 02", tags ({ "tight", "snare", "tight snare" }) },
        { { "hat", "hi hat", "open" }, "open_hat hi hat", tags ({ "open", "hat", "hi hat" }) },
        { { "a", "aa", "aaa" }, "aaaa", tags ({ "a", "aa", "aaa" }) },
        { { "he", "she", "his", "hers" }, "ushers", tags ({ "he", "she", "hers" }) },
        { { "808", "kick" }, "KICK_808.WAV", tags ({ "kick", "808" }) },
        { { "lo-fi", "fi" }, "Lo-Fi Keys", tags ({ "fi", "lo-fi" }) },
        { { "kick" }, "snare.wav", tags ({}) },
        { { "kick" }, "", tags ({}) },
    };

    for (const auto& c : cases)
    {
        MediaFileAnalyzer analyzer;
        withTags (analyzer, c.vocabulary);
        EXPECT_EQ (analyzer.extractTags (juce::String::fromUTF8 (c.text)), c.expected) << c.text;
    }
}

TEST (MediaFileAnalyzer, KeepsEachTagOnceInLowerCase)
{
    MediaFileAnalyzer analyzer;
    withTags (analyzer, { "House", "house", "HOUSE" });

    EXPECT_EQ (analyzer.extractTags ("Warehouse"), tags ({ "house" }));
    // One keyword only: a second "house" keyword would show as a second match at the same byte.
    EXPECT_EQ (analyzer.extractTags ("house house"), tags ({ "house" }));
}

TEST (MediaFileAnalyzer, WithoutTagsFindsNothing)
{
    MediaFileAnalyzer analyzer;
    EXPECT_TRUE (analyzer.extractTags ("Deep House Kick 124.wav").isEmpty());

    analyzer.addTag ({}); // known, but never a keyword
    EXPECT_TRUE (analyzer.extractTags ("Deep House Kick 124.wav").isEmpty());

    // Nor is a text longer than any tag could be.
    const auto huge = juce::String::repeatedString ("a", (int)AhoCorasickMatcher::maxKeywordLength + 1);
    analyzer.addTag (huge);
    EXPECT_TRUE (analyzer.extractTags (huge).isEmpty());
}

TEST (MediaFileAnalyzer, FoldsOnlyAsciiLettersOfTheSearchedText)
{
    MediaFileAnalyzer analyzer;
    withTags (analyzer, { u8"\u00c9t\u00e9" }); // capital E with acute, stored as its lower-case form

    EXPECT_EQ (analyzer.extractTags (juce::String::fromUTF8 (u8"pad \u00e9t\u00e9.wav")), tags ({ u8"\u00e9t\u00e9" }));
    EXPECT_EQ (analyzer.extractTags (juce::String::fromUTF8 (u8"pad \u00e9T\u00e9.wav")), tags ({ u8"\u00e9t\u00e9" }));
    EXPECT_TRUE (analyzer.extractTags (juce::String::fromUTF8 (u8"pad \u00c9t\u00e9.wav")).isEmpty());
}

TEST (MediaFileAnalyzer, TagsAddedAfterASearchAreFoundByTheNext)
{
    MediaFileAnalyzer analyzer;
    withTags (analyzer, { "kick" });
    EXPECT_EQ (analyzer.extractTags ("Kick Snare"), tags ({ "kick" }));

    withTags (analyzer, { "snare", "ick" });
    EXPECT_EQ (analyzer.extractTags ("Kick Snare"), tags ({ "ick", "kick", "snare" }));
}

// The same answers as a plain search of every tag, over many names and a vocabulary with shared prefixes
// and suffixes.
TEST (MediaFileAnalyzer, AgreesWithASearchTagByTag)
{
    std::mt19937 random (12);
    // The names also hold characters that no tag holds: "_", "x" and a two-byte one.
    const std::vector<std::string> tagCharacters { "a", "b", "c", "A", "B", " ", "-" };
    const std::vector<std::string> nameCharacters { "a", "b", "c", "A", "B", " ", "-", "_", "x", u8"\u00e9" };
    auto randomText = [&] (int maxLength, const std::vector<std::string>& characters)
    {
        std::string text;
        const auto length = 1 + (int)(random() % (unsigned)maxLength);

        for (int i = 0; i < length; ++i)
            text += characters[random() % characters.size()];

        return text;
    };

    MediaFileAnalyzer analyzer;
    std::vector<std::string> vocabulary;

    for (int i = 0; i < 60; ++i)
    {
        const auto tag = juce::String (randomText (4, tagCharacters)).toLowerCase();
        analyzer.addTag (tag);

        if (std::find (vocabulary.begin(), vocabulary.end(), tag.toStdString()) == vocabulary.end())
            vocabulary.push_back (tag.toStdString());
    }

    for (int i = 0; i < 300; ++i)
    {
        const auto text = randomText (24, nameCharacters);
        const auto folded = juce::String::fromUTF8 (text.c_str()).toLowerCase().toStdString();

        // Expected: for each end position, the tags ending there in byte order, each tag at its first end.
        std::vector<std::pair<size_t, std::string>> firstEnds;

        for (const auto& tag : vocabulary)
            if (const auto at = folded.find (tag); at != std::string::npos)
                firstEnds.emplace_back (at + tag.size(), tag);

        std::sort (firstEnds.begin(), firstEnds.end());
        juce::StringArray expected;

        for (const auto& [end, tag] : firstEnds)
            expected.add (tag);

        EXPECT_EQ (analyzer.extractTags (juce::String::fromUTF8 (text.c_str())), expected) << text;
    }
}

// A text stays while any of its additions is not taken back, and one that left is no longer found.
TEST (MediaFileAnalyzer, HoldsATextWhileAnAdditionOfItIsNotTakenBack)
{
    struct Step
    {
        enum Kind
        {
            add,
            remove,
            change
        } kind;
        std::vector<const char*> removed, added; // held: the steps are copied into their list
        juce::StringArray found; // in "Deep House Kick Loop.wav"
    };

    const char* name = "Deep House Kick Loop.wav";
    const std::vector<Step> steps = {
        { Step::add, {}, { "house", "House", "kick", "loop" }, tags ({ "house", "kick", "loop" }) },
        // Two additions of "house" (the case does not count): one taken back leaves it.
        { Step::remove, { "HOUSE" }, {}, tags ({ "house", "kick", "loop" }) },
        { Step::remove, { "house" }, {}, tags ({ "kick", "loop" }) },
        // A text not held, or taken back once too often, changes nothing.
        { Step::remove, { "house", "snare", "" }, {}, tags ({ "kick", "loop" }) },
        // A rename: the old value leaves, the new one comes; a text in both stays.
        { Step::change, { "kick", "loop" }, { "deep", "loop" }, tags ({ "deep", "loop" }) },
        // Gone and back before any search.
        { Step::remove, { "deep" }, {}, tags ({ "loop" }) },
        { Step::add, {}, { "deep" }, tags ({ "deep", "loop" }) },
        { Step::change, { "deep", "loop" }, {}, tags ({}) },
    };

    // Each step once with a search after it, and once all steps with one search at the end.
    for (const bool searchEachStep : { true, false })
    {
        MediaFileAnalyzer analyzer;

        for (size_t i = 0; i < steps.size(); ++i)
        {
            const auto& step = steps[i];

            if (step.kind == Step::add)
                withTags (analyzer, step.added);
            else if (step.kind == Step::remove)
                for (const auto* text : step.removed)
                    analyzer.removeTag (juce::String::fromUTF8 (text));
            else
                analyzer.changeTags (tags (step.removed), tags (step.added));

            if (searchEachStep || i + 1 == steps.size())
            {
                EXPECT_EQ (analyzer.extractTags (name), step.found) << "step " << i;
                EXPECT_EQ (analyzer.getNumKeywords(), (size_t)step.found.size()) << "step " << i;
            }
        }
    }
}

// Renaming every text and back again, many times, leaves the vocabulary as large as the texts held.
TEST (MediaFileAnalyzer, RenamingAndBackKeepsTheVocabularyAsLargeAsTheTextsHeld)
{
    constexpr int count = 2000;
    juce::StringArray first, second;

    for (int i = 0; i < count; ++i)
    {
        first.add ("tag " + juce::String (i));
        second.add ("other " + juce::String (i));
    }

    MediaFileAnalyzer analyzer;
    analyzer.changeTags ({}, first);
    ASSERT_EQ (analyzer.getNumKeywords(), (size_t)count);

    for (int round = 0; round < 20; ++round)
    {
        analyzer.changeTags (first, second);
        EXPECT_EQ (analyzer.extractTags ("Tag 17 other 17"), tags ({ "other 1", "other 17" })) << round;
        EXPECT_EQ (analyzer.getNumKeywords(), (size_t)count) << round;

        analyzer.changeTags (second, first);
        EXPECT_EQ (analyzer.extractTags ("Tag 17 other 17"), tags ({ "tag 1", "tag 17" })) << round;
        EXPECT_EQ (analyzer.getNumKeywords(), (size_t)count) << round;
    }
}

// The same answers as a plain search of the texts held, while texts come and go between the searches.
TEST (MediaFileAnalyzer, AgreesWithASearchOfTheTextsHeldAsTheyComeAndGo)
{
    std::mt19937 random (31);
    const char* pool[] = { "a", "ab", "b", "ba", "abc", "bc", "c", "cab", "aa", "bca" };
    constexpr int poolSize = (int)(sizeof (pool) / sizeof (pool[0]));
    std::map<std::string, int> held;
    MediaFileAnalyzer analyzer;

    for (int step = 0; step < 600; ++step)
    {
        const std::string text = pool[random() % poolSize];

        if (random() % 2 == 0)
        {
            analyzer.addTag (text);
            ++held[text];
        }
        else
        {
            analyzer.removeTag (text);
            if (auto found = held.find (text); found != held.end() && --found->second == 0)
                held.erase (found);
        }

        if (step % 3 != 0)
            continue;

        std::string name;
        for (int i = 0, length = 1 + (int)(random() % 10); i < length; ++i)
            name += "abcx"[random() % 4];

        std::vector<std::pair<size_t, std::string>> firstEnds;
        for (const auto& [tag, count] : held)
            if (const auto at = name.find (tag); at != std::string::npos)
                firstEnds.emplace_back (at + tag.size(), tag);
        std::sort (firstEnds.begin(), firstEnds.end());
        juce::StringArray expected;
        for (const auto& [end, tag] : firstEnds)
            expected.add (tag);

        EXPECT_EQ (analyzer.extractTags (name), expected) << name << " at step " << step;
        EXPECT_EQ (analyzer.getNumKeywords(), held.size()) << "step " << step;
    }
}

TEST (MediaFileAnalyzer, ExtractsTempo)
{
    const std::pair<const char*, int> cases[] = {
        { "Beat 120 bpm.wav", 120 },
        { "Kick 808 120.wav", 120 },
        { "Loop_40_41.wav", 41 },
        { "Bass 300.wav", -1 },
        { "Pad (2).wav", -1 },
        { "Hat 150", -1 },
        { "Tom 299bpm", 299 },
        { "Snare 0090.wav", 90 },
        { "Deep House Kick 124.wav", 124 },
        { "Chord 90(2).wav", -1 },
        { "Chord 90+.wav", -1 },
        { "Chord 90).wav", -1 },
        { "Loop 95 128.wav", 95 },
        { "Loop 41.wav", 41 },
        { "Loop 299.wav", 299 },
        { "Loop 99999999999999999999999 120.wav", 120 },
        { "", -1 },
    };

    for (const auto& [text, expected] : cases)
        EXPECT_EQ (MediaFileAnalyzer::extractTempo (text), expected) << text;
}

// The reader of tempi finds the same numbers as the regular expression \d+[^\(\d+\)] with the
// ECMAScript rules, over texts made of digits, parentheses, plus signs and other characters.
TEST (MediaFileAnalyzer, TempoAgreesWithThePattern)
{
    const std::regex pattern ("\\d+[^\\(\\d+\\)]");
    auto byPattern = [&pattern] (const std::string& text)
    {
        for (auto it = std::sregex_iterator (text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it)
        {
            const auto digits = it->str().substr (0, it->str().size() - 1);
            const auto value = digits.size() > 6 ? 1000000 : std::stoi (digits);

            if (value >= 41 && value <= 299)
                return value;
        }

        return -1;
    };

    std::mt19937 random (7);
    const char alphabet[] = "0123456789()+ _b.";

    for (int i = 0; i < 3000; ++i)
    {
        std::string text;
        const auto length = random() % 12;

        for (unsigned k = 0; k < length; ++k)
            text += alphabet[random() % (sizeof (alphabet) - 1)];

        EXPECT_EQ (MediaFileAnalyzer::extractTempo (text), byPattern (text)) << text;
    }
}

TEST (MediaFileAnalyzer, SearchesAndAdditionsFromSeveralThreads)
{
    MediaFileAnalyzer analyzer;
    analyzer.addTag ("kick");
    std::atomic<bool> wrong { false };

    std::thread adder (
        [&analyzer]
        {
            for (int i = 0; i < 500; ++i)
                analyzer.addTag ("tag" + juce::String (i));
        });

    for (int i = 0; i < 2000; ++i)
        if (!analyzer.extractTags ("Kick 01").contains ("kick"))
            wrong = true;

    adder.join();
    EXPECT_FALSE (wrong);
    EXPECT_EQ (analyzer.extractTags ("Kick tag499"), tags ({ "kick", "tag4", "tag49", "tag499" }));
}
