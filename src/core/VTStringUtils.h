#pragma once

#include <juce_core/juce_core.h>

/** Text helpers for display, and the checks of byte texts from outside (file names from the file system). */
class VTStringUtils
{
public:
    VTStringUtils() = delete;

    /** The words of the text joined by single blanks, each with its first letter in upper case;
        the rest of every word keeps its case. */
    static juce::String capitalizeWords (const juce::String& text);

    /** True when the bytes are well-formed UTF-8: no cut sequence, no overlong form, no stray continuation
        byte, no surrogate and nothing above U+10FFFF. A name from the file system may hold any bytes; JUCE's
        strings take only well-formed ones (others make it read past its buffers). */
    static bool isValidUTF8 (const char* bytes, size_t size);

    /** The bytes as text, each byte of an ill-formed sequence given as U+FFFD. */
    static juce::String fromUTF8Lossy (const char* bytes, size_t size);

    /** The text with every ill-formed byte of its UTF-8 given as U+FFFD (the text itself when it is
        well-formed), so that JUCE's character access cannot run past its end. */
    static juce::String wellFormed (const juce::String& text);

    /** The text for one line: every control character (line breaks, tabs, escapes, the C1 controls and the
        line and paragraph separators) as a blank; the text itself when it holds none. */
    static juce::String oneLine (const juce::String& text);

    /** The bytes for a log line: printable ASCII as it stands, every other byte as \xNN. */
    static juce::String escapedBytes (const char* bytes, size_t size);
};
