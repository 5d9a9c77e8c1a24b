#pragma once

#include <juce_core/juce_core.h>

#include <map>

/** What a sample's file name says about it, in the way sample libraries name their files
    (Pad_C#_90bpm.wav): the musical key. */
namespace MediaLibFileNames
{
/** The musical key named in the file name: a letter "A" to "G" with an optional "#", upper case, or "" when
    the name names none. A flat ("Eb") is given as its sharp through flatToSharp (flat name → sharp name,
    case-sensitive); a flat that the table does not hold names no key.

    Only the name without its extension is read (a name without a ".", or whose last "." is its first
    character, names no key). The letters are tried in the order A to G, each at every place where it occurs
    (either case) from left to right; the first place accepted decides. A place is judged inside a window of
    the name from two characters before it to two after it: the window's first occurrence of the letter, the
    character before it (the letter itself when it opens the window) and the one after it (nothing at the end
    of the window; a digit there is passed over once; an accidental "#" or "b" there joins the key, and the
    character after it is taken instead). It is accepted when the characters around it are both "_" or both
    "-"; when the one before is "_", "-" or a blank and nothing follows; when the one before is no letter and
    a digit follows; or when the key has an accidental and blanks stand on both sides. */
juce::String extractKey (const juce::String& fileName, const std::map<juce::String, juce::String>& flatToSharp);

/** The key named in the file name, flats given as sharps through MediaLibApiNames::keyMap. */
juce::String extractKey (const juce::String& fileName);
} // namespace MediaLibFileNames
