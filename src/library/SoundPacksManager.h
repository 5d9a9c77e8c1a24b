#pragma once

#include "library/LocalPacksManager.h"

#include <juce_events/juce_events.h>

/** The signed-in user's packs and collections by key. This is the part of the packs manager that the media
    library manager relies on: looking packs up, entering new ones, and the lock under which pack records are
    made or refreshed from the service's answers. The lists, loads, edits and the synchronisation of offline
    pack changes belong to the packs subsystem and grow here. */
class SoundPacksManager : public LocalPacksManager, public juce::DeletedAtShutdown
{
public:
    ~SoundPacksManager() override;

    /** The record stored under the id's key in the map of its kind (packs for PackType::Pack, collections for
        any other kind); empty for the kind -1 or a key with nothing stored. */
    std::shared_ptr<VTSoundPack> getPackById (const SoundPackId& id);

    /** Stores the pack under its own key in the map of its kind, replacing what was stored there. */
    void addPackById (std::shared_ptr<VTSoundPack> pack);

    /** Pushes the pack changes made while offline; called after files went up, which such changes may name.
        Nothing is recorded offline yet, so there is nothing to push. */
    void syncOfflineChanges();

    /** Held while pack records are made or refreshed from the service's answers (lock order: this lock, then
        a map's lock). Recursive. */
    juce::CriticalSection m_packListLock;

    JUCE_DECLARE_SINGLETON (SoundPacksManager, false)
    JUCE_DECLARE_NON_COPYABLE (SoundPacksManager)

private:
    SoundPacksManager() = default;
};
