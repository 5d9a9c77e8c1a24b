/*
 * Tests which local items are picked for upload and when a local copy differs from what the cloud
 * holds. The first test builds a small tree of folders, sounds and presets in memory, hands a list
 * of starting items to the rule and compares the titles of the result, order included. The second
 * sets the four hashes of an item by hand, so no file is read.
 */
#include "library/MediaLibSyncRules.h"

#include <gtest/gtest.h>

namespace
{
/** Items made in code: a folder, a sound or a preset, with its synced flag and parent. */
struct Tree
{
    // Links parent and child both ways, since the rules look up through m_parent and down through
    // m_content. A folder gets the type None whatever type is passed.
    VTMediaLibFile* add (const char* title, bool folder, bool synced, VTMediaLibFile* parent = nullptr,
                         MediaMainType type = MediaMainType::Loops)
    {
        auto* item = items.add (new VTMediaLibFile());
        item->m_title = title;
        item->m_isFolder = folder;
        item->m_synced = synced;
        item->m_local = true;
        item->m_mainType = folder ? MediaMainType::None : type;

        if (parent != nullptr)
        {
            item->m_parent = parent;
            parent->m_content.add (item);
        }

        return item;
    }

    // Owns the items, so the pointers that add() returns are valid only as long as the tree lives.
    juce::OwnedArray<VTMediaLibFile> items;
};

juce::StringArray titles (const juce::Array<VTMediaLibFile*>& items)
{
    juce::StringArray result;

    for (auto* item : items)
        result.add (item->m_title);

    return result;
}
} // namespace

TEST (MediaLibSyncRules, LocalItemsThatBelongInTheCloud)
{
    Tree tree;
    auto* cloudFolder = tree.add ("cloud folder", true, true);
    // Not local and not among the roots below: it serves only as the synced parent of one sound.
    cloudFolder->m_local = false;

    auto* loose = tree.add ("loose sound", false, false);
    auto* preset = tree.add ("loose preset", false, false, nullptr, MediaMainType::Instruments);
    auto* syncedFolder = tree.add ("synced folder", true, true);
    auto* plainFolder = tree.add ("plain folder", true, false);
    tree.add ("plain child", false, false, plainFolder);
    auto* innerSynced = tree.add ("inner synced folder", true, true, plainFolder);
    tree.add ("inner synced child", false, false, innerSynced);
    auto* deeper = tree.add ("deeper plain folder", true, false, plainFolder);
    auto* deepSynced = tree.add ("deep synced sound", false, true, deeper);
    auto* inCloudFolder = tree.add ("sound in a synced cloud folder", false, false, cloudFolder);
    auto* syncedSound = tree.add ("synced sound", false, true);

    const juce::Array<VTMediaLibFile*> roots { loose, preset, syncedFolder, plainFolder, inCloudFolder, syncedSound };

    // The loose sound is left out, being neither synced nor inside a synced folder. The plain
    // folder is not listed itself but is searched to any depth used here, and what it yields
    // follows the roots. The child of the inner synced folder is missing because that folder
    // already stands for its content.
    EXPECT_EQ (titles (MediaLibSyncRules::localItemsToUpload (roots, true)),
               juce::StringArray ({ "loose preset", "synced folder", "sound in a synced cloud folder", "synced sound",
                                    "inner synced folder", "deep synced sound" }));

    EXPECT_EQ (titles (MediaLibSyncRules::localItemsToUpload (roots, false)),
               juce::StringArray ({ "synced folder", "sound in a synced cloud folder", "synced sound", "inner synced folder",
                                    "deep synced sound" }))
        << "a preset outside synced folders only while uploads of media are on";

    EXPECT_TRUE (MediaLibSyncRules::localItemsToUpload ({}, true).isEmpty());
    EXPECT_TRUE (MediaLibSyncRules::isSyncedOrInSyncedFolder (*deepSynced));
    // Holding a synced sound does not make a folder count: neither it nor the plain folder above
    // it is synced.
    EXPECT_FALSE (MediaLibSyncRules::isSyncedOrInSyncedFolder (*deeper));
}

TEST (MediaLibSyncRules, ChangedLocalCopies)
{
    struct Case
    {
        const char *hash, *localHash, *previewHash, *localPreviewHash;
        bool changed;
    };

    // An empty local hash is no sign of a change, but a local hash set against an empty cloud hash
    // is one. Either pair is enough: in the last row the sounds agree ("aa" and "aa") and the
    // preview "qq" alone makes the item changed.
    const Case cases[] = {
        { "aa", "", "pp", "", false },  { "aa", "aa", "pp", "pp", false }, { "aa", "bb", "pp", "", true },
        { "aa", "", "pp", "qq", true }, { "", "bb", "", "", true },        { "aa", "aa", "", "qq", true },
    };

    for (const auto& c : cases)
    {
        VTMediaLibFile item;
        item.m_hash = c.hash;
        item.m_localHash = c.localHash;
        item.m_previewHash = c.previewHash;
        item.m_localPreviewHash = c.localPreviewHash;
        EXPECT_EQ (MediaLibSyncRules::hasChangedLocalCopy (item), c.changed) << c.localHash << " " << c.localPreviewHash;
    }
}
