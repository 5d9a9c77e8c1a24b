#pragma once

#include "core/JsonTextReader.h"

#include <juce_core/juce_core.h>

/** The one reader of JSON text that comes from outside the process: service answers, the flag source, the
    flag cache, stored records, environment and configuration files, and the plugin's messages. Use it in place of
    juce::JSON::parse everywhere.

    Every text is read by JsonTextReader, which bounds the nesting itself (JUCE's parser recurses once per level,
    so a text of a few hundred kilobytes of "[" would exhaust the stack) and reads a character past U+FFFF, which
    JSON writes as an escaped UTF-16 pair, as that one character; a text longer than maxBytes is refused before it
    is read. Otherwise it reads what juce::JSON::parse reads, into the same trees (see JsonTextReader). */
class VTJson
{
public:
    VTJson() = delete;

    /** The deepest nesting of arrays and objects accepted; the service's answers use fewer than ten levels. */
    static constexpr int maxDepth = 64;

    /** The longest text accepted, in UTF-8 bytes. */
    static constexpr size_t maxBytes = 64 * 1024 * 1024;

    /** The parsed object or array; a void var for a text that is no JSON object or array, too deep or too long, or
        no valid UTF-8. */
    static juce::var parse (const juce::String& text);

    /** As parse(text), for UTF-8 bytes, without making a juce::String of them first: the same trees for the same
        text (the plugin's frames come this way). */
    static juce::var parseUtf8 (const void* utf8, size_t size);

    /** As parse(text), with the reason when the text is refused or not valid JSON; shouldStop (if given) is asked
        all along the reading and stops it (see JsonTextReader::StopCheck). */
    static juce::Result parse (const juce::String& text, juce::var& result,
                               const JsonTextReader::StopCheck& shouldStop = {});

    /** Any JSON value, primitives included, as juce::JSON::fromString reads it (for stored values); a void var
        for a text that is too deep, too long or no JSON. */
    static juce::var fromString (const juce::String& text);

    /** Reads and parses a file; a file longer than maxBytes is refused without being read. A void var too when
        shouldStop (if given) stopped the reading. */
    static juce::var parseFile (const juce::File& file, const JsonTextReader::StopCheck& shouldStop = {});

    /** The deepest nesting of arrays and objects in the UTF-8 text, counted up to `limit` + 1 (a deeper
        text stops the count there). Brackets inside string literals do not count. */
    static int nestingDepth (const char* utf8, size_t size, int limit = maxDepth);
};
