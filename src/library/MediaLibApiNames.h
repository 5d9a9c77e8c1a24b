#pragma once

#include "model/MediaType.h"
#include "model/VTMediaLibFile.h"
#include "model/VTMediaLibTag.h"

#include <juce_core/juce_core.h>

#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

/** The words in which the media library manager speaks to the service: fixed tables from the application's
    enumerations (and flat key names) to the texts that requests carry and answers use.

    The tables are built during static initialisation and never change, so they are read without a lock from
    any thread. A lookup of a key without a row gives the empty text and never adds a row. */
namespace MediaLibApiNames
{
/** The "sort" parameter of a sound list, by sort order (0 by name, 1 by size, 2 recent, 3 popular). */
extern const std::unordered_map<int, juce::String> api_mediaSortTypes;

/** The category word of the getSounds route. */
extern const std::unordered_map<MediaType, juce::String> api_mediaTypes;

/** The "soundtypes[]" parameter for a main type (main type 3 has a row with the empty text). */
extern const std::unordered_map<MediaMainType, juce::String> api_mainTypes;

/** The names of the per-type counters of an answer's "main_types" object, in ascending main type. */
extern const std::vector<std::pair<MediaMainType, juce::String>> api_mainTypesOfPack;

/** Flat key names to their sharp names, case-sensitive. */
extern const std::map<juce::String, juce::String> keyMap;

/** The service's group name of a tag type (the "type" of a tag-creation request). */
extern const std::map<TagType, juce::String> tagsServerName;

/** The row's text, or the empty text when the key has none; never inserts. */
template <typename Table, typename Key> juce::String lookup (const Table& table, const Key& key)
{
    const auto found = table.find (key);
    return found != table.end() ? found->second : juce::String();
}

/** The counter name of a main type in api_mainTypesOfPack, or the empty text. */
juce::String mainTypeOfPack (MediaMainType type);
} // namespace MediaLibApiNames
