#pragma once

#include <juce_core/juce_core.h>

/** Text helpers for display. */
class VTStringUtils
{
public:
    VTStringUtils() = delete;

    /** The words of the text joined by single blanks, each with its first letter in upper case;
        the rest of every word keeps its case. */
    static juce::String capitalizeWords (const juce::String& text);
};
