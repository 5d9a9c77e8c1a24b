#pragma once

#include <juce_core/juce_core.h>

/** Reads JSON text straight from UTF-8 bytes into the same juce::var trees that JUCE's own JSON parser makes of the
    same text: objects as DynamicObjects with their members in order (a repeated name replaces the earlier value
    in its place), arrays, strings (both quote kinds, the same escapes, \u escapes taken one UTF-16 unit at a
    time), true, false, null as a void var, whole numbers as int when they fit in 31 bits and as int64
    otherwise, and numbers with a fraction or an exponent read by the framework's own double reader. Text after
    the first object or array is ignored, and a text of whitespace only gives a void var, as the framework does.

    It is the fast path for small, frequent texts (the plugin's frames): no juce::String of the whole text, no
    stream per string, member names looked up in a small per-thread table before the framework's string pool.
    Unlike the framework it bounds the nesting itself (no deep recursion), refuses bytes that are no valid
    UTF-8, and refuses a minus sign that no digit follows (the framework reads a number from whatever character
    follows it). */
class JsonTextReader
{
public:
    JsonTextReader() = delete;

    /** The object or array the text holds, read up to `size` bytes or the first zero byte; a void var with a
        failed result for text that is no JSON object or array, invalid UTF-8, or nested deeper than maxDepth. */
    static juce::Result parse (const char* utf8, size_t size, int maxDepth, juce::var& result);
};
