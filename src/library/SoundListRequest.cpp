/*
 * Turns a library filter into the form parameters and endpoint of one list request, and reads back
 * from the answer which tags, keys and main types are in use. A first page can also ask for
 * numbered "remaining_styles" groups. Their numbers are kept in the request as keyGroup and
 * typeGroup, so the answer has to be read through the same request object that was sent. The
 * paging helper at the end is independent of this and works only through the callbacks it is
 * given.
 */
#include "library/SoundListRequest.h"

#include "library/MediaLibApiNames.h"

namespace
{
// Names such as "filetypes[]" and "tempo[]" are added more than once per request, so the parameter
// container has to keep repeated names.
void add (VTAPI::Params& parameters, const juce::String& name, const juce::String& value)
{
    parameters.insert ({ name, { value, TextPart } });
}

// With "[]" appended by the caller, group 1 and "styles" give remaining_styles[1][styles][].
juce::String groupName (int group, const char* field)
{
    return "remaining_styles[" + juce::String (group) + "][" + field + "]";
}

bool isTypeTag (const std::shared_ptr<VTMediaLibTag>& tag)
{
    return tag != nullptr && (tag->type == TagType::Type || tag->type == TagType::ExtraType);
}

juce::String tagKeyText (const std::shared_ptr<VTMediaLibTag>& tag)
{
    // An offline tag with id 12 is sent as "-12", an online one as "12".
    return juce::String (tag->offline ? -tag->id : tag->id);
}
} // namespace

void fillRemainingStylesParam (VTAPI::Params& parameters, const juce::String& name,
                               const juce::Array<std::shared_ptr<VTMediaLibTag>>& tags, const juce::String& text)
{
    for (const auto& tag : tags)
        if (tag != nullptr)
            add (parameters, name, tagKeyText (tag));

    // Added even when the text is empty, so a group without tags still gets one entry.
    add (parameters, name, text);
}

void fillRemainingTags (const juce::var& group, const juce::StringArray& names, std::set<int>& ids)
{
    // A name that is missing from the group, or is not an array, is skipped. The set merges ids
    // found under several names.
    for (const auto& name : names)
        if (const auto* elements = group[juce::Identifier (name)].getArray())
            for (const auto& element : *elements)
                ids.insert (static_cast<int> (element["id"]));
}

SoundListRequest SoundListRequest::make (const MediaLibFilterModel& filter, int page, int permissions)
{
    using namespace MediaLibApiNames;
    SoundListRequest request;
    auto& p = request.parameters;

    add (p, "page", juce::String (page));
    add (p, "num_per_page", juce::String (pageSize));
    add (p, "title", filter.name);
    add (p, "sort", lookup (api_mediaSortTypes, filter.sortBy));
    add (p, "all", filter.all ? "1" : "0");
    add (p, "include_components", filter.withComponents ? "1" : "0");

    const bool sources = filter.mediaType == MediaType::Sources;
    // The conditional covers the whole "or" chain: permissions 1 or 2, or a list of sources, ask
    // for "any".
    add (p, "published", permissions == 1 || permissions == 2 || sources ? "any" : "yes");

    const auto mainType = static_cast<MediaMainType> (filter.mainType);

    if (mainType != MediaMainType::None)
        add (p, "soundtypes[]", lookup (api_mainTypes, mainType));

    // Sources are tested first, so they win even when the main type is Instruments.
    if (sources)
    {
        add (p, "filetypes[]", "sound_source");
    }
    else if (mainType == MediaMainType::Instruments)
    {
        add (p, "filetypes[]", "instruments");
    }
    else
    {
        add (p, "filetypes[]", "sound");
        add (p, "filetypes[]", "instruments");
    }

    for (const auto& tag : filter.tags)
        if (tag != nullptr)
            add (p, "styles[]", tagKeyText (tag));

    if (filter.key.isNotEmpty())
        add (p, "key[]", filter.key);

    // Both bounds go out as soon as one differs: 40 to 120 sends 40, then 120.
    if (filter.tempoMin != 40 || filter.tempoMax != 300)
    {
        add (p, "tempo[]", juce::String (filter.tempoMin));
        add (p, "tempo[]", juce::String (filter.tempoMax));
    }

    if ((filter.options & MediaFilterOptions::FreeOnly) != 0)
        add (p, "free", "1");

    if ((filter.options & MediaFilterOptions::Folders) != 0)
        add (p, "folders", "1");

    if (page == 1 && filter.loadRemainingFilters)
    {
        if (!filter.tags.isEmpty())
        {
            // Group 0 carries the whole filter. With a key set, group 1 repeats the tags without
            // it, and the keys are later read from there.
            fillRemainingStylesParam (p, groupName (0, "styles") + "[]", filter.tags, filter.key);
            int lastGroup = 0;

            if (filter.key.isNotEmpty())
            {
                fillRemainingStylesParam (p, groupName (1, "styles") + "[]", filter.tags, {});
                lastGroup = request.keyGroup = 1;
            }

            bool anyTypeTag = false;
            juce::Array<std::shared_ptr<VTMediaLibTag>> others;

            for (const auto& tag : filter.tags)
            {
                // A null tag is not a type tag and lands in the others, where
                // fillRemainingStylesParam skips it.
                if (isTypeTag (tag))
                    anyTypeTag = true;
                else
                    others.add (tag);
            }

            if (anyTypeTag)
            {
                // The type group takes the next free number: 2 when a key is set, else 1. In the
                // latter case keyGroup stays 0 although a group 1 exists.
                request.typeGroup = lastGroup + 1;
                fillRemainingStylesParam (p, groupName (*request.typeGroup, "styles") + "[]", others, filter.key);
            }
        }
        else
        {
            add (p, groupName (0, "styles") + "[]", {});
            add (p, groupName (0, "key"), filter.key);

            if (filter.key.isNotEmpty())
            {
                add (p, groupName (1, "styles") + "[]", {});
                add (p, groupName (1, "key"), {});
                request.keyGroup = 1;
            }
        }
    }

    request.hasEndpoint = true;

    switch (filter.ownerType)
    {
    case 0:
    {
        // The Liked option replaces the filter's media type, but only for owner kind 0.
        const auto category = (filter.options & MediaFilterOptions::Liked) != 0 ? MediaType::Liked : filter.mediaType;
        request.endpoint = VTAPI::getSounds;
        request.pathArguments = { lookup (api_mediaTypes, category) };
        break;
    }
    case 1:
        request.endpoint = VTAPI::getFolderSounds;
        request.pathArguments = { juce::String (filter.ownerId) };
        break;
    case 2:
        request.endpoint = VTAPI::getPackSounds;
        request.pathArguments = { juce::String (filter.ownerId) };
        break;
    case 3:
        request.endpoint = VTAPI::getCollectionSounds;
        request.pathArguments = { juce::String (filter.ownerId) };
        break;
    default:
        request.hasEndpoint = false;
        break;
    }

    return request;
}

SoundListRequest::UsedFilters SoundListRequest::readUsedFilters (const juce::var& answer) const
{
    UsedFilters used;
    const auto* groups = answer["remaining_styles"].getArray();

    if (groups == nullptr || groups->isEmpty())
        return used;

    // An index past the end gives a void var, whose properties read as void too, so a group the
    // answer lacks adds nothing.
    const auto group = [groups] (int index) { return index < groups->size() ? groups->getReference (index) : juce::var(); };

    if (typeGroup.has_value())
    {
        // Types and manufacturers come from the group asked without type tags, the other tags from
        // the full filter's group.
        fillRemainingTags (group (0), { "mood", "genres" }, used.tags);
        fillRemainingTags (group (*typeGroup), { "type", "manufacturer" }, used.tags);
    }
    else
    {
        fillRemainingTags (group (0), { "mood", "genres", "type", "manufacturer" }, used.tags);
    }

    const auto keys = group (keyGroup)["key"];

    // The keys are accepted as an array or as an object; of an object only the values are used.
    if (const auto* array = keys.getArray())
    {
        for (const auto& key : *array)
            used.keys.add (key.toString());
    }
    else if (auto* object = keys.getDynamicObject())
    {
        for (const auto& property : object->getProperties())
            used.keys.add (property.value.toString());
    }

    const auto mainTypes = group (0)["main_types"];

    for (const auto& [mainType, name] : MediaLibApiNames::api_mainTypesOfPack)
    {
        const auto counter = mainTypes[juce::Identifier (name)];

        // Only an integer counter above 0 marks a main type as used; a missing one or one sent as
        // text does not.
        if ((counter.isInt() || counter.isInt64()) && static_cast<juce::int64> (counter) > 0)
            used.mainTypes.addIfNotAlreadyThere (static_cast<int> (mainType));
    }

    return used;
}

void collectCloudOnlyPages (int firstPage, const std::function<juce::Array<VTMediaLibFile*> (int page)>& fetchPage,
                            const std::function<bool (VTMediaLibFile*)>& isPresent, juce::Array<VTMediaLibFile*>& collected,
                            int& lastPageAsked)
{
    // Repeats are recognised by pointer, so fetchPage has to return the same object for the same
    // item.
    std::set<VTMediaLibFile*> seen;

    for (int page = firstPage;; ++page)
    {
        lastPageAsked = page;
        auto pageItems = fetchPage (page);

        if (pageItems.isEmpty())
            break;

        bool anyNew = false;

        for (auto* item : pageItems)
            anyNew = seen.insert (item).second || anyNew;

        if (!anyNew)
            break;

        // Filtered only after the test for new items, so a page whose items are all present
        // locally does not end the search.
        pageItems.removeIf ([&] (VTMediaLibFile* item) { return isPresent (item); });
        collected.addArray (pageItems);

        // Pages are added whole, so 45 collected items plus 20 more end at 65. Items already in
        // the list on entry count too.
        if (collected.size() > 49)
            break;
    }
}
