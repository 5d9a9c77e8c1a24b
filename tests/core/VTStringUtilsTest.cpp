/*
 * Checks the text helpers with tables of inputs and expected results. The first tests cover word
 * capitals and flattening to one line. The last one takes raw bytes and checks three helpers
 * together: isValidUTF8 judges them, fromUTF8Lossy must turn them into valid text, and
 * escapedBytes makes them printable, also in failure messages.
 */
#include "core/VTStringUtils.h"

#include <gtest/gtest.h>

#include <cstring>

TEST (VTStringUtils, CapitalizeWords)
{
    // Runs of white space shrink to one blank and vanish at the ends. Only the first character of
    // a word is raised: the rest of McQUEEN stays, and a hyphen starts no new word.
    const std::pair<const char*, const char*> cases[] = {
        { "deep  house\tbass", "Deep House Bass" },
        { " techno", "Techno" },
        { "hip-hop", "Hip-hop" },
        { "dnb McQUEEN", "Dnb McQUEEN" },
        { "", "" },
        { "\r\n lo-fi\n\nchill \t", "Lo-fi Chill" },
        { "808 kick", "808 Kick" },
    };

    for (const auto& [text, expected] : cases)
        EXPECT_EQ (VTStringUtils::capitalizeWords (text), juce::String (expected)) << text;
}

TEST (VTStringUtils, CapitalizeWordsKeepsOtherLettersIntact)
{
    const auto text = juce::String::fromUTF8 (u8"\u00e9t\u00e9 \u00fcber");
    // The accented first letters stay in lower case, so the text comes back unchanged.
    EXPECT_EQ (VTStringUtils::capitalizeWords (text), text);
}

TEST (VTStringUtils, OneLineDrawsEveryControlAsABlank)
{
    // Each control becomes one blank, so "\r\n" gives two. Of an escape sequence only the ESC
    // itself is replaced and "[31m" stays.
    const std::pair<juce::String, juce::String> cases[] = {
        { "Kick\nSnare", "Kick Snare" },
        { "Line\r\nbreak", "Line  break" },
        { "Tab\tbed", "Tab bed" },
        { "\x1b[31mRed\x1b[0m", " [31mRed [0m" },
        { juce::String ("nul") + juce::String::charToString (1) + "x\x7f", "nul x " },
        { juce::String::fromUTF8 (u8"a\u0085b\u2028c\u2029d"), "a b c d" },
        { juce::String::fromUTF8 (u8"\u00e9t\u00e9 plain"), juce::String::fromUTF8 (u8"\u00e9t\u00e9 plain") },
        { "", "" },
    };

    for (const auto& [text, expected] : cases)
        EXPECT_EQ (VTStringUtils::oneLine (text), expected) << text.replace ("\x1b", "ESC");
}

namespace
{
/** Ill-formed UTF-8: cut multi-byte sequences, overlong forms, lone continuation bytes, surrogates, values
    past U+10FFFF and bytes that never occur. */
const char* const illFormed[] = {
    "\xc3",         "a\xe2\x82",     "\xf0\x9f\x8e",  "\xe2\x82_C_",     // cut
    "\xc0\x80",     "\xc1\xbf",      "\xe0\x80\xaf",  "\xf0\x80\x80\xaf", // overlong
    "\x80",         "a\xbf" "b",     "\x80\x80\x80",                     // lone continuation bytes
    "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xff",       "\xfe",           // surrogate, too large, never used
};
} // namespace

TEST (VTStringUtils, IllFormedUTF8IsToldAndReadWithReplacements)
{
    for (const auto* bytes : illFormed)
    {
        // strlen gives the full size, as no entry contains a zero byte.
        const auto size = std::strlen (bytes);
        EXPECT_FALSE (VTStringUtils::isValidUTF8 (bytes, size)) << VTStringUtils::escapedBytes (bytes, size);

        const auto text = VTStringUtils::fromUTF8Lossy (bytes, size);
        EXPECT_TRUE (VTStringUtils::isValidUTF8 (text.toRawUTF8(), std::strlen (text.toRawUTF8())));
        EXPECT_TRUE (text.containsChar (0xfffd)) << VTStringUtils::escapedBytes (bytes, size);
    }

    // The last entry is U+10FFFF, the highest code point; the next one up is among the ill-formed.
    for (const auto* bytes : { "", "plain", "\xc3\xa9t\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x8e\xb9", "\xf4\x8f\xbf\xbf" })
    {
        EXPECT_TRUE (VTStringUtils::isValidUTF8 (bytes, std::strlen (bytes))) << bytes;
        EXPECT_EQ (VTStringUtils::fromUTF8Lossy (bytes, std::strlen (bytes)), juce::String::fromUTF8 (bytes));
    }

    // One stray byte becomes one U+FFFD and its neighbours survive. The literal is split because b
    // is a hex digit and would join the escape.
    EXPECT_EQ (VTStringUtils::fromUTF8Lossy ("a\x80" "b", 3), juce::String::fromUTF8 ("a\xef\xbf\xbd" "b"));
    // The backslash is escaped too, so that a real one cannot be mistaken for the start of an
    // escape.
    EXPECT_EQ (VTStringUtils::escapedBytes ("a\\\x80 b", 5), "a\\x5c\\x80 b");
}
