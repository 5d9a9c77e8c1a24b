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
