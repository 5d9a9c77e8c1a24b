/*
 * Repairs and reshapes text for display and logs. The UTF-8 functions share one decoder,
 * sequenceLength: isValidUTF8 walks the bytes with it, and fromUTF8Lossy walks them again to
 * replace what it rejects. wellFormed applies both to an existing string. The remaining functions
 * work on single characters or bytes, and nothing here keeps state between calls.
 */
#include "core/VTStringUtils.h"

#include <cctype>
#include <cstring>

juce::String VTStringUtils::capitalizeWords (const juce::String& text)
{
    juce::StringArray words;
    words.addTokens (text, " \n\r\t", {});
    // Runs of separators leave empty tokens; without this step word[0] below would have no letter
    // to read and the join would add extra blanks.
    words.removeEmptyStrings();

    for (auto& word : words)
    {
        auto first = word[0];

        // toupper is only defined for single bytes; other letters are left as they are.
        if (first < 0x80)
            first = (juce::juce_wchar)std::toupper ((int)first);

        word = juce::String::charToString (first) + word.substring (1);
    }

    return words.joinIntoString (" ");
}

namespace
{
/** The length of the well-formed sequence at the start of the bytes, 0 when the first byte opens none. */
size_t sequenceLength (const unsigned char* p, size_t size, juce::juce_wchar* decoded)
{
    // Reads p[0] unchecked, so the caller passes at least one byte.
    const auto first = p[0];

    if (first < 0x80)
    {
        *decoded = first;
        return 1;
    }

    size_t length = 0;
    juce::juce_wchar value = 0, smallest = 0;

    // The lead byte gives the length, and its low bits start the value. For C3 A9, 0xc3 & 0x1f is
    // 3, and (3 << 6) | 0x29 is 0xe9.
    if (first >= 0xc2 && first <= 0xdf)
        length = 2, value = first & 0x1f, smallest = 0x80;
    else if (first >= 0xe0 && first <= 0xef)
        length = 3, value = first & 0x0f, smallest = 0x800;
    else if (first >= 0xf0 && first <= 0xf4)
        length = 4, value = first & 0x07, smallest = 0x10000;
    else
        return 0; // a continuation byte, an overlong two-byte lead (C0, C1) or F5 to FF

    if (size < length)
        return 0;

    for (size_t i = 1; i < length; ++i)
    {
        if ((p[i] & 0xc0) != 0x80)
            return 0;

        value = (value << 6) | (p[i] & 0x3f);
    }

    // E0 80 80 decodes to 0, below 0x800, and is refused as overlong; ED A0 80 decodes to the
    // surrogate 0xd800.
    if (value < smallest || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff))
        return 0;

    *decoded = value;
    return length;
}
} // namespace

bool VTStringUtils::isValidUTF8 (const char* bytes, size_t size)
{
    const auto* p = reinterpret_cast<const unsigned char*> (bytes);

    for (size_t i = 0; i < size;)
    {
        juce::juce_wchar c = 0;
        const auto length = sequenceLength (p + i, size - i, &c);

        if (length == 0)
            return false;

        i += length;
    }

    return true;
}

juce::String VTStringUtils::fromUTF8Lossy (const char* bytes, size_t size)
{
    if (isValidUTF8 (bytes, size))
        return juce::String::fromUTF8 (bytes, (int)size);

    const auto* p = reinterpret_cast<const unsigned char*> (bytes);
    juce::String text;
    // The worst case is every byte becoming U+FFFD, which takes three bytes in UTF-8.
    text.preallocateBytes (size * 3);

    for (size_t i = 0; i < size;)
    {
        juce::juce_wchar c = 0;
        const auto length = sequenceLength (p + i, size - i, &c);
        text += juce::String::charToString (length > 0 ? c : (juce::juce_wchar)0xfffd);
        // A rejected byte advances by one only, so E2 82 41 gives two U+FFFD and then the letter
        // A.
        i += juce::jmax ((size_t)1, length);
    }

    return text;
}

juce::String VTStringUtils::wellFormed (const juce::String& text)
{
    const char* bytes = text.toRawUTF8();
    const auto size = std::strlen (bytes);
    return isValidUTF8 (bytes, size) ? text : fromUTF8Lossy (bytes, size);
}

juce::String VTStringUtils::escapedBytes (const char* bytes, size_t size)
{
    static const char digits[] = "0123456789abcdef";
    juce::String text;

    for (size_t i = 0; i < size; ++i)
    {
        const auto c = (unsigned char)bytes[i];

        // The backslash is escaped too, as \x5c, so that a literal \x in the input cannot be
        // mistaken for an escape.
        if (c >= 0x20 && c < 0x7f && c != '\\')
            text += juce::String::charToString ((juce::juce_wchar)c);
        else
            text += juce::String ("\\x") + digits[c >> 4] + digits[c & 15];
    }

    return text;
}

namespace
{
bool isControl (juce::juce_wchar c)
{
    return c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0x2028 || c == 0x2029;
}
} // namespace

juce::String VTStringUtils::oneLine (const juce::String& text)
{
    bool any = false;
    for (auto p = text.getCharPointer(); !p.isEmpty() && !any;)
        any = isControl (p.getAndAdvance());

    if (!any)
        return text;

    // A control character becomes a one-byte blank and was at least one byte long, so the line
    // needs no more room than the text.
    juce::String line;
    line.preallocateBytes (text.getNumBytesAsUTF8());
    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        line += isControl (c) ? (juce::juce_wchar)' ' : c;
    }
    return line;
}
