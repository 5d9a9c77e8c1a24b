// The one JSON reader of outside text: nesting measured as JUCE's parser reads it, deep or long texts
// refused before the parser recurses, everything else parsed as JUCE parses it; and its users.
#include "core/VTJson.h"
#include "core/FlagClient.h"
#include "core/HttpFlagSource.h"
#include "support/DevService.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
// Wraps the inner text in depth arrays, so nested (2) is [[1]].
juce::String nested (int depth, const juce::String& inner = "1")
{
    return juce::String::repeatedString ("[", depth) + inner + juce::String::repeatedString ("]", depth);
}

// The limit of 1000 lies far above the depths in the table, so the count is never cut short.
int depthOf (const juce::String& text)
{
    return VTJson::nestingDepth (text.toRawUTF8(), text.getNumBytesAsUTF8(), 1000);
}
} // namespace

TEST (VTJson, CountsNestingAsTheParserReadsStrings)
{
    // The expected number is the deepest point reached, not the balance at the end, so surplus
    // closing brackets do not raise it. Brackets inside strings do not count, which makes the end
    // of a string matter: an escaped quote keeps it open, while an escaped backslash before the
    // quote lets it close and the brackets after it count.
    const std::pair<const char*, int> cases[] {
        { "", 0 },
        { "{}", 1 },
        { R"({"a": [1, {"b": [[]]}]})", 5 },
        { R"(["[[[[", "{{"])", 1 },
        { R"(["\"[[[", "]"])", 1 },
        { R"(["\\", [[]]])", 3 },
        // JUCE takes single-quoted strings too: a double quote inside one opens nothing.
        { R"(['"', [[[]]]])", 4 },
        { R"(['\'[[', "'[["])", 1 },
        { "[[]]]]][[", 2 },
        { R"(["unterminated [[[[)", 1 },
    };

    for (const auto& [text, depth] : cases)
        EXPECT_EQ (depthOf (text), depth) << text;

    // The count stops just past the limit.
    EXPECT_EQ (VTJson::nestingDepth (nested (5000).toRawUTF8(), 10001, 64), 65);
}

TEST (VTJson, RefusesDeepTextsAndParsesTheRestAsJuceDoes)
{
    juce::var result;
    // The limit is inclusive: maxDepth levels parse, and one more is refused.
    EXPECT_TRUE (VTJson::parse (nested (VTJson::maxDepth), result).wasOk());
    EXPECT_TRUE (result.isArray());

    const auto refused = VTJson::parse (nested (VTJson::maxDepth + 1), result);
    EXPECT_TRUE (refused.failed());
    EXPECT_TRUE (refused.getErrorMessage().contains ("nested deeper"));
    // result still held the array of the first parse, so a refusal must also reset it.
    EXPECT_TRUE (result.isVoid());

    // Each of these ends the process in JUCE's recursive parser.
    for (const auto& hostile : { juce::String::repeatedString ("[", 200000), juce::String::repeatedString ("{\"a\":", 60000),
                                 "[\"x\", " + juce::String::repeatedString ("['y',", 100000) })
        EXPECT_TRUE (VTJson::parse (hostile).isVoid());

    for (const juce::String text :
         { R"({"a": 1, "b": [true, null, "é"], "c": {"d": -2.5}})", "[1, 2]", "{}", "{ not json", "\"just a string\"", "12", "" })
    {
        const auto expected = juce::JSON::parse (text);
        // Compared as printed text, because two parses build separate objects that would not
        // compare as equal.
        EXPECT_EQ (juce::JSON::toString (VTJson::parse (text)), juce::JSON::toString (expected)) << text;
        // Both calls overwrite result; only their success is compared here.
        EXPECT_EQ (VTJson::parse (text, result).wasOk(), juce::JSON::parse (text, result).wasOk()) << text;
    }
}

TEST (VTJson, FilesLongerThanTheLimitAreNotRead)
{
    const auto folder = vt::test::makeTempFolder ("json");
    const auto small = folder.getChildFile ("small.json");
    small.replaceWithText (R"({"apiURL": "https://velkora.example/"})");
    EXPECT_EQ (VTJson::parseFile (small)["apiURL"].toString(), "https://velkora.example/");
    EXPECT_TRUE (VTJson::parseFile (folder.getChildFile ("missing.json")).isVoid());
    // A folder is no readable file and gives a void value, just like a missing one.
    EXPECT_TRUE (VTJson::parseFile (folder).isVoid());

    // A sparse file just over the limit: refused by its size, before anything is read.
    const auto large = folder.getChildFile ("large.json");
    {
        juce::FileOutputStream out (large);
        ASSERT_TRUE (out.openedOk());
        out.write ("{", 1);
        // Moves on without writing the gap, so the closing brace lands at offset maxBytes and the
        // file is one byte over the limit.
        ASSERT_TRUE (out.setPosition ((juce::int64)VTJson::maxBytes));
        out.write ("}", 1);
    }
    // Makes sure that the file really exceeds the limit; otherwise the void value below could come
    // from its bad JSON alone.
    ASSERT_GT (large.getSize(), (juce::int64)VTJson::maxBytes);
    EXPECT_TRUE (VTJson::parseFile (large).isVoid());
}

TEST (VTJson, FlagTextsFromOutsideAreReadThroughIt)
{
    FlagClient::Config config;
    config.flagsURL = "https://velkora.example/flags";
    FlagClient client (config);
    EXPECT_FALSE (client.restoreFlags (juce::String::repeatedString ("[", 200000)));
    // The refusal before leaves the client able to take a good set.
    EXPECT_TRUE (client.restoreFlags (R"({"harbex-sharing": "enabled"})"));

    FlagClient::User user ("someone");
    // The deep part sits inside an object here, so looking at the first character would not be
    // enough to refuse it.
    EXPECT_FALSE (user.setCustomAttributesJSON ("{\"beta\": " + juce::String::repeatedString ("[", 100000)));
    EXPECT_TRUE (user.setCustomAttributesJSON (R"({"beta": "1"})"));
}

TEST (VTJson, DeeplyNestedFlagAnswerIsAFailedFetch)
{
    vt::test::DevService service;
    // Reference-counted: the var passed to injectFault takes it over, so it is not deleted here.
    auto* rule = new juce::DynamicObject();
    rule->setProperty ("path", "/flags");
    rule->setProperty ("body", "[");
    rule->setProperty ("repeat", 200000);
    service.injectFault (juce::var (rule));

    HttpFlagSource source (service.baseUrl() + "flags");
    const auto answer = source.fetch ("key-test", FlagClient::User ("someone"), {});
    // The deep answer has to come back as a failed outcome with a message, not as an empty flag
    // set.
    EXPECT_EQ (answer.outcome, FlagClient::Source::Outcome::failed);
    EXPECT_TRUE (answer.error.contains ("not a flag set")) << answer.error;
}

TEST (VTJson, StoredValuesOfAnyKindWithTheSameLimits)
{
    // Unlike parse, fromString also takes bare numbers, strings and booleans at the top level, so
    // it is compared with JUCE's fromString.
    for (const juce::String text : { "12", "\"text\"", "true", R"({"a": [1]})", "[1, 2]", "not json" })
        EXPECT_EQ (juce::JSON::toString (VTJson::fromString (text)), juce::JSON::toString (juce::JSON::fromString (text))) << text;

    // The same inclusive depth limit as for parse, but without a Result: a refused text is simply
    // void.
    EXPECT_TRUE (VTJson::fromString (nested (VTJson::maxDepth)).isArray());
    EXPECT_TRUE (VTJson::fromString (nested (VTJson::maxDepth + 1)).isVoid());
    EXPECT_TRUE (VTJson::fromString (juce::String::repeatedString ("[", 200000)).isVoid());
}
