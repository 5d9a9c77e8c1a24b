// The switch of an uploaded item from local to cloud, and the folders that uploads create on the service.
#include "library/MediaLibManager.h"

#include "core/VTJson.h"
#include "database/DBWrapper.h"
#include "library/MediaLibEditRules.h"
#include "model/VTUser.h"
#include "server/VTAPI.h"

void MediaLibManager::updateFileIdAndState (VTMediaLibFile* item, juce::int64 newId, const juce::String& hash)
{
    if (newId < 1)
    {
        item->setFileState (MediaFileState::Local, false);
        return;
    }

    const juce::ScopedLock sl (m_fileIdLock);
    const auto oldId = item->m_id.load();
    const auto oldWireId = item->getLookupId();
    const bool wasLocal = item->m_local;

    if (auto* parent = item->getParent())
        parent->removeOfflineChild (item);

    {
        const juce::ScopedLock rootsLock (m_offlineRoots.getLock());
        m_offlineRoots.removeAllInstancesOf (item);

        // The content stays local; its parent is now a cloud item, so the next synchronisation sends it.
        const juce::ScopedLock contentLock (item->m_contentLock);

        for (auto* child : item->m_content)
            m_offlineRoots.addIfNotAlreadyThere (child);
    }

    if (item->m_viewable)
    {
        const juce::ScopedLock dl (m_downloadedLock);
        m_downloadedFiles.addIfNotAlreadyThere (item);
    }

    // A preview may read the digests meanwhile, list loads copy the item: written under its lock.
    item->updateFields (
        [&hash] (VTMediaLibFile::Data& d)
        {
            if (d.viewable)
                d.previewHash = d.localPreviewHash;

            d.hash = hash;
        });
    item->setFileState (MediaFileState::Remote, false);

    item->m_id = newId;
    item->m_local = false;
    auto user = VTUser::getSignedInUser();
    item->m_factory = user != nullptr && user->permissions == 2;

    m_filesById.set (newId, item);

    if (item->m_mainType == MediaMainType::SoundSource)
    {
        m_db->updateSoundSource (item->getSoundSource());
    }
    else
    {
        // All or nothing: a file whose local row went but whose cloud row or path never came would be taken by
        // the next start for a new local file, one never sent, though the service holds it. Kept local, it is
        // sent again.
        const auto isFolder = item->m_isFolder;
        const auto path = item->getItemAsFile().getFullPathName();
        m_db->transaction (
            [&]
            {
                if (isFolder)
                    m_db->updateParentOfflineId (oldId, newId);

                m_db->updateMediaPackOffline (oldWireId, newId);
                m_db->deleteOfflineFile (oldId);

                if (path.isNotEmpty())
                    m_db->addLocalPath (newId, path);

                return m_db->addDownloadedSounds ({ item });
            });
    }

    if (wasLocal)
        forgetLocalWireId (item, oldWireId, oldId);

    addToLocalPath (newId, item->getItemAsFile());

    // Whoever names the item by its id (the page of an opened folder) learns the new one.
    item->m_listeners.callAsync (&VTMediaLibFile::Listener::VTMediaLibFileChanged, item);

    // The lists holding it count it among the service's items from now on (their next page follows from those).
    {
        const juce::ScopedReadLock rl (m_listModels.getLock());

        for (auto& entry : m_listModels.getMap())
            if (entry.second != nullptr)
                entry.second->markAsServiceItem (item);
    }

    if (auto* parent = item->getParent())
        parent->getContentModel()->markAsServiceItem (item);

    // The id orders items changed at the same moment: the lists showing it place it again.
    notifyListsShowing (item);
}

void MediaLibManager::forgetLocalWireId (VTMediaLibFile* item, juce::int64 oldWireId, juce::int64 oldId)
{
    // The item is known by its cloud id from now on. Its old local keys go from every map, so that a later
    // local item that gets the same row id is never taken for this one.
    {
        const juce::ScopedWriteLock sl (m_filesById.getLock());
        auto& map = m_filesById.getMap();

        if (const auto found = map.find (oldWireId); found != map.end() && found->second == item)
            map.erase (found);
    }

    {
        const juce::ScopedWriteLock sl (m_offlineFilesById.getLock());
        auto& map = m_offlineFilesById.getMap();

        if (const auto found = map.find (oldId); found != map.end() && found->second == item)
            map.erase (found);
    }

    if (m_localPaths.get (oldWireId, {}).isNotEmpty())
    {
        m_localPaths.remove (oldWireId);
        m_db->deleteLocalPath (oldWireId);
    }
}

juce::int64 MediaLibManager::createFolder (const juce::String& name, juce::int64 parentId, const juce::Array<int>& tagIds)
{
    try
    {
        const auto answer = VTJson::parse (
            VTAPI::call (VTAPI::createFolder, {}, MediaLibEditRules::createFolderParameters (name, parentId, tagIds), nullptr));
        // Anything but a number reads as 0, which callers take for no folder.
        return (juce::int64)answer["results"]["id"];
    }
    catch (const VTHttp::HttpException&)
    {
        return 0;
    }
}
