#pragma once

#include "model/PackFilterModel.h"
#include "model/VTSoundPack.h"

#include <juce_core/juce_core.h>

/** How the arguments of the plugin's requests are read from a request's "body". Every value is read with
    juce::var's conversions: an absent key reads as 0, false or an empty text. */
namespace IpcRequestArguments
{
/** A value as a whole number, as juce::var converts it (a text by its decimal value, a number with a fraction cut
    towards zero), except that a number that is not finite or lies outside the 64-bit range reads as 0 rather
    than as whatever the conversion would make of it. */
juce::int64 integerOf (const juce::var& value);

/** The same for a 32-bit field: a value outside its range reads as 0. */
int smallIntegerOf (const juce::var& value);

/** "packId" and "packType". */
SoundPackId packIdOf (const juce::var& body);

/** The pack list filter of a LOAD_PACKS request: the defaults (page size 40), then each key of "filterModel"
    that is present ("name", "tempoMin", "tempoMax", "options", "mainType", "sortBy", "mediaType", "page", "key",
    "loadRemainingFilters"), then every element of "tags" as an integer. The page size is never read; the
    filter aborts no other load. */
PackFilterModel packFilterOf (const juce::var& body);

/** The media filter of a LOAD_SOUNDS request ("filterModel") for MediaLibFilterModel::setData, whose fields are
    32-bit numbers, texts and flags: a copy in which every number with a fraction that lies outside the 32-bit
    range, or is not finite, reads 0. */
juce::var mediaFilterOf (const juce::var& body);

/** The elements of the array under the key as 64-bit integers, in order (none when it is no array). */
juce::Array<juce::int64> idsOf (const juce::var& body, const juce::Identifier& key);

/** The elements of the array under the key as texts, in order. */
juce::StringArray textsOf (const juce::var& body, const juce::Identifier& key);
} // namespace IpcRequestArguments
