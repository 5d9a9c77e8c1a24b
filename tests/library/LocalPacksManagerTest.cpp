/*
 * Feeds database records, parsed from JSON text, to the packs manager and checks where each
 * resulting pack lands. One manager and one output array serve all four loads, so each count and
 * lookup builds on the loads before it.
 */
#include "library/LocalPacksManager.h"

#include <gtest/gtest.h>

namespace
{
juce::Array<juce::var> records (std::initializer_list<const char*> texts)
{
    juce::Array<juce::var> result;

    for (const auto* text : texts)
        result.add (juce::JSON::parse (text));

    return result;
}

// Falls back to null for an absent key, so a test can assert that a pack is missing.
std::shared_ptr<VTSoundPack> at (VTUnorderedMap<juce::int64, std::shared_ptr<VTSoundPack>>& map, juce::int64 key)
{
    return map.get (key, nullptr);
}
} // namespace

TEST (LocalPacksManager, PacksAreFiledByKindAndKey)
{
    LocalPacksManager manager;
    juce::Array<std::shared_ptr<VTSoundPack>> packs;

    // Id 42 comes with types 1 and 0 to show that the two maps keep equal ids apart.
    auto downloaded
        = records ({ "{\"id\": 42, \"type\": 1, \"name\": \"Downloaded\", \"version\": 2}", "{\"id\": 42, \"type\": 0}",
                     "{\"id\": 43, \"type\": 2}", "{\"id\": 44}", "[1, 2]", "\"text\"" });
    manager.loadPacksFromDB (downloaded, packs);

    ASSERT_NE (at (manager.m_packsById, 42), nullptr);
    EXPECT_EQ (at (manager.m_packsById, 42)->version, 2);
    ASSERT_NE (at (manager.m_collectionsById, 42), nullptr);
    EXPECT_EQ (at (manager.m_collectionsById, 42)->version, 0);
    EXPECT_NE (at (manager.m_collectionsById, 43), nullptr);
    EXPECT_NE (at (manager.m_collectionsById, 44), nullptr); // no type: a collection
    // Six records give four packs: the last two are not JSON objects and add nothing.
    EXPECT_EQ (packs.size(), 4);

    // The records without a version now hold version 0; the one with a version is left alone.
    EXPECT_EQ (downloaded[1]["version"], juce::var (0));
    EXPECT_EQ (downloaded[0]["version"], juce::var (2));

    auto offline = records ({ "{\"id\": 3, \"type\": 0, \"offline\": true}", "{\"id\": 3, \"type\": 0, \"offline\": true}" });
    manager.loadPacksFromDB (offline, packs);
    // Offline packs are filed under a negative key instead of the record's id, so two records with
    // id 3 can coexist.
    EXPECT_EQ (at (manager.m_collectionsById, -8), packs.getLast());
    EXPECT_EQ (at (manager.m_collectionsById, 3), nullptr);
    EXPECT_EQ (manager.m_offlinePacks.size(), 2);

    // As the packs manager hands over what the database returns.
    manager.loadPacksFromDB (records ({ "{\"id\": 42, \"type\": 1, \"name\": \"Edited\"}" }), packs);
    EXPECT_EQ (at (manager.m_packsById, 42)->name, "Edited");
    // Loading id 42 again appends a pack while the map moves to the newer one: 4 + 2 + 1 = 7.
    EXPECT_EQ (packs.size(), 7);

    juce::Array<juce::var> none;
    manager.loadPacksFromDB (none, packs);
    EXPECT_EQ (packs.size(), 7);
}
