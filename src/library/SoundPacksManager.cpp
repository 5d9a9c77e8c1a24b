#include "library/SoundPacksManager.h"

JUCE_IMPLEMENT_SINGLETON (SoundPacksManager)

SoundPacksManager::~SoundPacksManager()
{
    clearSingletonInstance();
}

std::shared_ptr<VTSoundPack> SoundPacksManager::getPackById (const SoundPackId& id)
{
    if ((int)id.type == -1)
        return {};

    auto& map = id.type == PackType::Pack ? m_packsById : m_collectionsById;
    return map.get (id.id, nullptr);
}

void SoundPacksManager::addPackById (std::shared_ptr<VTSoundPack> pack)
{
    if (pack == nullptr)
        return;

    auto& map = pack->type == PackType::Pack ? m_packsById : m_collectionsById;
    map.set (SoundPackId::keyOf (pack->id, pack->offline), pack);
}

void SoundPacksManager::syncOfflineChanges()
{
}
