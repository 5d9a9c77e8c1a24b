#include "library/MediaLibApiNames.h"

namespace MediaLibApiNames
{
const std::unordered_map<int, juce::String> api_mediaSortTypes {
    { 0, "title" },
    { 1, "total_size_desc" },
    { 2, "recent" },
    { 3, "popular" },
};

// Factory, Sources and Popular are all asked for as "factory"; the other categories have no word.
const std::unordered_map<MediaType, juce::String> api_mediaTypes {
    { MediaType::Factory, "factory" }, { MediaType::Saved, "personal" },  { MediaType::Shared, "shared" },
    { MediaType::Liked, "favorite" },  { MediaType::Sources, "factory" }, { MediaType::Popular, "factory" },
};

// Instruments are asked for through "filetypes[]"; their "soundtypes[]" word is empty on purpose.
const std::unordered_map<MediaMainType, juce::String> api_mainTypes {
    { MediaMainType::None, "" },
    { MediaMainType::Loops, "loops" },
    { MediaMainType::OneShots, "one_shots" },
    { MediaMainType::Instruments, "" },
};

// The answer's counter is "one_shot", singular, unlike the request word above.
const std::vector<std::pair<MediaMainType, juce::String>> api_mainTypesOfPack {
    { MediaMainType::Loops, "loops" },
    { MediaMainType::OneShots, "one_shot" },
    { MediaMainType::Instruments, "instruments" },
};

const std::map<juce::String, juce::String> keyMap {
    { "Ab", "G#" }, { "ab", "G#" }, { "Bb", "A#" }, { "bb", "A#" }, { "Db", "C#" },
    { "db", "C#" }, { "Eb", "D#" }, { "eb", "D#" }, { "Gb", "F#" }, { "gb", "F#" },
};

const std::map<TagType, juce::String> tagsServerName {
    { TagType::Genre, "GENRES" },
    { TagType::Mood, "MOOD" },
    { TagType::Type, "TYPE" },
};

juce::String mainTypeOfPack (MediaMainType type)
{
    for (const auto& [mainType, name] : api_mainTypesOfPack)
        if (mainType == type)
            return name;

    return {};
}
} // namespace MediaLibApiNames
