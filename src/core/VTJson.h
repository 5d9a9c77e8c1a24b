#pragma once

#include <juce_core/juce_core.h>

/** The one reader of JSON text that comes from outside the process: service answers, the flag source, the
    flag cache, environment and configuration files, and the plugin's messages. Use it in place of
    juce::JSON::parse everywhere.

    JUCE's parser recurses once per level of nesting, so a text of a few hundred kilobytes of "[" would
    exhaust the stack. This reader measures the nesting first (strings and their escapes read exactly as
    JUCE reads them) and refuses a text nested deeper than maxDepth, or longer than maxBytes, before JUCE
    sees it. What it accepts it parses exactly as juce::JSON::parse does: an object or an array. */
class VTJson
{
public:
    VTJson() = delete;

    /** The deepest nesting of arrays and objects accepted; the service's answers use fewer than ten levels. */
    static constexpr int maxDepth = 64;

    /** The longest text accepted, in UTF-8 bytes. */
    static constexpr size_t maxBytes = 64 * 1024 * 1024;

    /** The parsed object or array; a void var for a text that is no JSON object or array, too deep or too long. */
    static juce::var parse (const juce::String& text);

    /** As parse(text), for UTF-8 bytes, read by JsonTextReader without making a juce::String of them first: the
        same trees for the same text (the plugin's frames come this way). Bytes that are no valid UTF-8 give a
        void var. */
    static juce::var parseUtf8 (const void* utf8, size_t size);

    /** As parse(text), with the reason when the text is refused or not valid JSON. */
    static juce::Result parse (const juce::String& text, juce::var& result);

    /** Any JSON value, primitives included, as juce::JSON::fromString reads it (for stored values); a void var
        for a text that is too deep, too long or no JSON. */
    static juce::var fromString (const juce::String& text);

    /** Reads and parses a file; a file longer than maxBytes is refused without being read. */
    static juce::var parseFile (const juce::File& file);

    /** The deepest nesting of arrays and objects in the UTF-8 text, counted up to `limit` + 1 (a deeper
        text stops the count there). Brackets inside string literals do not count. */
    static int nestingDepth (const char* utf8, size_t size, int limit = maxDepth);
};
