/*
 * Turns the loosely typed JSON body of a plugin request into the ids, filters and lists that the
 * request handlers pass on. Whole numbers go through integerOf, and the 32-bit ones then through
 * smallIntegerOf, so a value out of range becomes 0 before any narrowing cast. The media filter
 * takes another path: it stays a JSON value and is copied with its out-of-range doubles zeroed. No
 * state is kept between calls.
 */
#include "ipc/IpcRequestArguments.h"

#include <cmath>
#include <limits>
#include <type_traits>

juce::int64 IpcRequestArguments::integerOf (const juce::var& value)
{
    if (value.isDouble())
    {
        // Casting a double outside the 64-bit range is undefined in C++, so the range is tested
        // before the cast: 1e300 gives 0, -2.7 gives -2.
        const double number = value;
        // 2^63 itself is already outside the range.
        return std::isfinite (number) && number > -9.2233720368547758e18 && number < 9.2233720368547758e18 ? (juce::int64)number : 0;
    }

    return (juce::int64)value;
}

int IpcRequestArguments::smallIntegerOf (const juce::var& value)
{
    const auto number = integerOf (value);
    // Compared while still 64 bits wide: 4294967297 gives 0 here, where a plain cast would keep
    // the low bits and give 1.
    return number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max() ? (int)number : 0;
}

SoundPackId IpcRequestArguments::packIdOf (const juce::var& body)
{
    SoundPackId id;
    id.id = integerOf (body.getProperty ("packId", 0));
    id.type = (PackType)smallIntegerOf (body.getProperty ("packType", 0));
    return id;
}

PackFilterModel IpcRequestArguments::packFilterOf (const juce::var& body)
{
    PackFilterModel filter;
    const auto given = body.getProperty ("filterModel", {});

    if (given.isObject())
    {
        // Writes the field only when its key is present, so the model's default survives an absent
        // key.
        const auto read = [&] (const char* key, auto& field)
        {
            if (!given.hasProperty (key))
                return;

            const auto value = given.getProperty (key, {});
            using Field = std::decay_t<decltype (field)>;

            if constexpr (std::is_same_v<Field, int>)
                field = smallIntegerOf (value);
            else
                field = Field (value);
        };

        read ("name", filter.name);
        read ("tempoMin", filter.tempoMin);
        read ("tempoMax", filter.tempoMax);
        read ("options", filter.options);
        read ("mainType", filter.mainType);
        read ("sortBy", filter.sortBy);

        if (given.hasProperty ("mediaType"))
            filter.mediaType = (MediaType)smallIntegerOf (given.getProperty ("mediaType", 0));

        read ("page", filter.page);
        read ("key", filter.key);
        read ("loadRemainingFilters", filter.loadRemainingFilters);

        if (const auto* tags = given.getProperty ("tags", {}).getArray())
            for (const auto& tag : *tags)
                filter.tags.add (smallIntegerOf (tag));
    }

    filter.abortPrevious = false;
    return filter;
}

namespace
{
juce::var withNumbersInRange (const juce::var& value)
{
    if (value.isDouble())
    {
        const double number = value;
        // The limits lie just outside the int range and are excluded: 2147483647.9 passes, as it
        // is cut to 2147483647, while 2147483648.0 becomes 0.
        return std::isfinite (number) && number > -2147483649.0 && number < 2147483648.0 ? value : juce::var (0);
    }

    if (const auto* elements = value.getArray())
    {
        juce::Array<juce::var> copy;

        for (const auto& element : *elements)
            copy.add (withNumbersInRange (element));

        return copy;
    }

    if (auto* object = value.getDynamicObject())
    {
        // A juce::var shares its object by reference, so zeroing in place would change the
        // request's own body.
        auto* copy = new juce::DynamicObject();

        for (const auto& property : object->getProperties())
            copy->setProperty (property.name, withNumbersInRange (property.value));

        return juce::var (copy);
    }

    return value;
}
} // namespace

juce::var IpcRequestArguments::mediaFilterOf (const juce::var& body)
{
    return withNumbersInRange (body.getProperty ("filterModel", {}));
}

juce::Array<juce::int64> IpcRequestArguments::idsOf (const juce::var& body, const juce::Identifier& key)
{
    juce::Array<juce::int64> ids;

    if (const auto* elements = body.getProperty (key, {}).getArray())
        for (const auto& element : *elements)
            ids.add (integerOf (element));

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
