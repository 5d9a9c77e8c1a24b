// The folder tree of the user's library: moves into folders (local items at once, cloud items once the service
// took them), folders marked as synced, and the pack and collection membership of items.
#include "library/MediaLibManager.h"

#include "core/PathGuard.h"
#include "core/VTJson.h"
#include "database/DBWrapper.h"
#include "library/LibraryFiles.h"
#include "library/MediaLibEditRules.h"
#include "model/VTSoundPack.h"
#include "server/VTAPI.h"

#include <algorithm>
#include <map>

namespace
{
void postChanged (VTMediaLibFile* item)
{
    item->m_listeners.callAsync (&VTMediaLibFile::Listener::VTMediaLibFileChanged, item);
}

/** The folder is the ancestor or lies below it (a parent chain that loops ends the walk). */
bool isInside (VTMediaLibFile* folder, const VTMediaLibFile* ancestor)
{
    for (int depth = 0; folder != nullptr && depth < 64; ++depth, folder = folder->getParent())
        if (folder == ancestor)
            return true;

    return false;
}
} // namespace

void MediaLibManager::removeFromListModels (VTMediaLibFile* item, bool keepInSearches)
{
    const juce::ScopedReadLock rl (m_listModels.getLock());

    for (auto& entry : m_listModels.getMap())
        if (entry.second != nullptr && !(keepInSearches && entry.second->heldSearch().isNotEmpty()))
            entry.second->remove (item, false);
}

void MediaLibManager::notifyListModels()
{
    // The lists' listeners are views: at once on the message thread, posted from a task's thread.
    const bool posted = !juce::MessageManager::existsAndIsCurrentThread();
    const juce::ScopedReadLock rl (m_listModels.getLock());

    for (auto& entry : m_listModels.getMap())
        if (entry.second != nullptr)
            entry.second->notifyModelChanged (posted);
}

void MediaLibManager::notifyListsShowing (VTMediaLibFile* item)
{
    notifyListModels();

    if (auto* parent = item->getParent())
        parent->getContentModel()->notifyModelChanged (!juce::MessageManager::existsAndIsCurrentThread());
}

void MediaLibManager::updateOfflineRoot (VTMediaLibFile* item)
{
    if (!item->m_local)
        return;

    // A local item under a local folder is reached through that folder; any other local item is a root, and
    // the offline synchronisation sends the roots that lie in cloud folders.
    auto* parent = item->getParent();
    const juce::ScopedLock sl (m_offlineRoots.getLock());

    if (parent != nullptr && parent->m_local)
        m_offlineRoots.removeAllInstancesOf (item);
    else
        m_offlineRoots.addIfNotAlreadyThere (item);
}

bool MediaLibManager::moveMediaFile (VTMediaLibFile* item, VTMediaLibFile* folder)
{
    if (item == nullptr || folder == nullptr)
        return false;

    // A deleted item stays out of the library, and nothing goes into a deleted folder: checked and moved under
    // the lock a deletion notes its items under.
    const juce::ScopedLock leaving (m_deletionLock);

    if (isDeletedItem (item) || isDeletedItem (folder))
        return false;

    // A search matches at any depth: a search of the library, or of a folder the item stays below, still
    // matches the moved item. Every other list follows the item's place.
    removeFromListModels (item, true);

    if (auto* parent = item->getParent())
        parent->removeChild (item, true, isInside (folder, parent));

    folder->addContentFile (item, true);
    item->m_parent = folder;
    item->m_parentId = folder->getLookupId();
    item->m_parentIsLocal = folder->m_local.load();
    updateOfflineRoot (item);

    // The ancestor rows follow the new parent chain: those of the offline items below the item, and the
    // item's own when it is local (a cloud item has no offline row).
    juce::Array<long long> ids;
    getDB()->getOfflineIdsByParent (item->getLookupId(), ids);
    juce::Array<VTMediaLibFile*> moved;

    if (item->m_local)
        moved.add (item);

    {
        const juce::ScopedReadLock rl (m_offlineFilesById.getLock());
        const auto& map = m_offlineFilesById.getMap();

        for (auto id : ids)
            if (const auto found = map.find (id); found != map.end() && found->second != nullptr)
                moved.addIfNotAlreadyThere (found->second);
    }

    if (!moved.isEmpty())
        getDB()->updateParentsForOfflineFiles (moved);

    addToLocalPath (item->getLookupId(), item->getItemAsFile());
    return true;
}

void MediaLibManager::moveMediaContentItems (const juce::Array<VTMediaLibFile*>& items, VTMediaLibFile* folder)
{
    if (folder == nullptr)
        return;

    juce::Array<VTMediaLibFile*> cloudItems;

    for (auto* item : items)
    {
        if (item == nullptr || item == folder || item->getParent() == folder)
            continue;

        // A folder never goes into itself or below itself: its parent chain would become a loop.
        if (MediaLibEditRules::wouldMakeCycle (item, folder))
            continue;

        if (item->m_local)
        {
            if (moveMediaFile (item, folder))
                getDB()->moveOfflineFile (item, folder);
        }
        else if (!folder->m_local && !isDeletedItem (item) && !isDeletedItem (folder))
        {
            cloudItems.add (item);
        }
    }

    if (!cloudItems.isEmpty())
        addFilesToFolderAsync (cloudItems, folder);

    notifyListModels();
    m_offlineSyncTimer.arm (200);
}

std::shared_ptr<VTServerTask> MediaLibManager::addFilesToFolderAsync (juce::Array<VTMediaLibFile*> items, VTMediaLibFile* folder)
{
    if (folder == nullptr)
        return {};

    return startEditTask ([this, items, folder] (VTServerTask*) { return runFolderMoveJob (items, folder); },
                          "addFilesToFolderAsync");
}

bool MediaLibManager::runFolderMoveJob (const juce::Array<VTMediaLibFile*>& items, VTMediaLibFile* folder)
{
    juce::Array<VTMediaLibFile*> moving;
    std::vector<MediaFileState> previous;

    for (auto* item : items)
    {
        if (item == nullptr || item == folder || MediaLibEditRules::wouldMakeCycle (item, folder))
            continue;

        moving.add (item);
        previous.push_back (item->m_fileState.load());
        item->setFileState (MediaFileState::Syncing, false);
    }

    if (moving.isEmpty())
        return true;

    bool taken = false;

    try
    {
        const auto answer
            = VTJson::parse (VTAPI::call (VTAPI::addSoundToFolder, MediaLibEditRules::folderMoveArguments (moving, *folder),
                                          MediaLibEditRules::emptyParameter(), nullptr));
        const auto& results = answer["results"];
        taken = results.isBool() && (bool)results;
    }
    catch (const VTHttp::HttpException&)
    {
        taken = false;
    }

    if (!taken)
    {
        // Refused or not answered: the items stay where they were, as they were.
        for (int i = 0; i < moving.size(); ++i)
            moving.getUnchecked (i)->setFileState (previous[(size_t)i], false);

        return true;
    }

    // The service dates a move as a change of the item, which "Recent" lists by that date; its answer carries no
    // date, so the moved items take the moment the move was confirmed. Written before the items join their new
    // lists, which place them by it.
    const auto movedAt = VTTime::now();

    for (auto* item : moving)
        if (!isDeletedItem (item))
            noteConfirmedChange (item->getLookupId(), ConfirmedChange::moved);

    for (auto* item : moving)
    {
        // An item deleted while the service took the move stays deleted.
        const juce::ScopedLock leaving (m_deletionLock);

        if (isDeletedItem (item) || isDeletedItem (folder))
            continue;

        item->refreshFields ([movedAt] (VTMediaLibFile::Data& fields) { fields.modified = movedAt; });
        moveMediaFile (item, folder);
        item->setFileState (item->m_local ? MediaFileState::Local : MediaFileState::Remote, false);
    }

    notifyListModels();
    return true;
}

void MediaLibManager::syncFolders (const juce::Array<VTMediaLibFile*>& folders, bool synced)
{
    if (folders.isEmpty())
        return;

    const auto userFolder = LibraryFiles::getUserFolder();

    for (auto* folder : folders)
    {
        if (folder == nullptr || folder->m_synced == synced)
            continue;

        // The scan and the synchronisation copy the item on their threads meanwhile: written under its lock.
        folder->updateFields ([synced] (VTMediaLibFile::Data& d) { d.synced = synced; });

        // Only ever inside the user's folder; a failure to create it is no failure of the change.
        const auto directory = folder->getItemAsFile();

        if (PathGuard::isEntryInside (directory, userFolder))
            directory.createDirectory();

        postChanged (folder);

        if (folder->m_local)
            getDB()->updateOfflineFile (folder);
        else
            getDB()->addDownloadedSounds ({ folder });
    }

    m_offlineSyncTimer.arm (200);
}

void MediaLibManager::updateSoundsBinds (std::shared_ptr<VTSoundPack> pack, const juce::Array<long long>& ids, bool remove,
                                         const juce::CriticalSection& packListLock)
{
    if (pack == nullptr)
        return;

    juce::int64 packKey = 0;
    bool isPack = false;
    {
        // The pack's plain fields are refreshed from the service's answers under the pack list lock: they are
        // read and counted here under the same lock.
        const juce::ScopedLock listLock (packListLock);
        packKey = SoundPackId::keyOf (pack->id, pack->offline);
        isPack = pack->type == PackType::Pack;
        pack->offlineItems = getDB()->getNumOfOfflinePackContent (packKey, pack->type);

        if (pack->offline)
            getDB()->updateOfflinePack (pack);
        else
            getDB()->addDownloadedPacks ({ { pack->id, pack->getData() } });
    }

    juce::Array<VTMediaLibFile*> items;
    {
        const juce::ScopedReadLock rl (m_filesById.getLock());
        const auto& map = m_filesById.getMap();

        for (auto id : ids)
            if (const auto found = map.find (id); found != map.end() && found->second != nullptr)
                items.add (found->second);
    }

    for (auto* item : items)
    {
        if (isPack)
            item->m_packId = remove ? 0 : packKey;
        else if (remove)
            item->removeCollection (packKey);
        else
            item->setCollectionId (packKey);
    }

    showPackImage (pack, items, packListLock);
}

void MediaLibManager::showPackImage (const std::shared_ptr<VTSoundPack>& pack, const juce::Array<VTMediaLibFile*>& items,
                                     const juce::CriticalSection& packListLock)
{
    bool isPack = false;
    {
        const juce::ScopedLock listLock (packListLock);
        isPack = pack->type == PackType::Pack;
    }
    // The thumbnail is made once and keeps its URL under its own lock.
    const auto imageUrl = pack->getThumbnail()->getURL();
    // Keyed by the whole id: two cloud items never share a record.
    std::map<juce::int64, VTMediaLibFile*> cloudItems;

    for (auto* item : items)
    {
        // An item of a pack keeps the pack's picture when it joins or leaves a collection.
        if (isPack || item->m_packId == 0)
        {
            item->getThumbnail()->setThumbnailURL (imageUrl);
            postChanged (item);
        }

        if (item->m_local)
            getDB()->updateOfflineFile (item);
        else
            cloudItems[item->m_id] = item;
    }

    if (!cloudItems.empty())
    {
        juce::Array<VTMediaLibFile*> ordered;

        for (auto& entry : cloudItems)
            ordered.add (entry.second);

        getDB()->addDownloadedSounds (ordered);
    }
}
