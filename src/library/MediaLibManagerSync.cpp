// Offline synchronisation: pushes what changed while the service could not be reached (tags, local items that
// belong in the cloud, changed downloads, offline edits), and rebuilds lost pack records of downloaded items.
#include "library/MediaLibManager.h"

#include "core/VTLogger.h"
#include "library/MediaLibSyncRules.h"
#include "library/SoundPacksManager.h"
#include "library/TransferRules.h"
#include "model/VTUser.h"
#include "server/OnlineChecker.h"

#include <set>

namespace
{
int signedInUserPermissions()
{
    // The profile that UserInfoManager keeps is the one registered as signed in.
    const auto user = VTUser::getSignedInUser();
    return user != nullptr ? user->permissions.load() : 0;
}

/** The run was aborted or its thread is asked to end: stop between items, keeping what is done. */
bool shouldStop (VTServerTask* task)
{
    return (task != nullptr && (task->m_aborted || task->shouldExit())) || juce::Thread::currentThreadShouldExit();
}
} // namespace

void MediaLibManager::syncOfflineChanges()
{
    m_offlineSyncTask = makePullTask ([this] (VTServerTask* task) { return runOfflineSyncJob (task); }, MediaLibPullTask::UPLOAD);
}

bool MediaLibManager::runOfflineSyncJob (VTServerTask* task)
{
    VTLogger::writeToLog ("MediaLibManager::syncOfflineChanges()", LogLevel::Debug);

    if (!OnlineChecker::getInstance()->isOnline())
        return false;

    if (task != nullptr)
        task->setMessage ("Syncing...", VTIcomoonIcons::NONE);

    // This computer's own tags, which it pushes, are known once the tag task has read the stored list.
    if (!waitForStoredTags ([task] { return shouldStop (task); }))
        return false;

    repairPackRecords (task);

    if (auto* pullTask = dynamic_cast<MediaLibPullTask*> (task))
        recordPackFilesWithoutRecords (pullTask);

    const juce::ScopedLock syncLock (m_offlineSyncLock);

    pushOfflineTags (task);

    auto work = offlineSyncWorkList();

    if (!work.isEmpty() && isUploadMediaOn() && !shouldStop (task))
    {
        if (auto* pullTask = dynamic_cast<MediaLibPullTask*> (task))
        {
            addFiles (work, pullTask);

            // The task may outlive the manager that owns the items (the task queue lets it go later): once the
            // uploads are done, it keeps no pointer to them.
            const juce::ScopedLock sl (pullTask->m_finishedLock);
            pullTask->m_files.clear();
        }
    }

    pushPendingEdits (task);
    return true;
}

bool MediaLibManager::isUploadMediaOn()
{
    return static_cast<bool> (getDB()->getSetting (DBUserSetting::UPLOAD_MEDIA, true));
}

bool MediaLibManager::needsPackRecordRepair()
{
    {
        const juce::ScopedLock sl (m_downloadedLock);

        if (m_downloadedFiles.isEmpty())
            return false;
    }

    return getDB()->numOfDownloadedSounds() == 0;
}

void MediaLibManager::repairPackRecords (VTServerTask* task)
{
    if (!needsPackRecordRepair())
        return;

    // The list is copied and its lock let go before anything is asked of the service: the contents of
    // folders are entered under m_loadLock, which comes before the list's lock.
    juce::Array<VTMediaLibFile*> downloaded;
    {
        const juce::ScopedLock sl (m_downloadedLock);
        downloaded = m_downloadedFiles;
    }

    juce::Array<VTMediaLibFile*> downloads, components;
    loadSoundsRecursively (downloaded, downloads, components, task);

    if (shouldStop (task))
        return;

    std::map<int, juce::var> packRecords;
    juce::Array<PackSoundMapping> mappings;
    auto* packsManager = SoundPacksManager::getInstance();

    for (auto* item : downloads)
    {
        if (item == nullptr || item->m_packId <= 0)
            continue;

        // A stand-in copy, so that the check of its components never changes the item itself.
        const VTMediaLibFile copy (item);
        processAndValidateDownloadedComponents (copy, 0, item->m_packId, mappings);

        const SoundPackId packId { item->m_packId, PackType::Pack };

        if (auto pack = packsManager->getPackById (packId))
        {
            pack->addDownloadedItem (item);
            packRecords[(int)SoundPackId::keyOf (pack->id, pack->offline)] = pack->getData();
        }
    }

    getDB()->addDownloadedPacks (packRecords);
    getDB()->addPackSoundMapping (mappings);
}

void MediaLibManager::pushOfflineTags (VTServerTask* task)
{
    juce::Array<std::shared_ptr<VTMediaLibTag>> known;
    {
        const juce::ScopedLock sl (m_tags.getLock());
        known.addArray (m_tags);
    }

    // A push of an offline tag gives it its service id under the list's lock: the marks are read under it.
    juce::Array<std::shared_ptr<VTMediaLibTag>> offline;
    {
        const juce::ScopedLock sl (m_tagsModel->getLock());

        for (const auto& tag : known)
            if (tag != nullptr && tag->offline)
                offline.add (tag);
    }

    // A tag that the service does not take stays offline, with its record, for the next run.
    for (const auto& tag : offline)
    {
        if (shouldStop (task))
            return;

        addTag (tag);
    }
}

juce::Array<VTMediaLibFile*> MediaLibManager::offlineSyncWorkList()
{
    juce::Array<VTMediaLibFile*> roots;
    {
        const juce::ScopedLock sl (m_offlineRoots.getLock());
        roots.addArray (m_offlineRoots);
    }

    auto work = MediaLibSyncRules::localItemsToUpload (roots, isUploadMediaOn());

    const juce::ScopedLock sl (m_downloadedLock);

    for (auto* item : m_downloadedFiles)
        if (item != nullptr && MediaLibSyncRules::hasChangedLocalCopy (*item))
            work.add (item);

    return work;
}

void MediaLibManager::pushPendingEdits (VTServerTask* task)
{
    juce::Array<VTMediaLibFile*> pending;
    {
        const juce::ScopedLock sl (m_editedFiles.getLock());
        pending.addArray (m_editedFiles);
    }

    const bool fullEdits = signedInUserPermissions() == 2;
    std::set<VTMediaLibFile*> done;

    for (int i = pending.size(); --i >= 0;)
    {
        if (shouldStop (task))
            return;

        auto* item = pending.getUnchecked (i);

        if (item == nullptr || !done.insert (item).second)
            continue;

        item->setFileState (MediaFileState::Syncing, true);

        const bool favouriteOnly = !fullEdits && (item->m_factory || item->m_shared);
        {
            // A rename sent meanwhile comes before or after this edit, never between its reading and sending.
            const juce::ScopedLock sendLock (m_editSendLock);
            const bool pushed = favouriteOnly ? modifyFavorite (item) : editFile (item);

            if (pushed)
            {
                getDB()->removeEditedSound (item);
                m_editedFiles.removeAllInstancesOf (item);
            }
        }

        item->clearFileState (true);
    }
}
