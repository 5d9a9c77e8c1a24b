/*
 * Fills a media filter from given values or from JSON, and on both paths derives tagsWithoutTypes
 * through getWithoutTypesStyles, so code that replaces tags elsewhere must derive it again. No
 * lock is taken: a filter that a running load reads must not be written meanwhile, which is why
 * the proxy's loadFilter() gives each load a copy.
 */
#include "model/MediaLibFilterModel.h"

MediaLibFilterModel::MediaLibFilterModel (const juce::String& nameToUse,
                                          const juce::Array<std::shared_ptr<VTMediaLibTag>>& tagsToUse, long minRatingToUse,
                                          bool showOnlyToUse, unsigned optionsToUse, long tempoMinToUse, long tempoMaxToUse,
                                          bool ignoreFilterToUse)
    : name (nameToUse)
    , tags (tagsToUse)
    , tagsWithoutTypes (getWithoutTypesStyles (tagsToUse))
    , minRating ((int)minRatingToUse)
    , showOnly (showOnlyToUse)
    , tempoMin ((int)tempoMinToUse)
    , tempoMax ((int)tempoMaxToUse)
    , options ((int)optionsToUse)
    , ignoreFilter (ignoreFilterToUse)
{
}

namespace
{
template <typename Field> void readIfPresent (const juce::var& data, const char* key, Field& field)
{
    auto* object = data.getDynamicObject();

    // A missing key must return here: its value would read as void and turn a default such as
    // tempoMax 300 into 0. A key that is present but null does exactly that.
    if (object == nullptr || !object->hasProperty (juce::Identifier (key)))
        return;

    const auto& value = object->getProperty (juce::Identifier (key));

    // Chosen at compile time, since a String field could not take the int branch. Enum values are
    // cast without a range check.
    if constexpr (std::is_same_v<Field, bool>)
        field = (bool)value;
    else if constexpr (std::is_same_v<Field, juce::String>)
        field = value.toString();
    else if constexpr (std::is_enum_v<Field>)
        field = (Field)(int)value;
    else
        field = (int)value;
}
} // namespace

void MediaLibFilterModel::setData (const juce::var& data)
{
    readIfPresent (data, "onlyFavorites", onlyFavorites);
    readIfPresent (data, "name", name);
    readIfPresent (data, "minRating", minRating);
    readIfPresent (data, "showOnly", showOnly);
    readIfPresent (data, "tempoMin", tempoMin);
    readIfPresent (data, "tempoMax", tempoMax);
    readIfPresent (data, "options", options);
    readIfPresent (data, "ignoreFilter", ignoreFilter);
    readIfPresent (data, "mainType", mainType);
    readIfPresent (data, "sortBy", sortBy);
    readIfPresent (data, "ownerType", ownerType);
    readIfPresent (data, "mediaType", mediaType);
    readIfPresent (data, "ownerId", ownerId);
    readIfPresent (data, "page", page);
    readIfPresent (data, "all", all);
    readIfPresent (data, "withComponents", withComponents);
    readIfPresent (data, "key", key);
    readIfPresent (data, "loadRemainingFilters", loadRemainingFilters);

    // Unlike the other fields, tags never survive a call: data without a "tags" array, or that is
    // no object, leaves the list empty.
    tags.clearQuick();

    if (auto* array = data["tags"].getArray())
        for (const auto& element : *array)
            tags.add (std::make_shared<VTMediaLibTag> (element));

    tagsWithoutTypes = getWithoutTypesStyles (tags);
}

juce::Array<std::shared_ptr<VTMediaLibTag>>
MediaLibFilterModel::getWithoutTypesStyles (juce::Array<std::shared_ptr<VTMediaLibTag>> tagsToFilter)
{
    juce::Array<std::shared_ptr<VTMediaLibTag>> result;

    // Null entries are dropped here but stay in tags, so the two lists can differ in length even
    // without instrument types.
    for (auto& tag : tagsToFilter)
        if (tag != nullptr && tag->type != TagType::Type && tag->type != TagType::ExtraType)
            result.add (tag);

    return result;
}
