#include "ipc/IpcRequestArguments.h"

SoundPackId IpcRequestArguments::packIdOf (const juce::var& body)
{
    SoundPackId id;
    id.id = (juce::int64)body.getProperty ("packId", 0);
    id.type = (PackType)(int)body.getProperty ("packType", 0);
    return id;
}

PackFilterModel IpcRequestArguments::packFilterOf (const juce::var& body)
{
    PackFilterModel filter;
    const auto given = body.getProperty ("filterModel", {});

    if (given.isObject())
    {
        const auto read = [&] (const char* key, auto& field)
        {
            if (given.hasProperty (key))
                field = std::decay_t<decltype (field)> (given.getProperty (key, {}));
        };

        read ("name", filter.name);
        read ("tempoMin", filter.tempoMin);
        read ("tempoMax", filter.tempoMax);
        read ("options", filter.options);
        read ("mainType", filter.mainType);
        read ("sortBy", filter.sortBy);

        if (given.hasProperty ("mediaType"))
            filter.mediaType = (MediaType)(int)given.getProperty ("mediaType", 0);

        read ("page", filter.page);
        read ("key", filter.key);
        read ("loadRemainingFilters", filter.loadRemainingFilters);

        if (const auto* tags = given.getProperty ("tags", {}).getArray())
            for (const auto& tag : *tags)
                filter.tags.add ((int)tag);
    }

    filter.abortPrevious = false;
    return filter;
}

juce::Array<juce::int64> IpcRequestArguments::idsOf (const juce::var& body, const juce::Identifier& key)
{
    juce::Array<juce::int64> ids;

    if (const auto* elements = body.getProperty (key, {}).getArray())
        for (const auto& element : *elements)
            ids.add ((juce::int64)element);

    return ids;
}

juce::StringArray IpcRequestArguments::textsOf (const juce::var& body, const juce::Identifier& key)
{
    juce::StringArray texts;

    if (const auto* elements = body.getProperty (key, {}).getArray())
        for (const auto& element : *elements)
            texts.add (element.toString());

    return texts;
}
