#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** The reader of every JSON text from outside the process (through VTJson) and of the plugin's frames: reads the
    text straight from its UTF-8 bytes into the same juce::var trees that JUCE's own JSON parser makes of it:
    objects as DynamicObjects with their members in order (a repeated name replaces the earlier value in its
    place), arrays, strings (both quote kinds, the same escapes), true, false, null as a void var, whole numbers as
    int when they fit in 31 bits and as int64 otherwise, and numbers with a fraction or an exponent read by the
    framework's own double reader. Text after the first object or array is ignored, and a text of whitespace only
    gives a void var, as the framework does.

    Where it differs from the framework's parser, on purpose:
    - A character past U+FFFF, which JSON writes as the escaped halves of its UTF-16 pair ("\ud83c\udfb5" for
      U+1F3B5, as the framework's own writer does), is read as that one character. A half without its other half
      and U+0000, escaped or spelt in UTF-8, become U+FFFD, and the rest of the text is read as usual.
    - It bounds the nesting itself (no deep recursion), refuses bytes that are no valid UTF-8, and refuses a minus
      sign that no digit follows (the framework reads a number from whatever character follows it).

    It is fast on small, frequent texts (the plugin's frames) and large ones (listings): no juce::String of the
    whole text, no stream per string, member names looked up in a small per-thread table before the framework's
    string pool. */
class JsonTextReader
{
public:
    JsonTextReader() = delete;

    /** Asked while a text is read, with the bytes read so far, about every stopCheckBytes of it; true stops the
        reading at once: the parse fails ("stopped") with a void var. A long text read by a task that is asked to
        end (a quit) then costs no more than that much more reading. */
    using StopCheck = std::function<bool (size_t bytesRead)>;
    static constexpr size_t stopCheckBytes = 64 * 1024;

    /** The failure's text when a StopCheck stopped the reading. */
    static constexpr const char* stoppedMessage = "JSON reading stopped";

    /** The object or array the text holds, read up to `size` bytes or the first zero byte; a void var with a
        failed result for text that is no JSON object or array, invalid UTF-8, nested deeper than maxDepth, or
        when shouldStop (if given) said to stop. */
    static juce::Result parse (const char* utf8, size_t size, int maxDepth, juce::var& result,
                               const StopCheck& shouldStop = {});

    /** As parse (utf8, size, ...) for the text of a juce::String, read where it lies. */
    static juce::Result parse (const juce::String& text, int maxDepth, juce::var& result,
                               const StopCheck& shouldStop = {});

    /** Any JSON value the text starts with, primitives included, as the framework's reader of any value does
        (what follows the value is not read); a void var with a failed result for text that is none, invalid
        UTF-8, or nested deeper than maxDepth. */
    static juce::Result parseValue (const juce::String& text, int maxDepth, juce::var& result);
};
