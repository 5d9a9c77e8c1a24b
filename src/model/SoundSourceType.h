#pragma once

#include <juce_core/juce_core.h>

#include <map>

/** The kind of a sound source. */
enum class SoundSourceType : int
{
    None = 0,
    Attack = 1,
    Release = 2
};

/** The sound-source kinds by name: "Attack" and "Release", looked up exactly (case-sensitive). */
extern const std::map<juce::String, SoundSourceType> SOUND_SOURCE_TYPE_FORM_STRING;

/** The names of the sound-source kinds: "Attack" and "Release"; None has no name. */
extern const std::map<SoundSourceType, juce::String> SOUND_SOURCE_TYPE_TO_STRING;
