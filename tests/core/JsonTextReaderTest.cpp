// The JSON reader of every outside text and the writer of the plugin's frames against the framework's own: the same
// trees (types, member order, values) from the same texts, but characters past U+FFFF read whole; the same texts
// from the same trees.
#include "core/JsonTextReader.h"
#include "core/JsonLineWriter.h"
#include "core/VTJson.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

namespace
{
/** Empty when the two trees are the same down to the kinds of their values and the order of their members,
    otherwise where they differ. */
std::string difference (const juce::var& a, const juce::var& b, const std::string& at = "$")
{
    const auto kind = [] (const juce::var& v) -> std::string
    {
        if (v.isVoid())
            return "void";
        if (v.isUndefined())
            return "undefined";
        if (v.isBool())
            return "bool";
        if (v.isInt())
            return "int";
        if (v.isInt64())
            return "int64";
        if (v.isDouble())
            return "double";
        if (v.isString())
            return "string";
        if (v.isArray())
            return "array";
        if (v.getDynamicObject() != nullptr)
            return "object";
        return "other";
    };

    if (kind (a) != kind (b))
        return at + ": " + kind (a) + " against " + kind (b);

    if (const auto* elements = a.getArray())
    {
        const auto* others = b.getArray();

        if (elements->size() != others->size())
            return at + ": " + std::to_string (elements->size()) + " elements against " + std::to_string (others->size());

        for (int i = 0; i < elements->size(); ++i)
            if (const auto d
                = difference (elements->getReference (i), others->getReference (i), at + "[" + std::to_string (i) + "]");
                !d.empty())
                return d;

        return {};
    }

    if (auto* object = a.getDynamicObject())
    {
        const auto& mine = object->getProperties();
        const auto& theirs = b.getDynamicObject()->getProperties();

        if (mine.size() != theirs.size())
            return at + ": " + std::to_string (mine.size()) + " members against " + std::to_string (theirs.size());

        for (int i = 0; i < mine.size(); ++i)
        {
            if (mine.getName (i) != theirs.getName (i))
                return at + ": member " + std::to_string (i) + " is " + mine.getName (i).toString().toStdString() + " against "
                    + theirs.getName (i).toString().toStdString();

            if (const auto d
                = difference (mine.getValueAt (i), theirs.getValueAt (i), at + "." + mine.getName (i).toString().toStdString());
                !d.empty())
                return d;
        }

        return {};
    }

    if (a.isDouble())
    {
        const double x = a, y = b;

        if (std::memcmp (&x, &y, sizeof (x)) != 0)
            return at + ": " + a.toString().toStdString() + " against " + b.toString().toStdString();

        return {};
    }

    if (a.isString() ? a.toString().toStdString() != b.toString().toStdString() : !(a == b))
        return at + ": " + a.toString().toStdString() + " against " + b.toString().toStdString();

    return {};
}

struct Outcome
{
    bool ok;
    juce::var tree;
};

/** The text whose characters are the UTF-16 units the framework's parser keeps one by one, decoded as UTF-16 by
    the framework: each escaped pair as its one character. */
juce::String joinedAsUtf16 (const juce::String& units)
{
    std::vector<juce::CharPointer_UTF16::CharType> buffer;

    for (auto c = units.getCharPointer(); !c.isEmpty();)
    {
        const auto unit = c.getAndAdvance();

        if (unit > 0xffff)
        {
            buffer.push_back ((juce::CharPointer_UTF16::CharType) (0xd800 + ((unit - 0x10000) >> 10)));
            buffer.push_back ((juce::CharPointer_UTF16::CharType) (0xdc00 + ((unit - 0x10000) & 0x3ff)));
        }
        else
        {
            buffer.push_back ((juce::CharPointer_UTF16::CharType)unit);
        }
    }

    buffer.push_back (0);
    return juce::String (juce::CharPointer_UTF16 (buffer.data()));
}

/** The tree with every string value and member name put through joinedAsUtf16. */
juce::var withPairsJoined (const juce::var& tree)
{
    if (tree.isString())
        return joinedAsUtf16 (tree.toString());

    if (const auto* elements = tree.getArray())
    {
        juce::var joined { juce::Array<juce::var>() };

        for (const auto& element : *elements)
            joined.append (withPairsJoined (element));

        return joined;
    }

    if (auto* object = tree.getDynamicObject())
    {
        auto* joined = new juce::DynamicObject();

        for (const auto& member : object->getProperties())
            joined->setProperty (joinedAsUtf16 (member.name.toString()), withPairsJoined (member.value));

        return juce::var (joined);
    }

    return tree;
}

/** The framework's reading, with the escaped pairs it leaves as two halves joined. */
Outcome juceReads (const std::string& text)
{
    juce::var tree;
    const bool ok = juce::JSON::parse (juce::String::fromUTF8 (text.data(), (int)text.size()), tree).wasOk();
    return { ok, withPairsJoined (tree) };
}

Outcome weRead (const std::string& text)
{
    juce::var tree;
    const bool ok = JsonTextReader::parse (text.data(), text.size(), 64, tree).wasOk();
    return { ok, tree };
}

juce::var randomValue (juce::Random& random, int depth)
{
    switch (random.nextInt (depth > 3 ? 7 : 9))
    {
    case 0:
        return {};
    case 1:
        return random.nextBool();
    case 2:
        return random.nextInt();
    case 3:
        return random.nextInt64();
    case 4:
        return (random.nextDouble() - 0.5) * std::pow (10.0, random.nextInt (40) - 20);
    case 5:
    case 6:
    {
        juce::String text;

        for (int i = random.nextInt (12); --i >= 0;)
        {
            const juce::juce_wchar pool[] = { 'a', 'Z', '"', '\\', '/', '\n', '\t', 1, 0x7f, 0xe9, 0x263a, 0x1f600, '\'', ' ' };
            text += juce::String::charToString (pool[random.nextInt ((int)std::size (pool))]);
        }

        return text;
    }
    case 7:
    {
        juce::var array { juce::Array<juce::var>() };

        for (int i = random.nextInt (5); --i >= 0;)
            array.append (randomValue (random, depth + 1));

        return array;
    }
    default:
    {
        auto* object = new juce::DynamicObject();

        for (int i = random.nextInt (5); --i >= 0;)
            object->setProperty ("k" + juce::String (random.nextInt (8))
                                     + (random.nextBool() ? juce::String::fromUTF8 ("\xc3\xa9") : juce::String()),
                                 randomValue (random, depth + 1));

        return juce::var (object);
    }
    }
}
} // namespace

TEST (JsonTextReader, ReadsEveryTextAsTheFrameworkDoes)
{
    // The plugin's own requests, then the corners of the framework's reading.
    const std::vector<std::string> texts = {
        R"({"type":9,"hash":1})",
        R"({"type": 4, "hash": 123456789012, "body": {"filesIds": [1, 2, 3], "packId": "a-b"}})",
        R"({"type":1,"hash":7,"body":{"query":"kick \"808\"","limit":50,"offset":0,"tags":["Drums","Hi Hats"]}})",
        "{}",
        "[]",
        "  [ ]  ",
        "",
        "   \n\t",
        "{} trailing text",
        "[1] [2]",
        "[1,]",
        "{\"a\":1,}",
        "[,]",
        "{,}",
        "[1, 2",
        "{\"a\"",
        "{\"a\":",
        "{\"a\" 1}",
        "{a:1}",
        "{'a':1}",
        "{\"\":1}",
        "{\"a\":1,\"a\":2,\"b\":3}",
        "[true, false, null]",
        "[tru]",
        "[nul]",
        "[True]",
        "x",
        "7",
        "\"s\"",
        // Numbers: every kind of width, signs, fractions and exponents, and what follows them.
        "[0, -0, 7, -7, 2147483647, 2147483648, -2147483648, -2147483649, 1073741823, 1073741824]",
        "[9223372036854775807, -9223372036854775807, 99999999999999999999]",
        "[007, 1.5, -1.5, 1e3, 1E-3, 2.5e+2, -0.0]",
        "[- 4]",
        "[-\t4]",
        "[1.2.3]",
        "[1e]",
        "[.5]",
        "[1x]",
        "[1 2]",
        "[1\n,2]",
        "{\"n\":1}",
        "[0.1, 0.30000000000000004, 1e308, 5e-324]",
        // Strings: both quotes, every escape, \u escapes (a pair past U+FFFF), raw controls and non-ASCII text.
        R"(["a\"b", "a\\b", "a\/b", "\a\b\f\n\r\t", "\x\q", "\u0041\u00e9\u263A", "\ud83d\ude00", 'single "x"', "it's"])",
        R"(["\u12", "\u12G4"])",
        "[\"unterminated",
        "[\"a\x01\x7f\"]",
        "[\"Caf\xc3\xa9 \xe2\x98\xba \xf0\x9f\x98\x80\"]",
        "{\"cl\xc3\xa9\":\"\xc3\xa9\"}",
        "[\"\\",
        "[\"a\",\"b\"]x",
    };

    for (const auto& text : texts)
    {
        const auto expected = juceReads (text);
        const auto actual = weRead (text);
        EXPECT_EQ (actual.ok, expected.ok) << text;

        if (expected.ok && actual.ok)
        {
            EXPECT_EQ (difference (actual.tree, expected.tree), "") << text;
        }
    }

    // Whatever the framework writes, the reader reads back to the framework's own tree: characters past U+FFFF,
    // which it writes as escaped pairs, whole.
    juce::Random random (20261214);

    for (int i = 0; i < 500; ++i)
    {
        juce::var value { juce::Array<juce::var>() };
        value.append (randomValue (random, 0));
        const auto text = juce::JSON::toString (value, random.nextBool()).toStdString();
        const auto expected = juceReads (text);
        const auto actual = weRead (text);
        ASSERT_TRUE (expected.ok && actual.ok) << text;
        ASSERT_EQ (difference (actual.tree, expected.tree), "") << text;
    }
}

TEST (JsonTextReader, RefusesWhatItCannotReadSafely)
{
    struct Case
    {
        std::string text;
        bool ok;
    };

    const auto deep = [] (int levels) { return std::string ((size_t)levels, '[') + std::string ((size_t)levels, ']'); };

    for (const auto& c :
         { Case { deep (64), true }, Case { deep (65), false }, Case { std::string (300000, '['), false },
           Case { "[\"\xff\"]", false }, Case { "[\"\xc3\"]", false }, Case { "[-x]", false }, Case { "[-]", false },
           Case { std::string ("[1]\0[", 5), true }, Case { std::string ("[\"a\0b\"]", 7), false } })
    {
        juce::var tree;
        EXPECT_EQ (JsonTextReader::parse (c.text.data(), c.text.size(), 64, tree).wasOk(), c.ok) << c.text.substr (0, 20);

        if (!c.ok)
        {
            EXPECT_TRUE (tree.isVoid());
        }

        EXPECT_EQ (VTJson::parseUtf8 (c.text.data(), c.text.size()).isVoid(), !c.ok || tree.isVoid());
    }
}

TEST (JsonTextReader, ExponentsBeyondAnyDoubleAreInfinityOrZero)
{
    // The framework's double reader overflows an int on exponents of ten digits and more.
    struct Case
    {
        std::string text;
        double expected;
    };

    for (const auto& c :
         { Case { "[1e99999999999]", std::numeric_limits<double>::infinity() },
           Case { "[-2.5E+4444444444]", -std::numeric_limits<double>::infinity() }, Case { "[3e-99999999999]", 0.0 },
           Case { "[1e0000000000000300]", 1e300 }, Case { "[1.5e-7]", 1.5e-7 } })
    {
        juce::var tree;
        ASSERT_TRUE (JsonTextReader::parse (c.text.data(), c.text.size(), 64, tree).wasOk()) << c.text;
        ASSERT_TRUE (tree[0].isDouble()) << c.text;
        EXPECT_EQ ((double)tree[0], c.expected) << c.text;
    }
}

TEST (JsonTextReader, JoinsEscapedPairsAndReplacesWhatIsNoCharacter)
{
    // The text of one string in an array, and the string's UTF-8 bytes, or nullptr where the text is refused. Each
    // reader of outside text reads it alike: JsonTextReader from bytes, and VTJson's forms from a juce::String.
    struct Case
    {
        std::string text;
        std::optional<std::string> expected;
    };

    const std::string note = "\xf0\x9f\x8e\xb5"; // U+1F3B5
    const std::string replacement = "\xef\xbf\xbd"; // U+FFFD
    const std::optional<std::string> refused;

    const Case cases[] {
        { R"(["\ud83c\udfb5"])", note },
        { R"(["\uD83C\uDFB5"])", note },
        { R"(["\udbff\udfff \ud800\udc00"])", "\xf4\x8f\xbf\xbf \xf0\x90\x80\x80" },
        // A half without its other half, a reversed pair, a pair broken by another escape or a character.
        { R"(["\ud83c"])", replacement },
        { R"(["\udfb5"])", replacement },
        { R"(["\udfb5\ud83c"])", replacement + replacement },
        { R"(["\ud83c\ud83c\udfb5"])", replacement + note },
        { R"(["\ud83cx\udfb5"])", replacement + "x" + replacement },
        { R"(["\ud83c\u0041"])", replacement + "A" },
        { R"(["\ud83c\n"])", replacement + "\n" },
        { R"(["\ud83c\\udfb5"])", replacement + "\\udfb5" },
        // U+0000, which no text of the framework holds.
        { R"(["\u0000"])", replacement },
        { R"(["a\u0000b"])", "a" + replacement + "b" },
        // The halves spelt in UTF-8 (no valid UTF-8, but let through by the framework's strings).
        { "[\"\xed\xa0\xbc\xed\xbe\xb5\"]", replacement + replacement },
        // Mixed with ASCII and characters of two, three and four bytes, escaped and not.
        { "[\"a\\u00e9\\u263a\\ud83c\\udfb5 \xc3\xa9\xe2\x98\xba\xf0\x9f\x8e\xb5\\ud83c z\"]",
          "a\xc3\xa9\xe2\x98\xba" + note + " \xc3\xa9\xe2\x98\xba" + note + replacement + " z" },
        { "['\\ud83c\\udfb5 it\\'s']", note + " it's" },
        // A text cut inside or right after a pair is no text.
        { R"(["\ud83c)", refused },
        { R"(["\ud83c\)", refused },
        { R"(["\ud83c\ud)", refused },
        { R"(["\ud83c\udfb5)", refused },
        { R"(["\ud83c\udfb5", "\ud83c\udf"])", refused },
        { R"(["\ud83c\uZZZZ"])", refused },
        { R"(["\ud83c\udfbG"])", refused },
    };

    for (const auto& c : cases)
    {
        const auto text = juce::String::fromUTF8 (c.text.data(), (int)c.text.size());
        juce::var fromBytes, result;
        const auto bytesRead = JsonTextReader::parse (c.text.data(), c.text.size(), 64, fromBytes);
        EXPECT_EQ (bytesRead.wasOk(), c.expected.has_value()) << c.text << ": " << bytesRead.getErrorMessage();
        EXPECT_EQ (VTJson::parse (text, result).wasOk(), c.expected.has_value()) << c.text;

        const std::vector<juce::var> trees { fromBytes, result, VTJson::parse (text),
                                             VTJson::parseUtf8 (c.text.data(), c.text.size()), VTJson::fromString (text) };

        for (const auto& tree : trees)
        {
            if (!c.expected)
            {
                EXPECT_TRUE (tree.isVoid()) << c.text;
                continue;
            }

            ASSERT_TRUE (tree.isArray()) << c.text;
            const auto read = tree[0].toString();
            EXPECT_EQ (std::string (read.toRawUTF8(), read.getNumBytesAsUTF8()), *c.expected) << c.text;
        }
    }

    // U+0000 spelt in two bytes (which a juce::String would end at).
    const std::string overlong = "[\"a\xc0\x80\x62\"]";
    EXPECT_EQ (VTJson::parseUtf8 (overlong.data(), overlong.size())[0].toString().toStdString(), "a" + replacement + "b");

    // Member names alike; one odd name or value never costs the rest of the text.
    const std::string answer = R"({"results": [{"id": 1, "value": "a\u0000b"}, {"id": 2, "value": "\udfb5"},)"
                               R"( {"id": 3, "value": "\ud83c\udfb5 Bells"}], "\ud83c\udfb5": 1, "\u0000": 2, "\ud83c": 3})";
    const auto tree = VTJson::parse (juce::String::fromUTF8 (answer.data(), (int)answer.size()));
    ASSERT_TRUE (tree["results"].isArray());
    EXPECT_EQ (tree["results"].size(), 3);
    EXPECT_EQ ((int)tree["results"][2]["id"], 3);
    EXPECT_EQ (tree["results"][2]["value"].toString().toStdString(), note + " Bells");
    auto* object = tree.getDynamicObject();
    ASSERT_NE (object, nullptr);
    ASSERT_EQ (object->getProperties().size(), 3);
    EXPECT_EQ (object->getProperties().getName (1).toString().toStdString(), note);
    // Both a U+0000 and a lone half name U+FFFD: the later value replaces the earlier one in its place.
    EXPECT_EQ (object->getProperties().getName (2).toString().toStdString(), replacement);
    EXPECT_EQ ((int)object->getProperties().getValueAt (2), 3);
}

TEST (JsonTextReader, TextsPastU16ThatTheApplicationWritesReadBackWhole)
{
    // Records and requests are written by the framework's writer or JsonLineWriter: both write a character past
    // U+FFFF as an escaped pair, which reads back as that character, in names and values.
    const auto note = juce::String::fromUTF8 ("\xf0\x9f\x8e\xb5");
    const auto title = "Caf" + juce::String::fromUTF8 ("\xc3\xa9 \xe2\x98\xba ") + note + note + " 808";
    auto* record = new juce::DynamicObject();
    record->setProperty ("title", title);
    record->setProperty (juce::Identifier ("by " + note), note);
    juce::var tags;
    tags.append (note);
    tags.append (1);
    record->setProperty ("tags", tags);
    const juce::var value (record);

    const auto written = juce::JSON::toString (value, true);
    EXPECT_TRUE (written.contains ("\\ud83c\\udfb5\\ud83c\\udfb5 808")) << written;
    JsonLineWriter line;
    line.value (value);
    EXPECT_EQ (line.text(), written.toStdString());

    for (const auto& read :
         { VTJson::parse (written), VTJson::fromString (written), VTJson::parseUtf8 (line.text().data(), line.text().size()),
           VTJson::fromString (juce::JSON::toString (value, false)) })
    {
        EXPECT_EQ (read["title"].toString(), title);
        EXPECT_EQ (read[juce::Identifier ("by " + note)].toString(), note);
        EXPECT_EQ (read["tags"][0].toString(), note);
        EXPECT_EQ (juce::JSON::toString (read, true), written);
    }

    EXPECT_EQ (VTJson::fromString (juce::JSON::toString (title)).toString(), title);
}

// A long text read with a stop check: the check is asked all along the reading, with the bytes read so far; once it
// says to stop the reading fails at once with a void var, having read little more than that. Without a stop, the
// same text reads whole.
TEST (JsonTextReader, AStopCheckIsAskedAllAlongALongTextAndStopsItsReadingAtOnce)
{
    juce::MemoryOutputStream out;
    out << "{\"results\": [";
    for (int i = 0; i < 20000; ++i)
        out << (i > 0 ? ", " : "") << "{\"id\": " << (i + 1) << ", \"value\": \"tag " << i << "\", \"aliases\": [\"a\", {\"b\": 1}]}";
    out << "]}";
    const auto text = out.toString();
    const auto size = text.getNumBytesAsUTF8();
    ASSERT_GT (size, 8 * JsonTextReader::stopCheckBytes);

    struct Case
    {
        const char* what;
        size_t stopAfter; // the check says to stop once this many bytes are read; never when past the text
    };

    for (const auto& c : { Case { "never stopped", SIZE_MAX }, Case { "stopped early", JsonTextReader::stopCheckBytes },
                           Case { "stopped halfway", 0 } })
    {
        SCOPED_TRACE (c.what);
        const auto stopAfter = c.stopAfter == 0 ? size / 2 : c.stopAfter;
        std::vector<size_t> asked;
        juce::var result;
        const auto outcome = JsonTextReader::parse (text, 64, result,
                                                    [&] (size_t bytesRead)
                                                    {
                                                        asked.push_back (bytesRead);
                                                        return bytesRead >= stopAfter;
                                                    });

        ASSERT_FALSE (asked.empty());
        // Asked at least once per so many bytes, the count growing.
        EXPECT_TRUE (std::is_sorted (asked.begin(), asked.end()));
        for (size_t i = 1; i < asked.size(); ++i)
            EXPECT_LE (asked[i] - asked[i - 1], JsonTextReader::stopCheckBytes + 256) << i;

        if (stopAfter > size)
        {
            EXPECT_TRUE (outcome.wasOk()) << outcome.getErrorMessage();
            ASSERT_NE (result["results"].getArray(), nullptr);
            EXPECT_EQ (result["results"].size(), 20000);
            continue;
        }

        EXPECT_TRUE (outcome.failed());
        EXPECT_EQ (outcome.getErrorMessage(), juce::String (JsonTextReader::stoppedMessage));
        EXPECT_TRUE (result.isVoid());
        // The first answer that said stop was the last one asked.
        EXPECT_GE (asked.back(), stopAfter);
        EXPECT_LT (asked.back(), stopAfter + JsonTextReader::stopCheckBytes + 256);
        EXPECT_LT (std::count_if (asked.begin(), asked.end(), [&] (size_t b) { return b >= stopAfter; }), 2);
    }
}

TEST (JsonLineWriter, WritesFramesAsTheFrameworkDoes)
{
    // Replies and pushes of the plugin server: the envelope's order, whole and fractional numbers, texts.
    const auto object = [] (std::initializer_list<std::pair<const char*, juce::var>> members)
    {
        auto* made = new juce::DynamicObject();

        for (const auto& [name, value] : members)
            made->setProperty (name, value);

        return juce::var (made);
    };

    juce::var list;
    list.append (1);
    list.append ("two");
    list.append (juce::var());
    const std::vector<juce::var> values = {
        object ({ { "type", 9 },
                  { "requestHash", (juce::int64)12345678901234 },
                  { "body", object ({}) },
                  { "hash", (juce::int64)-77 } }),
        object ({ { "progress", 0.5 },
                  { "rating", 4.25 },
                  { "third", 1.0 / 3.0 },
                  { "big", 1e21 },
                  { "small", 1e-7 },
                  { "whole", 3.0 },
                  { "negative", -0.0 },
                  { "nan", std::nan ("") },
                  { "inf", HUGE_VAL } }),
        object ({ { "name", juce::String::fromUTF8 ("Caf\xc3\xa9 \"808\" \\ /\n\t\x01 \xf0\x9f\x98\x80") },
                  { "empty", "" },
                  { "flags", list },
                  { "yes", true },
                  { "no", false } }),
        object ({ { "nested", object ({ { "deeper", object ({ { "list", juce::var (juce::Array<juce::var>()) } }) } }) } }),
        list,
    };

    for (const auto& value : values)
    {
        JsonLineWriter writer;
        writer.value (value);
        EXPECT_EQ (writer.text(), juce::JSON::toString (value, true, 15).toStdString());
    }

    juce::Random random (77);

    for (int i = 0; i < 300; ++i)
    {
        const auto value = randomValue (random, 0);
        JsonLineWriter writer;
        writer.value (value);
        ASSERT_EQ (writer.text(), juce::JSON::toString (value, true, 15).toStdString());
    }
}
