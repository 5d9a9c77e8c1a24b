#include "library/LocalPacksManager.h"

#include "database/DBWrapper.h"

LocalPacksManager::LocalPacksManager() = default;

LocalPacksManager::~LocalPacksManager()
{
    m_db.reset();
    m_offlinePacks.clear();
    m_collectionsById.getMap().clear();
    m_packsById.getMap().clear();
}

void LocalPacksManager::loadPacksFromDB (const juce::Array<juce::var>& records, juce::Array<std::shared_ptr<VTSoundPack>>& packs)
{
    for (const auto& record : records)
    {
        // A damaged stored record cannot become a pack; the others load as usual.
        auto* object = record.getDynamicObject();

        if (object == nullptr)
            continue;

        const auto type = (int)record["type"];

        // Records stored without a version are of version 0, not of a new pack's default.
        if (!object->hasProperty ("version"))
            object->setProperty ("version", 0);

        auto pack = std::make_shared<VTSoundPack> (record);
        const auto key = SoundPackId::keyOf (pack->id, pack->offline);
        auto& map = type == (int)PackType::Pack ? m_packsById : m_collectionsById;
        map.getMap()[key] = pack;

        if (pack->offline)
            m_offlinePacks.add (pack);

        packs.add (pack);
    }
}
