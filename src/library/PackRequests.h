#pragma once

#include "model/PackFilterModel.h"
#include "model/VTMediaLibTag.h"
#include "model/VTSoundPack.h"
#include "server/VTAPI.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <memory>

/** The requests of the packs manager as data: the list request of a filter, the route argument of an id list,
    the create and edit form, the pictures a pack upload makes of one image. No request is sent here. */
namespace PackRequests
{
/** One empty text parameter: what the requests without parameters carry. */
VTAPI::Params emptyParams();

/** The sort word of a sort code (0 "name", 1 "size_desc", 2 "recent", 3 "popular", 4 "featured"); empty for
    any other code. */
juce::String sortName (int sortBy);

/** "loops" for main type 1, "one_shots" for 2; empty otherwise. */
juce::String soundTypeOf (int mainType);

/** "instruments" for main type 3, "one_shots" for 4; empty otherwise. */
juce::String fileTypeOf (int mainType);

/** The category a load asks for: Collections when the filter's "Collection" option is on, else its media type. */
MediaType effectiveType (const PackFilterModel& filter);

/** The list endpoint of a category; false when the category has none. */
bool listEndpoint (MediaType type, VTAPI::Endpoint& endpoint);

/** The kind every record of the category's answer has, or -1 when each record says its own. */
int defaultKind (MediaType type);

/** A kind from the service's "type": a text beginning with "f" 2, with "p" 1, anything else 0. */
PackType kindFromText (const juce::var& type);

/** Where the answer's remaining-filter groups are: the key group's index and the type group's (-1: none). */
struct GroupIndices
{
    int keyGroup = 0;
    int typeGroup = -1;
};

/** The tag of an id, or empty when it is not known. */
using TagLookup = std::function<std::shared_ptr<VTMediaLibTag> (int)>;

/** The parameters of a list load. `recentAfter` is in seconds; `tags` looks the filter's tags up for the
    remaining-filter groups, which are asked for on page 1 when the filter says so. */
VTAPI::Params listParams (const PackFilterModel& filter, juce::int64 recentAfter, const TagLookup& tags, GroupIndices& groups);

/** The tag ids of the groups' answer, read from element 0 (and the type group's element), into `tagIds`; the
    keys from the key group's element. */
void readRemainingFilters (const juce::var& remaining, const GroupIndices& groups, std::set<int>& tagIds, juce::StringArray& keys);

/** An id list as a route argument: "[3,7]", ascending, each once. */
juce::String idList (const juce::Array<juce::int64>& ids);

/** The values in decimal joined by ",". */
juce::String arrayToString (const juce::Array<int>& values);

/** The square picture (at most 400 wide) and the 2:1 picture (at most 500 high) that a pack upload makes of an
    image, each cut from its centre. */
struct PackPictures
{
    juce::Image square;
    juce::Image wide;
};

PackPictures cutPictures (const juce::Image& image);

/** The multipart form of a creation or edit: the pack's texts and the files whose paths are not empty. */
VTAPI::Params packForm (VTSoundPack& pack, const juce::String& previewPath, const juce::String& imagePath,
                        const juce::String& rectImagePath);

/** The file of a plain name inside the folder; an empty File for a name that is empty, not a single path
    element, or that would lead outside the folder. */
juce::File plainChild (const juce::File& folder, const juce::String& name);
} // namespace PackRequests
