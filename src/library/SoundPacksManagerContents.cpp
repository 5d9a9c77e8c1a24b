// What packs contain, favourites and deletion; and the replay of the changes kept offline.
#include "library/SoundPacksManager.h"

#include "core/FoldersManager.h"
#include "core/PathGuard.h"
#include "core/VTJson.h"
#include "core/VTLogger.h"
#include "database/DBWrapper.h"
#include "library/MediaLibManager.h"
#include "library/PackRequests.h"
#include "model/VTFavoritesModel.h"
#include "server/VTHttp.h"

#include <set>

juce::File getOfflineImage (std::shared_ptr<VTSoundPack> pack);
juce::File getOfflineRecImage (std::shared_ptr<VTSoundPack> pack);

namespace
{
/** The answer of a change: its "success", false for an answer that is not an object. */
bool succeeded (const juce::String& answer)
{
    return (bool)VTJson::parse (answer)["success"];
}

/** The item of a wire id: by that id among all items, else among the local items by local id. */
VTMediaLibFile* findItem (MediaLibManager& media, juce::int64 wireId)
{
    if (auto* item = media.m_filesById.get (wireId, nullptr))
        return item;

    return wireId <= -100 ? media.m_offlineFilesById.get (-100 - wireId, nullptr) : nullptr;
}

/** The path of a file that a pack upload may send: one that lies inside the folder it is kept in; empty for
    anything else, so that a crafted name never sends another file. */
juce::String uploadablePath (const juce::File& file, FoldersManager::FolderType folderType)
{
    const auto folder = FoldersManager::getFolder (folderType, false);

    if (file == juce::File() || !file.existsAsFile() || !PathGuard::isContentInside (file, folder))
        return {};

    return file.getFullPathName();
}
} // namespace

/** The preview and the two pictures a pack keeps on this machine, as the paths an upload of the pack sends. */
std::array<juce::String, 3> keptPackFiles (const std::shared_ptr<VTSoundPack>& pack)
{
    return { uploadablePath (pack->getPreviewFile(), FoldersManager::FolderType::OFFLINE_FILES),
             uploadablePath (getOfflineImage (pack), FoldersManager::FolderType::IMAGES_CACHE),
             uploadablePath (getOfflineRecImage (pack), FoldersManager::FolderType::IMAGES_CACHE) };
}

//==============================================================================
SoundPackId SoundPacksManager::packNamedBy (const SoundPackId& pack)
{
    // -5 - id for a pack made offline: ids from 1, so keys from -6.
    if (pack.id > -6)
        return pack;

    const auto fate = m_db->offlinePackFate (-5 - pack.id);
    return fate < 0 ? pack : SoundPackId { fate, pack.type };
}

void SoundPacksManager::keepAdditions (const SoundPackId& target, const juce::Array<juce::int64>& ids)
{
    const juce::ScopedLock sl (m_offlinePackLock);
    const auto pack = packNamedBy (target);

    if (pack.id == 0)
        return;

    const auto pending = m_db->getOfflinePackContent (pack.id, pack.type);

    for (auto id : ids)
    {
        m_db->removeMediaRemovalOffline (pack.id, pack.type, id);

        if (!pending.contains (id))
            m_db->addMediaToPackOffline (pack.id, pack.type, id);
    }
}

bool SoundPacksManager::addToPack (const SoundPackId& target, const juce::Array<juce::int64>& ids)
{
    auto* media = MediaLibManager::getInstanceWithoutCreating();

    if (media == nullptr)
        return false;

    auto pack = target;

    if (target.id < 0)
    {
        // A change may name a pack by the key it had offline after the service has made it (a view or a task
        // that took the key before): it goes to the record made. While the pack still waits, the change waits
        // with it, stored under the lock that the pack's taking holds, so that it moves with the pack's contents.
        const juce::ScopedLock sl (m_offlinePackLock);
        pack = packNamedBy (target);

        if (pack.id == 0)
            return true;

        if (pack.id < 0)
        {
            juce::Array<juce::int64> known;

            for (auto id : ids)
                if (findItem (*media, id) != nullptr)
                    known.add (id);

            keepAdditions (pack, known);
            media->updateSoundsBinds (getPackById (pack), ids, false, m_packListLock);
            return true;
        }
    }

    // Items whose addition is still pending are sent even though their local binding already names the pack.
    const auto pendingIds = m_db->getOfflinePackContent (pack.id, pack.type);
    juce::Array<juce::int64> toSend, keptLocal;

    for (auto id : ids)
    {
        auto* item = findItem (*media, id);

        if (item == nullptr)
            continue;

        if (pack.id <= 0 || id <= 0)
        {
            keptLocal.add (id);
            continue;
        }

        const bool pending = pendingIds.contains (id);

        if (pack.type == PackType::Collection)
        {
            if (!item->isInCollection (pack.id) || pending)
                toSend.addIfNotAlreadyThere (id);
        }
        else if (pack.type == PackType::Pack)
        {
            if (item->m_packId == 0 || (pending && item->m_packId == pack.id))
                toSend.addIfNotAlreadyThere (id);
        }
    }

    // The change is kept as pending before the binding shows it and before it is sent, and forgotten only once
    // the service has taken it: a process killed while the request is out sends it again at the next start. A
    // change waiting already is not kept twice.
    keptLocal.addArray (toSend);
    keepAdditions (pack, keptLocal);

    auto record = getPackById (pack);
    media->updateSoundsBinds (record, ids, false, m_packListLock);

    if (toSend.isEmpty())
        return true;

    try
    {
        const auto endpoint = pack.type == PackType::Collection ? VTAPI::addSoundToCollection : VTAPI::addSoundToPack;

        if (!succeeded (VTAPI::call (endpoint, { juce::String (pack.id), PackRequests::idList (toSend) }, PackRequests::emptyParams(), nullptr)))
            return false;
    }
    catch (const VTHttp::HttpException&)
    {
        return false;
    }

    for (auto id : toSend)
    {
        m_db->removeMediaFromPackOffline (pack.id, pack.type, id);
        m_db->removeMediaRemovalOffline (pack.id, pack.type, id);
    }

    if (record != nullptr)
    {
        {
            // The pack's plain fields are written and read under the pack list's lock, as every other writer does.
            const juce::ScopedLock listLock (m_packListLock);
            record->items += toSend.size();
            record->offlineItems = m_db->getNumOfOfflinePackContent (pack.id, pack.type);
            m_db->updatePack (pack.id, record->getData());
        }
        record->listeners.callAsync (&VTSoundPack::Listener::soundPackChanged, record.get());
    }

    return true;
}

void SoundPacksManager::addToPackAsync (const SoundPackId& pack, juce::Array<juce::int64> ids, std::shared_ptr<PostTaskAction> postAction)
{
    startTask (
        [this, pack, ids, postAction] (VTServerTask*)
        {
            const bool ok = addToPack (pack, ids);

            if (!ok)
                keepAdditions (pack, ids);

            if (postAction != nullptr)
                postAction->complete (ok);

            syncOfflineChanges();
            return ok;
        },
        "addToPackAsync");
}

void SoundPacksManager::removeFromPackAsync (const SoundPackId& target, juce::Array<juce::int64> ids)
{
    startTask (
        [this, target, ids] (VTServerTask*)
        {
            juce::Array<juce::int64> kept;
            SoundPackId pack;
            {
                // Named by the key the pack had offline, it is the record the service made since, if any (see
                // addToPack); the pending rows are written under the lock that the pack's taking holds.
                const juce::ScopedLock sl (m_offlinePackLock);
                pack = packNamedBy (target);

                if (pack.id == 0)
                    return true;

                for (auto id : ids)
                {
                    if (pack.id <= 0 || id <= 0)
                        m_db->removeMediaFromPackOffline (pack.id, pack.type, id);
                    else
                        kept.add (id);
                }

                // The removal is kept as pending before the binding shows it and before it is sent; the service's
                // success forgets it, so that a failed or cut-off removal waits for the next synchronisation.
                for (auto id : kept)
                {
                    m_db->removeMediaFromPackOffline (pack.id, pack.type, id);
                    m_db->addMediaRemovalOffline (pack.id, pack.type, id);
                }
            }

            auto record = getPackById (pack);

            if (auto* media = MediaLibManager::getInstanceWithoutCreating())
                media->updateSoundsBinds (record, ids, true, m_packListLock);

            if (!kept.isEmpty())
                sendRemoval (pack, kept);

            return true;
        },
        "removeFromPackAsync");
}

bool SoundPacksManager::sendRemoval (const SoundPackId& pack, const juce::Array<juce::int64>& ids)
{
    try
    {
        const auto endpoint = pack.type == PackType::Pack ? VTAPI::removeSoundFromPack : VTAPI::removeSoundFromCollection;

        if (!succeeded (VTAPI::call (endpoint, { juce::String (pack.id), PackRequests::idList (ids) }, PackRequests::emptyParams(), nullptr)))
            return false;
    }
    catch (const VTHttp::HttpException&)
    {
        return false;
    }

    for (auto id : ids)
        m_db->removeMediaRemovalOffline (pack.id, pack.type, id);

    if (auto record = getPackById (pack))
    {
        // As for an addition: the count the views show follows, and is stored with the pack.
        record->removeDownloadedItems (ids);
        {
            const juce::ScopedLock listLock (m_packListLock);
            record->items -= ids.size();
            m_db->updatePack (pack.id, record->getData());
        }
        record->listeners.callAsync (&VTSoundPack::Listener::soundPackChanged, record.get());
    }

    return true;
}

void SoundPacksManager::countOffDeletedSound (juce::int64 packId, const juce::Array<juce::int64>& collectionIds)
{
    juce::Array<SoundPackId> holders;

    if (packId > 0)
        holders.add ({ packId, PackType::Pack });

    for (auto id : collectionIds)
        if (id > 0)
            holders.add ({ id, PackType::Collection });

    for (const auto& holder : holders)
    {
        auto record = getPackById (holder);

        if (record == nullptr)
            continue;

        {
            const juce::ScopedLock listLock (m_packListLock);
            record->items = juce::jmax (0, record->items - 1);
            m_db->updatePack (holder.id, record->getData());
        }

        record->listeners.callAsync (&VTSoundPack::Listener::soundPackChanged, record.get());
    }
}

void SoundPacksManager::addPackToCollectionAsync (juce::int64 packId, juce::int64 collectionId)
{
    startTask (
        [packId, collectionId] (VTServerTask*)
        {
            try
            {
                const auto answer = VTJson::parse (VTAPI::call (VTAPI::addPackToCollection,
                                                                { juce::String (packId), juce::String (collectionId) },
                                                                PackRequests::emptyParams(), nullptr));
                return answer["status"].toString() == "success";
            }
            catch (const VTHttp::HttpException&)
            {
                return false;
            }
        },
        "addPackToCollectionAsync");
}

std::shared_ptr<VTServerTask> SoundPacksManager::setPackFavAsync (std::shared_ptr<VTSoundPack> pack, bool favourite)
{
    if (pack == nullptr)
        return {};

    return startTask (
        [pack, favourite] (VTServerTask*)
        {
            const auto key = SoundPackId::keyOf (pack->id, pack->offline);
            bool ok = false;

            try
            {
                const auto endpoint = pack->type == PackType::Pack ? (favourite ? VTAPI::addPackToFav : VTAPI::removePackFromFav)
                                                                   : (favourite ? VTAPI::addCollectionToFav : VTAPI::removeCollectionFromFav);
                ok = succeeded (VTAPI::call (endpoint, { juce::String (key) }, PackRequests::emptyParams(), nullptr));
            }
            catch (const VTHttp::HttpException&)
            {
            }

            if (ok)
            {
                pack->favourite = favourite;
                return true;
            }

            // The caller changed the favourites list already: it goes back to what the service keeps.
            if (auto* media = MediaLibManager::getInstanceWithoutCreating(); media != nullptr && media->m_favoritesModel != nullptr)
            {
                const FavoriteItem entry { key, pack->type == PackType::Pack ? 1 : 2, pack->name };
                juce::MessageManager::callAsync (
                    [model = media->m_favoritesModel, entry, favourite]
                    {
                        if (favourite)
                            model->removeItem (entry);
                        else
                            model->insertItem (entry, model->size());
                    });
            }

            return false;
        },
        "setPackFavAsync");
}

void SoundPacksManager::deletePackAsync (std::shared_ptr<VTSoundPack> pack)
{
    if (pack == nullptr)
        return;

    startTask (
        [this, pack] (VTServerTask*)
        {
            bool wasOffline = false, withdrawn = false;
            {
                // Not while the service's record takes the pack's place: then the record is deleted.
                const juce::ScopedLock sl (m_offlinePackLock);
                wasOffline = pack->offline;

                if (wasOffline)
                {
                    // A creation that was sent may have made a record whose answer never came: the pack stays in
                    // the offline table, marked, until the synchronisation has found that record and deleted it.
                    withdrawn = pack->creationSentAt > 0 || pack->creationMadeId > 0;

                    if (withdrawn)
                    {
                        pack->creationWithdrawn = true;
                        m_db->updateOfflinePack (pack);
                    }
                    else
                    {
                        m_db->removeOfflinePack (pack->id, 0);
                    }

                    const juce::ScopedLock listLock (m_packListLock);
                    m_offlinePacks.removeAllInstancesOf (pack);
                }
            }

            if (wasOffline)
            {
                removePackFromModel (pack);

                if (withdrawn)
                    syncOfflineChanges();

                return true;
            }

            try
            {
                const auto endpoint = pack->type == PackType::Pack ? VTAPI::deletePack : VTAPI::deleteCollection;

                if (!succeeded (VTAPI::call (endpoint, { juce::String (pack->id) }, PackRequests::emptyParams(), nullptr)))
                    return false;
            }
            catch (const VTHttp::HttpException&)
            {
                return false;
            }

            removePackFromModel (pack);
            return true;
        },
        "deletePackAsync");
}

//==============================================================================
void SoundPacksManager::syncOfflineChanges()
{
    startTask (
        [this] (VTServerTask* task)
        {
            runOfflineSync (task);
            return true;
        },
        "syncOfflineChanges");
}

void SoundPacksManager::runOfflineSync (VTServerTask* task)
{
    const juce::ScopedLock sl (m_syncLock);
    loadAddToCollections();

    const auto files = keptPackFiles;

    for (const auto& record : m_db->getOfflinePacks())
    {
        if (juce::Thread::currentThreadShouldExit())
            return;

        if (!(bool)record["creation_withdrawn"])
            continue;

        // The pack the user deleted in this run, else the one the database kept from an earlier run.
        auto stored = std::make_shared<VTSoundPack> (record);
        auto known = getPackById ({ SoundPackId::keyOf (stored->id, true), stored->type });
        withdrawCreation (known != nullptr && known->offline && known->id == stored->id ? known : stored);
    }

    juce::Array<std::shared_ptr<VTSoundPack>> created;
    {
        const juce::ScopedLock listLock (m_packListLock);
        created = m_offlinePacks;
    }

    for (auto& pack : created)
    {
        if (juce::Thread::currentThreadShouldExit())
            return;

        const auto paths = files (pack);
        addPack (pack, paths[0], paths[1], paths[2], task);
    }

    for (const auto& row : m_db->getEditedPacks())
    {
        if (juce::Thread::currentThreadShouldExit())
            return;

        if (auto pack = getPackById ({ (juce::int64)row["id"], (PackType)(int)row["type"] }))
        {
            const auto paths = files (pack);
            editPack (pack, paths[0], paths[1], paths[2], task);
        }
    }

    for (auto type : { PackType::Collection, PackType::Pack, PackType::FactoryCollection })
        syncContentByType (type);

    auto* media = MediaLibManager::getInstanceWithoutCreating();

    if (media == nullptr)
        return;

    juce::Array<juce::int64> localIds;

    for (const auto& [collectionId, itemIds] : m_db->getOfflinePacksContent (PackType::Collection))
    {
        auto collection = collectionId > 0 ? getPackById ({ collectionId, PackType::Collection }) : nullptr;

        if (collection == nullptr || !collection->synced)
            continue;

        for (auto id : itemIds)
            if (id <= 0)
                localIds.add (id);
    }

    bool marked = false;

    for (auto id : localIds)
    {
        auto* item = findItem (*media, id);

        if (item == nullptr || item->m_synced)
            continue;

        // The scan and list loads copy the item on their threads meanwhile: written under its lock.
        item->updateFields ([] (VTMediaLibFile::Data& d) { d.synced = true; });
        marked = true;

        if (item->m_local)
            media->getDB()->updateOfflineFile (item);
        else
            media->getDB()->addDownloadedSounds ({ item });
    }

    // Only what was newly marked needs the media library's upload; arming it for nothing would bring this
    // synchronisation back after its upload pass, again and again.
    if (marked)
        juce::MessageManager::callAsync ([] {
            if (auto* m = MediaLibManager::getInstanceWithoutCreating())
                m->m_offlineSyncTimer.arm (200);
        });
}

bool SoundPacksManager::withdrawCreation (const std::shared_ptr<VTSoundPack>& pack)
{
    juce::int64 madeId = 0;
    {
        const juce::ScopedLock sl (m_offlinePackLock);
        madeId = pack->creationMadeId;
    }

    if (madeId <= 0 && pack->creationSentAt > 0)
    {
        try
        {
            if (auto made = findSentCreation (*pack))
                madeId = made->id;
        }
        catch (const VTHttp::HttpException&)
        {
            return false;
        }
    }

    if (madeId > 0)
    {
        {
            // Kept before the deletion goes: a later run deletes that record without looking for it again.
            const juce::ScopedLock sl (m_offlinePackLock);

            if (pack->creationMadeId != madeId)
            {
                pack->creationMadeId = (int)madeId;
                m_db->updateOfflinePack (pack);
            }
        }

        try
        {
            const auto endpoint = pack->type == PackType::Pack ? VTAPI::deletePack : VTAPI::deleteCollection;

            if (!succeeded (VTAPI::call (endpoint, { juce::String (madeId) }, PackRequests::emptyParams(), nullptr)))
                return false;
        }
        catch (const VTHttp::HttpException& error)
        {
            // No such record: a deletion sent before, whose answer was lost, took it already.
            if (error.code != 404)
                return false;
        }

        VTLogger::writeToLog ("SoundPacksManager: deleted the record made by the creation of a pack deleted since: "
                                  + juce::String (madeId),
                              LogLevel::Info);
    }

    const juce::ScopedLock sl (m_offlinePackLock);
    m_db->removeOfflinePack (pack->id, 0);
    return true;
}

void SoundPacksManager::syncContentByType (PackType type)
{
    for (const auto& [packId, itemIds] : m_db->getOfflinePacksContent (type))
    {
        if (packId <= 0)
            continue;

        juce::Array<juce::int64> remaining;

        for (auto id : itemIds)
            if (id > 0)
                remaining.add (id);

        addToPack ({ packId, type }, remaining);
    }

    for (const auto& [packId, itemIds] : m_db->getOfflinePacksRemovals (type))
    {
        if (packId <= 0 || itemIds.isEmpty() || type == PackType::FactoryCollection)
            continue;

        // A removal kept by a process that ended before the binding showed it: once the service has taken it,
        // the binding is made to agree.
        if (sendRemoval ({ packId, type }, itemIds))
            if (auto* media = MediaLibManager::getInstanceWithoutCreating())
                media->updateSoundsBinds (getPackById ({ packId, type }), itemIds, true, m_packListLock);
    }
}
