/*
 * Builds the data that pack requests carry and reads part of their answers, without sending
 * anything. A list load starts from the filter: listParams turns it into parameters and notes in
 * GroupIndices which remaining-filter groups it asked for, and readRemainingFilters later needs
 * those same indices to find the tags and keys in the answer. For uploads, cutPictures makes the
 * two images and packForm gathers texts and file paths into one form. No state is kept between
 * calls, so the caller has to carry the indices from request to answer.
 */
#include "library/PackRequests.h"

#include "core/PathGuard.h"
#include "model/VTMediaLibFile.h"

#include <set>

namespace PackRequests
{
namespace
{
void add (VTAPI::Params& params, const juce::String& name, const juce::String& value)
{
    params.insert ({ name, { value, TextPart } });
}

/** The picture scaled to the size with high quality onto a cleared image, so that the result depends on the
    picture alone (the framework's own rescaling leaves the edges of an opaque image uninitialised). */
juce::Image scaledCopy (const juce::Image& picture, int width, int height)
{
    // An image needs at least one pixel each way, so a computed size of 0 becomes 1.
    juce::Image scaled (picture.getFormat(), juce::jmax (1, width), juce::jmax (1, height), true);
    juce::Graphics g (scaled);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImage (picture, 0, 0, scaled.getWidth(), scaled.getHeight(), 0, 0, picture.getWidth(), picture.getHeight());
    return scaled;
}

/** Each tag's id (negated for an offline tag), then the key, under one name. */
void fillRemainingStylesParam (VTAPI::Params& params, const juce::String& name,
                               const juce::Array<std::shared_ptr<VTMediaLibTag>>& tags, const juce::String& key)
{
    for (const auto& tag : tags)
        add (params, name, juce::String (tag->offline ? -tag->id : tag->id));

    // Added even when the key is empty, so the parameter is present with one empty value when
    // there are no tags either.
    add (params, name, key);
}

// A group that is missing or not an array is skipped, and the set merges ids that occur in several
// groups.
void fillRemainingTags (const juce::var& value, std::initializer_list<const char*> names, std::set<int>& tagIds)
{
    for (const auto* name : names)
        if (const auto* tags = value[name].getArray())
            for (const auto& tag : *tags)
                tagIds.insert ((int)tag["id"]);
}
} // namespace

VTAPI::Params emptyParams()
{
    VTAPI::Params params;
    add (params, {}, {});
    return params;
}

juce::String sortName (int sortBy)
{
    static const char* const names[] = { "name", "size_desc", "recent", "popular", "featured" };
    // The bound has to match the length of the table: codes such as -1 or 5 give an empty text
    // instead of reading outside it.
    return juce::isPositiveAndBelow (sortBy, 5) ? juce::String (names[sortBy]) : juce::String();
}

juce::String soundTypeOf (int mainType)
{
    return mainType == 1 ? "loops" : mainType == 2 ? "one_shots" : "";
}

juce::String fileTypeOf (int mainType)
{
    return mainType == 3 ? "instruments" : mainType == 4 ? "one_shots" : "";
}

MediaType effectiveType (const PackFilterModel& filter)
{
    return (filter.options & 2048) != 0 ? MediaType::Collections : filter.mediaType;
}

// When the result is false, endpoint keeps its old value, so callers must test the result before
// using it.
bool listEndpoint (MediaType type, VTAPI::Endpoint& endpoint)
{
    switch (type)
    {
        case MediaType::Factory: endpoint = VTAPI::getPacksAndFacCollections; return true;
        case MediaType::Collections:
        case MediaType::Saved:
        case MediaType::CuratedCollections:
        case MediaType::UserCollections: endpoint = VTAPI::getCollections; return true;
        case MediaType::Shared:
        case MediaType::SharedCollections: endpoint = VTAPI::getSharedCollections; return true;
        case MediaType::Liked: endpoint = VTAPI::getFavPacksAndCollections; return true;
        case MediaType::LatestReleases:
        case MediaType::Popular:
        case MediaType::Slideshow: endpoint = VTAPI::getPacks; return true;
        case MediaType::All:
        case MediaType::Reserved1:
        case MediaType::Sources:
        case MediaType::Reserved14:
        default: return false;
    }
}

int defaultKind (MediaType type)
{
    switch (type)
    {
        case MediaType::Collections:
        case MediaType::CuratedCollections: return (int)PackType::FactoryCollection;
        case MediaType::LatestReleases:
        case MediaType::Popular:
        case MediaType::Slideshow: return (int)PackType::Pack;
        default: return -1;
    }
}

PackType kindFromText (const juce::var& type)
{
    // Case matters here, and a missing type gives an empty text, which ends up as Collection.
    const auto text = type.toString();

    if (text.startsWithChar ('f'))
        return PackType::FactoryCollection;

    return text.startsWithChar ('p') ? PackType::Pack : PackType::Collection;
}

VTAPI::Params listParams (const PackFilterModel& filter, juce::int64 recentAfter, const TagLookup& tags, GroupIndices& groups)
{
    VTAPI::Params params;
    add (params, "page", juce::String (filter.page));
    add (params, "num_per_page", juce::String (filter.pageSize));
    add (params, "name", filter.name);
    add (params, "sort", sortName (filter.sortBy));
    add (params, "recent_after", juce::String (recentAfter));

    // One of the two values is always empty: main type 1 sends "loops" and an empty file type,
    // main type 3 an empty sound type and "instruments".
    if (filter.mainType != 0)
    {
        add (params, "soundtypes[]", soundTypeOf (filter.mainType));
        add (params, "filetypes[]", fileTypeOf (filter.mainType));
    }

    if (filter.key.isNotEmpty())
        add (params, "key[]", filter.key);

    for (auto id : filter.tags)
        add (params, "styles[]", juce::String (id));

    // The pair 40 and 300 counts as no tempo filter and is left out. Moving either bound sends
    // both, the lower first: 40 to 120 adds 40, then 120.
    if (filter.tempoMin != 40 || filter.tempoMax != 300)
    {
        add (params, "tempo[]", juce::String (filter.tempoMin));
        add (params, "tempo[]", juce::String (filter.tempoMax));
    }

    if ((filter.options & 1024) != 0)
        add (params, "free", "1");

    const auto type = effectiveType (filter);
    add (params, "type", type == MediaType::Collections || type == MediaType::CuratedCollections ? "factory" : "user");

    // Reset before the early returns, so that indices from a previous load are not applied to an
    // answer without groups.
    groups = {};

    if (filter.page != 1 || !filter.loadRemainingFilters)
        return params;

    if (filter.tags.isEmpty())
    {
        add (params, "remaining_styles[0][styles][]", {});
        add (params, "remaining_styles[0][key]", filter.key);

        // Group 1 repeats the question without the key, and keyGroup points the reader there for
        // the keys. Without a chosen key, group 0 serves for both.
        if (filter.key.isNotEmpty())
        {
            add (params, "remaining_styles[1][styles][]", {});
            add (params, "remaining_styles[1][key]", {});
            groups.keyGroup = 1;
        }

        return params;
    }

    juce::Array<std::shared_ptr<VTMediaLibTag>> known;

    // Ids that the lookup does not find are left out of the groups, as are all ids when there is
    // no lookup; "styles[]" above still carries them.
    for (auto id : filter.tags)
        if (auto tag = tags != nullptr ? tags (id) : nullptr)
            known.add (tag);

    fillRemainingStylesParam (params, "remaining_styles[0][styles][]", known, filter.key);

    if (filter.key.isNotEmpty())
    {
        fillRemainingStylesParam (params, "remaining_styles[1][styles][]", known, {});
        groups.keyGroup = 1;
    }

    juce::Array<std::shared_ptr<VTMediaLibTag>> withoutTypes;

    for (const auto& tag : known)
        if (tag->type != TagType::Type && tag->type != TagType::ExtraType)
            withoutTypes.add (tag);

    // The type group asks again without the type tags and takes the next free index: 2 when a key
    // group was added (1 + 1), otherwise 1 (0 + 1). The counts also differ when the lookup missed
    // an id.
    if (withoutTypes.size() != filter.tags.size())
    {
        groups.typeGroup = groups.keyGroup + 1;
        fillRemainingStylesParam (params, juce::String::formatted ("remaining_styles[%d][styles][]", groups.typeGroup),
                                  withoutTypes, filter.key);
    }

    return params;
}

void readRemainingFilters (const juce::var& remaining, const GroupIndices& groups, std::set<int>& tagIds, juce::StringArray& keys)
{
    const auto* elements = remaining.getArray();

    if (elements == nullptr || elements->isEmpty())
        return;

    // Moods and genres come from the full selection in group 0, types and manufacturers from the
    // group asked without type tags. Without such a group, element 0 supplies all four.
    if (groups.typeGroup >= 0)
    {
        fillRemainingTags (elements->getReference (0), { "mood", "genres" }, tagIds);
        fillRemainingTags ((*elements)[groups.typeGroup], { "type", "manufacturer" }, tagIds);
    }
    else
    {
        fillRemainingTags (elements->getReference (0), { "mood", "genres", "type", "manufacturer" }, tagIds);
    }

    // An index beyond the answer's end yields an empty value in JUCE, so a short answer adds no
    // keys. The keys may arrive as an array or as an object; of an object the property values are
    // taken, not the names.
    const auto key = (*elements)[groups.keyGroup]["key"];

    if (const auto* array = key.getArray())
        for (const auto& value : *array)
            keys.add (value.toString());
    else if (auto* object = key.getDynamicObject())
        for (const auto& property : object->getProperties())
            keys.add (property.value.toString());
}

juce::String idList (const juce::Array<juce::int64>& ids)
{
    std::set<juce::int64> ordered (ids.begin(), ids.end());
    juce::StringArray parts;

    for (auto id : ordered)
        parts.add (juce::String (id));

    return "[" + parts.joinIntoString (",") + "]";
}

// Unlike idList, this keeps order and duplicates and writes no brackets: 7, 3, 7 becomes "7,3,7".
juce::String arrayToString (const juce::Array<int>& values)
{
    juce::StringArray parts;

    for (auto value : values)
        parts.add (juce::String (value));

    return parts.joinIntoString (",");
}

PackPictures cutPictures (const juce::Image& image)
{
    PackPictures pictures;

    // Both pictures stay invalid for an invalid source, so callers have to check them before
    // saving.
    if (!image.isValid())
        return pictures;

    const int w = image.getWidth(), h = image.getHeight(), m = juce::jmin (w, h);
    const auto bounds = image.getBounds();
    // For 1600 x 600, m is 600: the wide cut starts at x = 200 and is 1200 x 600, the square one
    // starts at x = 500. For 1000 x 600 the wide area would start at -100, so the intersection
    // trims it to the full 1000 x 600, which is narrower than 2:1.
    const auto wideArea = juce::Rectangle<int> ((w - 2 * m) / 2, (h - m) / 2, 2 * m, m).getIntersection (bounds);
    const auto squareArea = juce::Rectangle<int> ((w - m) / 2, (h - m) / 2, m, m).getIntersection (bounds);

    // Copies, so that the pictures do not share pixels with the source.
    pictures.wide = image.getClippedImage (wideArea).createCopy();
    pictures.square = image.getClippedImage (squareArea).createCopy();

    if (pictures.square.getWidth() > 400)
    {
        const auto ratio = (double)pictures.square.getWidth() / (double)pictures.square.getHeight();
        pictures.square = scaledCopy (pictures.square, 400, (int)(ratio * 400.0));
    }

    // Larger pictures are shrunk in proportion and smaller ones are never enlarged: a 1200 x 600
    // cut has ratio 2 and becomes 1000 x 500.
    if (pictures.wide.getHeight() > 500)
    {
        const auto ratio = (double)pictures.wide.getWidth() / (double)pictures.wide.getHeight();
        pictures.wide = scaledCopy (pictures.wide, (int)(ratio * 500.0), 500);
    }

    return pictures;
}

VTAPI::Params packForm (VTSoundPack& pack, const juce::String& previewPath, const juce::String& imagePath,
                        const juce::String& rectImagePath)
{
    VTAPI::Params params;
    add (params, "description", pack.description);

    if (imagePath.isNotEmpty())
        params.insert ({ "image", { imagePath, FilePart } });

    if (rectImagePath.isNotEmpty())
        params.insert ({ "image_rectangular", { rectImagePath, FilePart } });

    add (params, "name", pack.name);

    if (previewPath.isNotEmpty())
        params.insert ({ "preview", { previewPath, FilePart } });

    // Sent even when the pack has no styles, then as an empty text, whereas a file part without a
    // path is left out altogether.
    add (params, "styles", arrayToString (pack.styleIds));
    add (params, "visible", pack.visible ? "1" : "0");
    return params;
}

juce::File plainChild (const juce::File& folder, const juce::String& name)
{
    return PathGuard::plainChild (folder, name);
}
} // namespace PackRequests
