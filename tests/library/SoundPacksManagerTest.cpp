#include "library/SoundPacksManager.h"

#include <gtest/gtest.h>

namespace
{
std::shared_ptr<VTSoundPack> makePack (int id, const char* type, bool offline = false)
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("id", id);
    object->setProperty ("type", type);
    auto pack = std::make_shared<VTSoundPack> (juce::var (object));
    pack->offline = offline;
    return pack;
}

struct ScopedPacksManager
{
    ~ScopedPacksManager() { SoundPacksManager::deleteInstance(); }
    SoundPacksManager& operator*() const { return *SoundPacksManager::getInstance(); }
};
} // namespace

TEST (SoundPacksManager, PacksAreFoundByKeyInTheMapOfTheirKind)
{
    ScopedPacksManager packs;
    auto pack = makePack (7, "pack");
    auto collection = makePack (7, "collection");
    auto factory = makePack (9, "factory");
    auto offline = makePack (3, "collection", true);

    for (auto& p : { pack, collection, factory, offline })
        (*packs).addPackById (p);

    struct Case
    {
        SoundPackId id;
        std::shared_ptr<VTSoundPack> expected;
    };

    const Case cases[] = {
        { { 7, PackType::Pack }, pack },
        { { 7, PackType::Collection }, collection },
        { { 7, PackType::FactoryCollection }, collection }, // one map for every kind of collection
        { { 9, PackType::FactoryCollection }, factory },
        { { 9, PackType::Pack }, nullptr },
        { { -8, PackType::Collection }, offline }, // an offline record by its key
        { { 3, PackType::Collection }, nullptr },
        { { 7, (PackType)-1 }, nullptr }, // no kind names no pack
    };

    for (const auto& c : cases)
        EXPECT_EQ ((*packs).getPackById (c.id), c.expected) << c.id.id << " " << (int)c.id.type;

    // A later record of the same key replaces the earlier one.
    auto newer = makePack (7, "pack");
    (*packs).addPackById (newer);
    EXPECT_EQ ((*packs).getPackById ({ 7, PackType::Pack }), newer);
}
