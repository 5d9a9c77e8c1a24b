#include "library/MediaLibEditRules.h"

#include <sstream>
#include <unordered_set>

namespace MediaLibEditRules
{
VTAPI::Params emptyParameter()
{
    VTAPI::Params params;
    params.emplace (juce::String(), std::make_pair (juce::String(), PostFormPartType::TextPart));
    return params;
}

juce::String ratingText (double rating)
{
    std::ostringstream out;
    out.imbue (std::locale::classic());
    out << rating;
    return juce::String (out.str());
}

VTAPI::Params editFileParameters (const VTMediaLibFile& item)
{
    VTAPI::Params params;
    auto add = [&params] (const juce::String& name, const juce::String& value)
    { params.emplace (name, std::make_pair (value, PostFormPartType::TextPart)); };

    add ("favorite", item.m_favourite ? "1" : "0");
    add ("key", item.m_key);

    if (item.m_mainType != MediaMainType::Instruments && item.m_mainType != MediaMainType::SoundSource)
        add ("name", item.m_fileName);

    for (auto& tag : item.m_tags)
        if (tag != nullptr)
            add ("styles[]", juce::String (tag->getLookupId()));

    add ("tempo", juce::String (item.m_tempo));
    return params;
}

bool isClearEditSuccess (const juce::String& answer)
{
    const auto parsed = juce::JSON::parse (answer);
    auto* object = parsed.getDynamicObject();

    if (object == nullptr)
        return false;

    const bool hasError = object->hasProperty ("error");
    const auto& error = object->getProperty ("error");

    if (hasError && !(error.isVoid() || (error.isString() && error.toString().isEmpty())))
        return false;

    if (object->hasProperty ("success"))
        return object->getProperty ("success").isBool() && (bool)object->getProperty ("success");

    return hasError;
}

bool mayChange (const VTMediaLibFile& item, const VTUser* user)
{
    if (user == nullptr)
        return false;

    if (item.m_factory)
        return user->permissions.load() == 2;

    return item.m_owner == (juce::int64)user->id.load();
}

bool wouldMakeCycle (const VTMediaLibFile* item, const VTMediaLibFile* folder)
{
    if (item == nullptr || folder == nullptr)
        return false;

    // A parent chain that already loops (it never should) ends the walk too.
    constexpr int maxSteps = 100000;
    int steps = 0;

    for (auto* walker = folder; walker != nullptr && steps < maxSteps; walker = walker->getParent(), ++steps)
        if (walker == item)
            return true;

    return steps >= maxSteps;
}

juce::Array<VTMediaLibFile*> withoutCoveredChildren (const juce::Array<VTMediaLibFile*>& items)
{
    juce::Array<VTMediaLibFile*> kept;
    const std::unordered_set<const VTMediaLibFile*> listed (items.begin(), items.end());

    for (int i = items.size(); --i >= 0;)
    {
        auto* item = items.getUnchecked (i);

        if (item != nullptr && item->getParent() != nullptr && listed.count (item->getParent()) > 0)
            continue;

        kept.add (item);
    }

    return kept;
}
} // namespace MediaLibEditRules
