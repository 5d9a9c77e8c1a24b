/*
 * Turns typed text into tag names, writes number lists as bracketed text, and decides whether a
 * service answer may touch just an item's tags. The functions keep no state; the two list writers
 * share one template.
 */
#include "library/MediaLibRules.h"

#include "model/VTMediaLibFile.h"
#include "model/VTTime.h"

namespace MediaLibRules
{
juce::StringArray splitTagNames (const juce::String& text)
{
    juce::StringArray names;

    if (text.isEmpty())
        return names;

    juce::String current;
    juce::juce_wchar openQuote = 0;

    for (auto p = text.getCharPointer(); !p.isEmpty(); ++p)
    {
        const auto c = *p;

        // Inside a quoted stretch the other kind of quote is an ordinary character, so "rock 'n
        // roll, live" in double quotes stays one name, comma included.
        if (openQuote != 0)
        {
            if (c == openQuote)
                openQuote = 0;
        }
        else if (c == '"' || c == '\'')
        {
            openQuote = c;
        }
        else if (c == ',')
        {
            names.add (current);
            current.clear();
            continue;
        }

        current += c;
    }

    names.add (current);

    for (auto& name : names)
        name = name.trim();

    // Backwards, because a removal shifts the later indices, which have been checked by then. Text
    // such as "a,b," leaves an empty last name that is dropped here.
    for (int i = names.size(); --i >= 0;)
        if (names[i].trim().isEmpty())
            names.remove (i);

    return names;
}

namespace
{
template <typename Number> juce::String joinInBrackets (const juce::Array<Number>& values)
{
    juce::StringArray parts;

    for (const auto value : values)
        parts.add (juce::String (value));

    return "[" + parts.joinIntoString (",") + "]";
}
} // namespace

juce::String arrayToString (const juce::Array<int>& values)
{
    return joinInBrackets (values);
}

juce::String arrayToString (const juce::Array<juce::int64>& values)
{
    return joinInBrackets (values);
}

bool refreshesOnlyTags (const VTMediaLibFile& item, const juce::var& element)
{
    // A missing "pack_id" reads as 0 and so matches an item whose pack id is 0.
    const auto packId = static_cast<juce::int64> (element.getProperty ("pack_id", 0));
    const auto previewUrl = element["preview"].getProperty ("url", juce::String()).toString();

    // A copy: a list load on another thread may be refreshing the item meanwhile.
    const auto data = item.snapshot();
    return data.version == 1 && VTTime (element["modified"].toString()) == data.modified && packId == data.packId
        && data.totalSize != 0 && previewUrl == data.previewUrl;
}
} // namespace MediaLibRules
