/*
 * Apart from deleteInside, which hands its work to DeletionGate, these functions only read what
 * they are given and return new values: they hold no state and can be called in any order. Some
 * turn items into the fields or path arguments of a request, one reads the answer to an edit, and
 * the others test rights and parent links. Items are borrowed as raw pointers, so they must stay
 * alive during the call and for as long as a returned list or map of them is used.
 */
#include "library/MediaLibEditRules.h"

#include "core/DeletionGate.h"
#include "core/VTJson.h"
#include "library/MediaLibRules.h"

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
    // The program's global locale could write 3.5 as "3,5" or group thousands; the classic one
    // keeps the point and adds no separators.
    out.imbue (std::locale::classic());
    out << rating;
    return juce::String (out.str());
}

VTAPI::Params editFileParameters (const VTMediaLibFile& item)
{
    VTAPI::Params params;
    auto add = [&params] (const juce::String& name, const juce::String& value)
    { params.emplace (name, std::make_pair (value, PostFormPartType::TextPart)); };

    // Edits are sent from tasks while a refresh (a list load, the scan following a renamed file) may be on its
    // way to the item's fields: a copy has it already.
    const auto d = item.snapshot();
    add ("favorite", d.favourite ? "1" : "0");
    add ("key", d.key);

    // The service's "name" is the title: the file name there would rename the item to its file's name.
    if (d.mainType != MediaMainType::Instruments && d.mainType != MediaMainType::SoundSource && d.title.isNotEmpty())
        add ("name", d.title);

    for (auto& tag : item.m_tags)
        if (tag != nullptr)
            add ("styles[]", juce::String (tag->getLookupId()));

    add ("tempo", juce::String (d.tempo));
    return params;
}

std::vector<juce::String> rateArguments (const VTMediaLibFile& item, double rating)
{
    return { juce::String (item.getLookupId()), ratingText (rating) };
}

VTAPI::Params singleParameter (const juce::String& name, const juce::String& value)
{
    VTAPI::Params params;
    params.emplace (name, std::make_pair (value, PostFormPartType::TextPart));
    return params;
}

VTAPI::Params createFolderParameters (const juce::String& name, juce::int64 parentId, const juce::Array<int>& tagIds)
{
    VTAPI::Params params;
    params.emplace ("folder_id", std::make_pair (juce::String (parentId), PostFormPartType::TextPart));
    params.emplace ("name", std::make_pair (name, PostFormPartType::TextPart));

    for (auto id : tagIds)
        params.emplace ("styles_id[]", std::make_pair (juce::String (id), PostFormPartType::TextPart));

    return params;
}

std::vector<juce::String> folderMoveArguments (const juce::Array<VTMediaLibFile*>& items, const VTMediaLibFile& folder)
{
    juce::Array<juce::int64> ids;

    for (auto* item : items)
        if (item != nullptr)
            ids.add (item->getLookupId());

    return { MediaLibRules::arrayToString (ids), juce::String (folder.getLookupId()) };
}

std::map<juce::int64, juce::Array<long long>> wireIdsByPack (const juce::Array<VTMediaLibFile*>& items)
{
    std::map<juce::int64, juce::Array<long long>> groups;

    // Items 5, 7 and 5 again, all of pack 3, give one group, 3 → [5, 7]; items without a pack
    // appear in no group.
    for (auto* item : items)
        if (item != nullptr && item->m_packId > 0)
            groups[item->m_packId].addIfNotAlreadyThere ((long long)item->getLookupId());

    return groups;
}

std::map<int, VTMediaLibFile*> byTruncatedId (const juce::Array<VTMediaLibFile*>& items)
{
    std::map<int, VTMediaLibFile*> keyed;

    // The cast keeps the low 32 bits: ids 5 and 4294967301 (2^32 + 5) both become key 5, and the
    // assignment lets the later item replace the earlier.
    for (auto* item : items)
        if (item != nullptr)
            keyed[(int)item->m_id] = item;

    return keyed;
}

bool isClearEditSuccess (const juce::String& answer)
{
    const auto parsed = VTJson::parse (answer);
    auto* object = parsed.getDynamicObject();

    if (object == nullptr)
        return false;

    const bool hasError = object->hasProperty ("error");
    const auto& error = object->getProperty ("error");

    // An error with content outweighs even a true "success". Only a void value or an empty string
    // counts as no error, so false or 0 here fails the edit.
    if (hasError && !(error.isVoid() || (error.isString() && error.toString().isEmpty())))
        return false;

    // The value must be a real boolean: 1 or the text "true" is not accepted.
    if (object->hasProperty ("success"))
        return object->getProperty ("success").isBool() && (bool)object->getProperty ("success");

    // Without "success", {"error": ""} passes and {} does not.
    return hasError;
}

bool mayChange (const VTMediaLibFile& item, const VTUser* user)
{
    if (user == nullptr)
        return false;

    // Decided before ownership is looked at, so owning a factory item gives no right to it.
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

    // The walk starts at the folder itself, which catches an item moved into itself at step 0.
    // Items are compared by address, not by id.
    for (auto* walker = folder; walker != nullptr && steps < maxSteps; walker = walker->getParent(), ++steps)
        if (walker == item)
            return true;

    // Running out of steps counts as a cycle, so the move is refused rather than made in a tree
    // that cannot be walked to its top.
    return steps >= maxSteps;
}

bool deleteInside (const juce::File& file, const juce::File& folder, bool recursively)
{
    return DeletionGate::deleteInside (file, folder, recursively);
}

// With A holding B and B holding C, the list [A, B, C] leaves [A], but [A, C] leaves [C, A], since
// only C's direct parent B is looked up. Null entries and duplicates are kept.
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
