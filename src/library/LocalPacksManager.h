#pragma once

#include "core/VTMap.h"
#include "model/VTSoundPack.h"

#include <juce_core/juce_core.h>

#include <memory>

class DBWrapper;

/** What the library knows about packs and collections locally: every pack and collection by key, the packs
    made on this machine and not yet known to the service, and the packs manager's database object.

    The base of the packs manager, which builds it as part of its own construction, fills it from the
    database with loadPacksFromDB, and then looks packs up and adds them under each map's own lock.
    The key of a pack is its id, or -5 - id for a pack made offline (the key a SoundPackId carries). */
class LocalPacksManager
{
public:
    /** Empty maps and list, no database. */
    LocalPacksManager();

    /** Releases the database object, then the offline list, then the collection map, then the pack map. */
    virtual ~LocalPacksManager();

    /** Builds a pack from each stored record (a record without "version" gets "version" 0 first, on the
        record itself) and files it under its key in m_packsById (type 1) or m_collectionsById (any other
        type), replacing what was stored under that key; an offline pack also goes to m_offlinePacks. Each
        pack is appended to `packs`. A record that is not an object is skipped.
        Takes no map lock: meant for the packs manager's construction, before other threads can reach it. */
    void loadPacksFromDB (const juce::Array<juce::var>& records, juce::Array<std::shared_ptr<VTSoundPack>>& packs);

    /** The packs (type 1) by key. */
    VTUnorderedMap<juce::int64, std::shared_ptr<VTSoundPack>> m_packsById;
    /** The collections and factory collections by key. */
    VTUnorderedMap<juce::int64, std::shared_ptr<VTSoundPack>> m_collectionsById;
    /** The packs made offline, in the order they were loaded. */
    juce::Array<std::shared_ptr<VTSoundPack>> m_offlinePacks;
    /** The packs manager's database object; empty until the packs manager sets it. */
    std::shared_ptr<DBWrapper> m_db;

private:
    JUCE_DECLARE_NON_COPYABLE (LocalPacksManager)
};
