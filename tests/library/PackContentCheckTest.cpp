/*
 * Fills a LocalFilesManager by hand with six sounds and asks it, case by case, whether a pack or
 * collection has a sound on disk that passes a filter, and which tag ids and keys the passing
 * sounds carry. Sound rows become JSON objects, media items and, where the row says so, files;
 * Filter rows become models through makeFilter. The cases share the one manager, which must be
 * filled before the first check. Results are added to a set and a list the caller passes in, so
 * each case starts them with an entry of its own and expects it to survive.
 */
#include "LibraryFixture.h"

#include "library/LocalFilesManager.h"
namespace
{
using vt::test::LibraryFixture;
using PackContentCheck = LibraryFixture;

struct Sound
{
    const char* name;
    juce::int64 packId;
    std::vector<juce::int64> collections;
    const char* key;
    int tempo;
    std::vector<std::pair<int, bool>> tags; // id and offline flag
    bool onDisk;
};

struct Filter
{
    // An offline tag is asked for by its negative id: -7 matches sound a, whose tag 7 is offline,
    // while a plain 7 finds nothing.
    std::vector<int> tags;
    const char* key;
    int tempoMin;
    int tempoMax;
};

std::shared_ptr<PackFilterModel> makeFilter (const Filter& f)
{
    auto filter = std::make_shared<PackFilterModel>();

    for (const auto id : f.tags)
        filter->tags.add (id);

    filter->key = f.key;
    filter->tempoMin = f.tempoMin;
    filter->tempoMax = f.tempoMax;
    return filter;
}
} // namespace

TEST_F (PackContentCheck, FilterTable)
{
    LocalFilesManager manager;
    std::vector<std::shared_ptr<VTMediaLibTag>> tags;

    // Sound b has tempo 0 and so passes the full range, 40 to 300, but not 41 to 300. In the
    // window 95 to 130 the empty key comes from d alone, since c has tempo 90.
    const Sound sounds[] = {
        { "a", 1, { 9 }, "Am", 120, { { 3, false }, { 7, true } }, true },
        { "b", 1, {}, "am", 0, { { 3, false } }, true },
        { "c", 1, {}, "", 90, {}, true },
        { "d", 1, {}, "", 100, {}, true },
        { "gone", 1, {}, "C", 120, { { 3, false } }, false },
        { "e", 2, { 1 }, "F", 140, { { 4, false } }, true },
    };

    for (const auto& sound : sounds)
    {
        auto* object = new juce::DynamicObject();
        // The loop binds by reference, so the pointer difference is the row's index and the ids
        // run from 1 to 6.
        object->setProperty ("id", (int)(&sound - sounds) + 1);
        object->setProperty ("pack_id", sound.packId);
        juce::Array<juce::var> collections;

        for (const auto id : sound.collections)
            collections.add (id);

        object->setProperty ("collections_id", collections);
        object->setProperty ("key", sound.key);
        object->setProperty ("tempo", sound.tempo);
        object->setProperty ("relativePath", juce::String ("Sounds/") + sound.name + ".wav");
        auto* item = manager.createMediaFile (juce::var (object), nullptr);

        for (const auto& [id, offline] : sound.tags)
        {
            tags.push_back (std::make_shared<VTMediaLibTag> (
                juce::JSON::parse ("{\"id\": " + juce::String (id) + ", \"offline\": " + (offline ? "true" : "false") + "}")));
            item->m_tags.add (tags.back());
        }

        // Without its file a sound does not count: key C of "gone" is in no expected list.
        if (sound.onDisk)
            write (item->getItemAsFile(), "sound");

        const juce::ScopedLock sl (manager.m_downloadedLock);
        manager.m_downloadedFiles.add (item);
    }

    struct Case
    {
        const char* name;
        int packId;
        PackType type;
        Filter filter;
        bool found;
        std::set<int> tagKeys;
        juce::StringArray keys;
    };

    const Case cases[] = {
        { "open filter", 1, PackType::Pack, { {}, "", 40, 300 }, true, { 3, -7 }, { "Am", "am", "" } },
        { "key with full range", 1, PackType::Pack, { {}, "Am", 40, 300 }, true, { 3, -7 }, { "Am" } },
        { "tempo from 41", 1, PackType::Pack, { {}, "", 41, 300 }, true, { 3, -7 }, { "Am", "" } },
        { "tempo window", 1, PackType::Pack, { {}, "", 95, 130 }, true, { 3, -7 }, { "Am", "" } },
        { "service and offline tag", 1, PackType::Pack, { { 3, -7 }, "", 40, 300 }, true, { 3, -7 }, { "Am" } },
        { "tag without items", 1, PackType::Pack, { { 8 }, "", 40, 300 }, false, {}, {} },
        { "offline tag only", 1, PackType::Pack, { { 7 }, "", 40, 300 }, false, {}, {} },
        { "collection by its members", 9, PackType::Collection, { {}, "", 40, 300 }, true, { 3, -7 }, { "Am" } },
        { "factory collection", 1, PackType::FactoryCollection, { {}, "", 40, 300 }, true, { 4 }, { "F" } },
        { "pack ignores collections", 9, PackType::Pack, { {}, "", 40, 300 }, false, {}, {} },
        { "no member", 5, PackType::Pack, { {}, "", 40, 300 }, false, {}, {} },
    };

    for (const auto& c : cases)
    {
        std::set<int> tagKeys { 100 };
        juce::StringArray keys { "kept" };
        EXPECT_EQ (manager.checkPackForDownloadedSounds (c.packId, c.type, makeFilter (c.filter), tagKeys, keys), c.found)
            << c.name;

        auto expectedTags = c.tagKeys;
        expectedTags.insert (100);
        auto expectedKeys = c.keys;
        expectedKeys.insert (0, "kept");
        EXPECT_EQ (tagKeys, expectedTags) << c.name;
        // Keys are compared in order, after the one already there; c and d share the empty key,
        // which is listed once.
        EXPECT_EQ (keys, expectedKeys) << c.name;
    }
}
