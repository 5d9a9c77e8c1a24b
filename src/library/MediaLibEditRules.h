#pragma once

#include "model/VTMediaLibFile.h"
#include "model/VTUser.h"
#include "server/VTAPI.h"

#include <juce_core/juce_core.h>

#include <map>
#include <vector>

/** The parts of the library's edits, moves and deletions that stand on their own: the forms of the requests,
    who may change what, and the checks on the folder tree. */
namespace MediaLibEditRules
{
/** The one entry whose name and value are both empty: what a request without named parameters carries. */
VTAPI::Params emptyParameter();

/** A rating as a standard output stream prints a double by default: general notation with at most six
    significant digits (3 → "3", 3.5 → "3.5"). */
juce::String ratingText (double rating);

/** The parameters of an item's full edit, by name: "favorite" ("1"/"0"), "key", "name" (the item's title, which
    is what the service's "name" sets, as a rename does; left out for an instrument preset or a sound source and
    for an item without a title), one "styles[]" per tag in the item's tag order (the tag's id, negated for a tag
    that exists only offline), "tempo". */
VTAPI::Params editFileParameters (const VTMediaLibFile& item);

/** The path arguments of a rating: the item's wire id, then the rating as ratingText writes it. */
std::vector<juce::String> rateArguments (const VTMediaLibFile& item, double rating);

/** The one named parameter of a change of tempo ("tempo") or of a rename ("name"). */
VTAPI::Params singleParameter (const juce::String& name, const juce::String& value);

/** The parameters of a new folder: "folder_id" (the parent id), "name", one "styles_id[]" per tag id in order. */
VTAPI::Params createFolderParameters (const juce::String& name, juce::int64 parentId, const juce::Array<int>& tagIds);

/** The path arguments of a move into a folder: the items' wire ids (whole, 64-bit) as one list text "[a,b]",
    then the folder's wire id. */
std::vector<juce::String> folderMoveArguments (const juce::Array<VTMediaLibFile*>& items, const VTMediaLibFile& folder);

/** The wire ids of the items that belong to a pack ("pack_id" above 0), grouped by pack id in ascending
    order, each wire id once per pack, in the order met. */
std::map<juce::int64, juce::Array<long long>> wireIdsByPack (const juce::Array<VTMediaLibFile*>& items);

/** The items keyed by their ids cut to 32 bits, in ascending order; of two items with the same key the later
    one stays. */
std::map<int, VTMediaLibFile*> byTruncatedId (const juce::Array<VTMediaLibFile*>& items);

/** True when the answer of an edit is a clear success: a JSON object whose "success" is true, or (an answer
    without "success") whose "error" is present and empty. A malformed or empty answer is no success. */
bool isClearEditSuccess (const juce::String& answer);

/** The user's right to edit or delete the item on the service: a factory item for permissions 2 only, any
    other item for its owner only. No user, no right. */
bool mayChange (const VTMediaLibFile& item, const VTUser* user);

/** True when moving the item into the folder would make the folder its own ancestor: the folder is the item
    itself or lies below it. Walks the folder's parents, at most as many steps as a tree can have. */
bool wouldMakeCycle (const VTMediaLibFile* item, const VTMediaLibFile* folder);

/** The deletion gate (DeletionGate::deleteInside) for the library's items. */
bool deleteInside (const juce::File& file, const juce::File& folder, bool recursively);

/** The items without those whose direct parent is also in the list (removing the parent covers them), in
    reverse order: the list is walked from its last item to its first. */
juce::Array<VTMediaLibFile*> withoutCoveredChildren (const juce::Array<VTMediaLibFile*>& items);
} // namespace MediaLibEditRules
