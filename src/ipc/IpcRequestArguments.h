#pragma once

#include "model/PackFilterModel.h"
#include "model/VTSoundPack.h"

#include <juce_core/juce_core.h>

/** How the arguments of the plugin's requests are read from a request's "body". Every value is read with
    juce::var's conversions: an absent key reads as 0, false or an empty text. */
namespace IpcRequestArguments
{
/** "packId" and "packType". */
SoundPackId packIdOf (const juce::var& body);

/** The pack list filter of a LOAD_PACKS request: the defaults (page size 40), then each key of "filterModel"
    that is present ("name", "tempoMin", "tempoMax", "options", "mainType", "sortBy", "mediaType", "page", "key",
    "loadRemainingFilters"), then every element of "tags" as an integer. The page size is never read; the
    filter aborts no other load. */
PackFilterModel packFilterOf (const juce::var& body);

/** The elements of the array under the key as 64-bit integers, in order (none when it is no array). */
juce::Array<juce::int64> idsOf (const juce::var& body, const juce::Identifier& key);

/** The elements of the array under the key as texts, in order. */
juce::StringArray textsOf (const juce::var& body, const juce::Identifier& key);
} // namespace IpcRequestArguments
