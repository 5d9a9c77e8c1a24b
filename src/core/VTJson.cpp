/*
 * Puts the size and depth limits in front of JsonTextReader, which does the actual parsing. Each
 * entry point checks the byte count before it hands the text on, and those that return a var turn
 * a failure into a void one. nestingDepth() is a separate scan that counts brackets without
 * parsing.
 */
#include "core/VTJson.h"

#include "core/JsonTextReader.h"
#include "core/RegularFile.h"

int VTJson::nestingDepth (const char* utf8, size_t size, int limit)
{
    int depth = 0;
    int deepest = 0;
    char quote = 0;

    for (size_t i = 0; i < size; ++i)
    {
        const char c = utf8[i];

        if (c == 0)
            break;

        if (quote != 0)
        {
            // Inside a string literal (JUCE takes both quote kinds): a backslash hides the next character.
            if (c == '\\')
                ++i;
            else if (c == quote)
                quote = 0;

            continue;
        }

        if (c == '"' || c == '\'')
        {
            quote = c;
        }
        else if (c == '[' || c == '{')
        {
            deepest = juce::jmax (deepest, ++depth);

            // Stops at the first level past the limit: with limit 2, "[[[[" returns 3.
            if (deepest > limit)
                return deepest;
        }
        else if (c == ']' || c == '}')
        {
            // A stray closing bracket must not push the depth below zero, or later opening ones
            // would be undercounted: "]][" gives 1.
            depth = juce::jmax (0, depth - 1);
        }
    }

    return deepest;
}

juce::Result VTJson::parse (const juce::String& text, juce::var& result, const JsonTextReader::StopCheck& shouldStop)
{
    result = juce::var();
    const auto bytes = text.getNumBytesAsUTF8();

    if (bytes > maxBytes)
        return juce::Result::fail ("JSON text longer than " + juce::String ((juce::int64)maxBytes) + " bytes");

    return JsonTextReader::parse (text, maxDepth, result, shouldStop);
}

juce::var VTJson::parse (const juce::String& text)
{
    juce::var result;
    return parse (text, result).wasOk() ? result : juce::var();
}

juce::var VTJson::parseUtf8 (const void* utf8, size_t size)
{
    juce::var result;

    if (size > maxBytes || !JsonTextReader::parse (static_cast<const char*> (utf8), size, maxDepth, result).wasOk())
        return {};

    return result;
}

juce::var VTJson::fromString (const juce::String& text)
{
    juce::var result;

    if (text.getNumBytesAsUTF8() > maxBytes || !JsonTextReader::parseValue (text, maxDepth, result).wasOk())
        return {};

    return result;
}

juce::var VTJson::parseFile (const juce::File& file, const JsonTextReader::StopCheck& shouldStop)
{
    juce::MemoryBlock content;

    if (!RegularFile::read (file, maxBytes, content))
        return {};

    juce::var result;
    // The size is checked again in parse(), because decoding can lengthen the text: a UTF-16 file
    // of 50 MiB may need 75 MiB as UTF-8.
    return parse (juce::String::createStringFromData (content.getData(), (int)content.getSize()), result, shouldStop)
            .wasOk()
        ? result
        : juce::var();
}
