#pragma once

#include "model/MediaType.h"
#include "model/VTMediaLibTag.h"

#include <memory>

/** The option bits of a media filter, as the header bar sets them and the proxy tests them. */
namespace MediaFilterOptions
{
enum : int
{
    /** Only items whose file exists on disk. */
    OnDisk = 0x4,
    /** Only items whose file does not exist on disk. */
    NotOnDisk = 0x8,
    /** Only factory items. */
    Factory = 0x10,
    /** Only items that are not factory items. */
    NotFactory = 0x20,
    /** Only favourites ("Liked"). */
    Liked = 0x80,
    /** Only free items ("Free only"). */
    FreeOnly = 0x400,
    /** Read by the pack loader ("Collections"). */
    Collections = 0x800,
    /** Only folders ("Folders"). */
    Folders = 0x1000
};
}

/** Which media items a list wants: a plain record shared by std::shared_ptr between a proxy, the loads it
    starts and the plugin requests. */
class MediaLibFilterModel
{
public:
    /** Every field at its default. */
    MediaLibFilterModel() = default;

    /** The given values, tagsWithoutTypes derived from the tags, every other field at its default. */
    MediaLibFilterModel (const juce::String& name, const juce::Array<std::shared_ptr<VTMediaLibTag>>& tags, long minRating,
                         bool showOnly, unsigned options, long tempoMin, long tempoMax, bool ignoreFilter);

    /** Reads the plugin's JSON form: a present key sets its field, an absent one keeps it; "tags" is always
        applied (new tags built from the array, none when absent), and tagsWithoutTypes follows. */
    void setData (const juce::var& data);

    /** The tags that are neither of TagType 4 nor 5, in their order (the same objects). */
    static juce::Array<std::shared_ptr<VTMediaLibTag>> getWithoutTypesStyles (juce::Array<std::shared_ptr<VTMediaLibTag>> tags);

    bool onlyFavorites = false;
    juce::String name;
    juce::Array<std::shared_ptr<VTMediaLibTag>> tags;
    /** tags without instrument types (4 and 5); always derived from tags. */
    juce::Array<std::shared_ptr<VTMediaLibTag>> tagsWithoutTypes;
    int minRating = 0;
    /** Only items whose rating equals minRating. */
    bool showOnly = false;
    int tempoMin = 40;
    int tempoMax = 300;
    /** MediaFilterOptions bits. */
    int options = 0;
    bool ignoreFilter = false;
    /** Required MediaMainType; 0 any. */
    int mainType = 0;
    /** The service's sort code: 0 title, 1 size, 2 recent, 3 popular. */
    int sortBy = 0;
    /** 0 no owner (a category), 1 folder, 2 pack, 3 collection. */
    int ownerType = 0;
    MediaType mediaType = MediaType::All;
    /** Required sound-source type; 0 any. */
    int soundSourceType = 0;
    /** A folder's lookup id, or a pack's or collection's key. */
    int ownerId = 0;
    int page = 1;
    bool all = false;
    bool withComponents = true;
    /** Musical key filter, sent to the service. */
    juce::String key;
    bool loadRemainingFilters = true;
    /** A load with this filter aborts the loads of the same category that still run. */
    bool abortPrevious = true;
};
