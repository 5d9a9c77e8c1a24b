// Items leaving the library: deletion on the user's request, forgetting downloaded copies, and the user's right
// to change an item.
#include "library/MediaLibManager.h"

#include "core/FoldersManager.h"
#include "core/PathGuard.h"
#include "core/VTJson.h"
#include "core/VTLogger.h"
#include "library/MediaLibEditRules.h"
#include "library/SoundPacksManager.h"
#include "library/UserInfoManager.h"
#include "model/VTUser.h"
#include "server/VTAPI.h"
#include "server/VTHttp.h"

#include <unordered_set>

namespace
{
juce::File currentUserFolder()
{
    return FoldersManager::getFolder (FoldersManager::FolderType::CURRENT_USER, false);
}

void postChanged (VTMediaLibFile* item)
{
    item->m_listeners.callAsync (&VTMediaLibFile::Listener::VTMediaLibFileChanged, item);
}

/** True when the service's answer to a deletion says it was done. */
bool isDeleted (const juce::String& answer)
{
    const auto parsed = VTJson::parse (answer);
    return parsed.isObject() && parsed["success"].isBool() && static_cast<bool> (parsed["success"]);
}
} // namespace

const char* const MediaLibManager::deleteFailedTitle = "The following files couldn't be deleted";

bool MediaLibManager::checkCreatorFilePermissions (VTMediaLibFile* item)
{
    if (item == nullptr)
        return false;

    return MediaLibEditRules::mayChange (*item, currentProfile().get());
}

std::shared_ptr<VTUser> MediaLibManager::currentProfile()
{
    // The profile keeper registers its profile as the signed-in user; asking it must not make it (making it
    // would replace the signed-in user).
    if (auto* users = UserInfoManager::getInstanceWithoutCreating())
        return users->getCurrentUser();

    return VTUser::getSignedInUser();
}

std::shared_ptr<VTServerTask> MediaLibManager::deleteFilesAsync (juce::Array<VTMediaLibFile*> items)
{
    auto task = std::make_shared<VTServerTask> ([this, items] (VTServerTask* self) { return runDeleteJob (items, self); },
                                                "deleteFilesAsync");
    startRunningTask (task);
    return task;
}

bool MediaLibManager::runDeleteJob (juce::Array<VTMediaLibFile*> items, VTServerTask* task)
{
    const auto userFolder = currentUserFolder();
    juce::Array<VTMediaLibFile*> offlineItems, offlineSoundSources, onService;

    // Local copies and offline items first. Only entries inside the user's folder are ever deleted; an item of
    // the service that the user may delete keeps its file until the service has deleted it.
    for (auto* item : items)
    {
        if (item == nullptr)
            continue;

        const auto file = item->getItemAsFile();
        VTLogger::writeToLog ("Delete file: " + file.getFullPathName(), LogLevel::Info);

        if (item->m_local)
        {
            MediaLibEditRules::deleteInside (file, userFolder, false);

            if (file.getFullPathName().isNotEmpty() && file.exists() && !PathGuard::isEntryInside (file, userFolder))
                recordUntracked (item, file);

            (item->m_mainType == MediaMainType::SoundSource ? offlineSoundSources : offlineItems).add (item);
        }
        else if (checkCreatorFilePermissions (item))
        {
            onService.add (item);
        }
        else
        {
            // The user may not delete the item on the service: only its local copy goes.
            if (file.getFullPathName().isNotEmpty() && file.exists())
                MediaLibEditRules::deleteInside (file, userFolder, true);

            postChanged (item);
        }
    }

    markDeleted (offlineItems);
    markDeleted (offlineSoundSources);

    // A deleted item leaves every list that shows it, also those that do not show its parent's content (a search).
    for (auto* item : offlineItems)
        removeFromListModels (item);

    for (auto* item : offlineSoundSources)
        removeFromListModels (item);

    removeOfflineFiles (offlineItems);
    removeSoundSources (offlineSoundSources);
    forgetOfflineRoots (offlineItems);
    forgetOfflineRoots (offlineSoundSources);

    juce::Array<ErrorMessage> failures;

    for (auto* item : onService)
    {
        const bool deleted = deleteOnService (*item);

        if (deleted)
        {
            markDeleted ({ item });
            noteConfirmedChange (item->getLookupId(), ConfirmedChange::deleted);
            removeFromListModels (item);
        }

        if (!deleted)
        {
            // Not deleted on the service: the item stays in the library with its file.
            failures.add ({ "Delete error", item->m_title, ErrorMessage::None, {} });
            continue;
        }

        if (auto* packs = SoundPacksManager::getInstanceWithoutCreating(); packs != nullptr && !item->m_isFolder)
        {
            const auto fields = item->snapshot();
            packs->countOffDeletedSound (fields.packId, fields.collectionIds);
        }

        forgetDeletedItem (item, userFolder);
    }

    notifyListModels();

    if (failures.isEmpty())
        return true;

    juce::StringArray lines;

    for (auto& failure : failures)
        lines.add (failure.fileName);

    task->m_errorText = lines.joinIntoString ("\n");
    showAlertMessages (deleteFailedTitle, failures);
    return false;
}

void MediaLibManager::markDeleted (const juce::Array<VTMediaLibFile*>& items)
{
    // Before the items leave their places, under the lock a move takes (see isDeletedItem()).
    const juce::ScopedLock leaving (m_deletionLock);

    for (auto* item : items)
    {
        juce::Array<VTMediaLibFile*> subtree;
        item->flattenOfflineContent (subtree, true);

        for (auto* each : subtree)
            m_deletedFiles.addIfNotAlreadyThere (each);
    }
}

bool MediaLibManager::isDeletedItem (VTMediaLibFile* item) const
{
    return item != nullptr && m_deletedFiles.contains (item);
}

void MediaLibManager::noteConfirmedChange (juce::int64 id, ConfirmedChange change)
{
    const juce::ScopedLock sl (m_confirmedChangesLock);
    m_confirmedChanges[id] = { change, ++m_confirmedChangeCount };
}

juce::uint64 MediaLibManager::changesConfirmed() const
{
    const juce::ScopedLock sl (m_confirmedChangesLock);
    return m_confirmedChangeCount;
}

MediaLibManager::ConfirmedChange MediaLibManager::changeConfirmedSince (juce::int64 id, juce::uint64 since) const
{
    const juce::ScopedLock sl (m_confirmedChangesLock);
    const auto found = m_confirmedChanges.find (id);
    return found != m_confirmedChanges.end() && found->second.second > since ? found->second.first : ConfirmedChange::none;
}

bool MediaLibManager::deleteOnService (const VTMediaLibFile& item)
{
    try
    {
        const auto answer = VTAPI::call (VTAPI::deleteSound, { juce::String (item.getLookupId()) },
                                         MediaLibEditRules::emptyParameter(), nullptr);

        if (!isDeleted (answer))
            return false;
    }
    catch (const VTHttp::HttpException&)
    {
        return false;
    }

    if (m_storageInfoTask != nullptr && isIdle (m_storageInfoTask))
        m_storageInfoTask->start();

    return true;
}

void MediaLibManager::forgetDeletedItem (VTMediaLibFile* item, const juce::File& userFolder)
{
    const auto wireId = item->getLookupId();

    // The local files go now: the item's own file and its default place, each only inside the user's folder.
    const auto file = item->getItemAsFile();

    if (file.getFullPathName().isNotEmpty() && file.exists())
        MediaLibEditRules::deleteInside (file, userFolder, false);

    const auto defaultPath = item->getDefaultPath();

    if (defaultPath.getFullPathName().isNotEmpty() && defaultPath.exists())
        MediaLibEditRules::deleteInside (defaultPath, userFolder, true);

    juce::Array<VTMediaLibFile*> offlineBelow;

    if (item->m_isFolder)
        getOfflineFilesByParent (wireId, offlineBelow);

    m_filesById.remove (wireId);

    if (item->m_mainType == MediaMainType::SoundSource)
    {
        removeSoundSources ({ item });
    }
    else
    {
        m_localPaths.remove (wireId);
        m_db->deleteLocalPath (wireId);
        removeDownloaded ({ item });

        if (auto* parent = item->getParent())
            parent->removeChild (item, true);
    }

    removeOfflineFiles (offlineBelow);
    forgetOfflineRoots (offlineBelow);
    m_deletedFiles.addIfNotAlreadyThere (item);

    if (item->m_isFolder)
        m_moveToFoldersModel->remove (item, true);
}

void MediaLibManager::recordUntracked (VTMediaLibFile* item, const juce::File& file)
{
    m_db->addUntrackedFile (item);

    const juce::ScopedLock sl (m_untrackedLock);
    m_untrackedFiles[item->m_localId] = file;
}

void MediaLibManager::forgetOfflineRoots (const juce::Array<VTMediaLibFile*>& items)
{
    if (items.isEmpty())
        return;

    const std::unordered_set<VTMediaLibFile*> leaving (items.begin(), items.end());
    const juce::ScopedLock sl (m_offlineRoots.getLock());

    for (int i = m_offlineRoots.size(); --i >= 0;)
        if (leaving.count (m_offlineRoots.getUnchecked (i)) > 0)
            m_offlineRoots.remove (i);
}

void MediaLibManager::removeDownloaded (const juce::Array<VTMediaLibFile*>& items)
{
    // The caller may pass the list itself: work on a copy.
    const juce::Array<VTMediaLibFile*> copy (items);

    removeInstrumentComponents (copy);
    m_db->removeDownloadedSounds (copy);

    {
        const std::unordered_set<VTMediaLibFile*> leaving (copy.begin(), copy.end());
        const juce::ScopedLock sl (m_downloadedLock);

        for (int i = m_downloadedFiles.size(); --i >= 0;)
            if (leaving.count (m_downloadedFiles.getUnchecked (i)) > 0)
                m_downloadedFiles.remove (i);

        m_downloadedFiles.minimiseStorageOverheads();
    }

    auto* packs = SoundPacksManager::getInstanceWithoutCreating();

    if (packs == nullptr)
        return;

    for (const auto& [packId, wireIds] : MediaLibEditRules::wireIdsByPack (copy))
    {
        if (auto pack = packs->getPackById ({ packId, PackType::Pack }))
        {
            pack->removeDownloadedItems (wireIds);
            pack->listeners.callAsync (&VTSoundPack::Listener::soundPackChanged, pack.get());
        }
    }
}
