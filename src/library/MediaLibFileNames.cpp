#include "library/MediaLibFileNames.h"

#include "core/VTStringUtils.h"
#include "library/MediaLibApiNames.h"

namespace
{
bool isAsciiLetter (juce::juce_wchar c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isAsciiDigit (juce::juce_wchar c)
{
    return c >= '0' && c <= '9';
}

juce::juce_wchar upper (juce::juce_wchar c)
{
    return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
}

/** The key at one place of the name, or "" when the place is not accepted or names a flat without a sharp;
    accepted tells whether the place itself was accepted. */
juce::String keyAt (const juce::String& name, int position, juce::juce_wchar letter,
                    const std::map<juce::String, juce::String>& flatToSharp)
{
    const int start = juce::jmax (0, position - 2);
    const int end = juce::jmin (position + 2, name.length() - 1); // inclusive
    const auto window = name.substring (start, end + 1);
    const int length = window.length();

    int q = 0;

    while (q < length && upper (window[q]) != letter)
        ++q;

    auto at = [&] (int index) -> juce::juce_wchar { return index < length ? window[index] : 0; };

    const juce::juce_wchar before = q > 0 ? window[q - 1] : window[q];
    int next = q + 1;
    auto after = at (next);

    if (isAsciiDigit (after))
        after = at (++next);

    juce::String key = juce::String::charToString (letter);
    bool accidental = false;

    if (after == '#' || after == 'b')
    {
        key << juce::String::charToString (after);
        accidental = true;
        after = at (++next);
    }

    const bool accepted = (before == '_' && after == '_') || (before == '-' && after == '-')
        || ((before == '_' || before == '-' || before == ' ') && after == 0) || (!isAsciiLetter (before) && isAsciiDigit (after))
        || (before == ' ' && accidental && after == ' ');

    if (!accepted)
        return {};

    if (key.endsWithChar ('b'))
    {
        const auto sharp = flatToSharp.find (key);
        return sharp != flatToSharp.end() ? sharp->second.toUpperCase() : juce::String();
    }

    return key.toUpperCase();
}
} // namespace

juce::String MediaLibFileNames::extractKey (const juce::String& rawName, const std::map<juce::String, juce::String>& flatToSharp)
{
    // The rule indexes the name by character: a name that is not well-formed UTF-8 is read with U+FFFD in
    // place of its bad bytes, which JUCE would otherwise step past (and past the end of the text).
    const auto fileName = VTStringUtils::wellFormed (rawName);
    const int dot = fileName.lastIndexOfChar ('.');

    if (dot <= 0)
        return {};

    const auto name = fileName.substring (0, dot);

    for (juce::juce_wchar letter = 'A'; letter <= 'G'; ++letter)
        for (int position = 0; position < name.length(); ++position)
            if (upper (name[position]) == letter)
                if (auto key = keyAt (name, position, letter, flatToSharp); key.isNotEmpty())
                    return key;

    return {};
}

juce::String MediaLibFileNames::extractKey (const juce::String& fileName)
{
    return extractKey (fileName, MediaLibApiNames::keyMap);
}
