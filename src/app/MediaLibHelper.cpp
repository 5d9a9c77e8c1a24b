#include "app/MediaLibHelper.h"

#include "app/VTDialogs.h"
#include "audio/AudioPlayManager.h"
#include "audio/AudioPlayThread.h"
#include "audio/PlayerCache.h"
#include "library/MediaLibManager.h"
#include "library/SoundPacksManager.h"
#include "library/TransferRules.h"
#include "library/UserInfoManager.h"
#include "model/MediaLibFilterModel.h"
#include "model/MediaLibListModel.h"
#include "model/PostImportTask.h"
#include "model/VTFavoritesModel.h"

#include <set>

namespace
{
bool askOkCancel (const juce::String& title, const juce::String& message)
{
    return juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::NoIcon, title, message, "Yes", "No", nullptr, nullptr);
}

/** A media library manager's item map read under its lock. */
VTMediaLibFile* lookUp (VTMap<long long, VTMediaLibFile*>& map, juce::int64 id)
{
    return map.get (id, nullptr);
}

juce::int64 signedPackId (const VTSoundPack& pack)
{
    return pack.offline ? -5 - (juce::int64) pack.id : (juce::int64) pack.id;
}
} // namespace

std::function<bool (const juce::String&, const juce::String&)> MediaLibHelper::confirm = askOkCancel;
std::function<IVTDialog* (VTMediaLibFile*, std::shared_ptr<PostImportTask>)> MediaLibHelper::makeImportFilesDialog;

juce::int64 MediaLibHelper::getListId (const VTMediaLibFile& item)
{
    return item.getLookupId();
}

juce::String MediaLibHelper::getCallerId (const juce::Array<VTMediaLibFile*>& items)
{
    juce::StringArray ids;
    for (auto* item : items)
        if (item != nullptr)
            ids.add (juce::String (getListId (*item)));
    return ids.joinIntoString (",");
}

juce::String MediaLibHelper::getCancellationTaskIdFromPack (const VTSoundPack* pack)
{
    // The plugin server names a pack's download by the same rule.
    return pack != nullptr ? DownloadRules::packCancellationId (*pack) : juce::String();
}

bool MediaLibHelper::downloadFiles (juce::Array<VTMediaLibFile*> items)
{
    const auto callerId = getCallerId (items);
    items.removeIf ([] (VTMediaLibFile* item) { return item == nullptr || item->getItemAsFile().existsAsFile(); });

    for (auto* item : items)
    {
        item->m_cancelId = callerId;
        item->setProgress (0.0f, juce::sendNotification);
    }

    MediaLibManager::getInstance()->downloadFilesAsync (items, callerId);
    return true;
}

bool MediaLibHelper::cancelDownloadingFiles (juce::Array<VTMediaLibFile*> items)
{
    items.removeIf ([] (VTMediaLibFile* item) { return item == nullptr || item->getItemAsFile().existsAsFile(); });
    std::set<juce::String> cancelIds;

    for (auto* item : items)
    {
        cancelIds.insert (juce::String (item->m_cancelId));
        item->m_cancelId = juce::String();

        if (item->getProgress() < 1.0f)
            item->setProgress (-1.0f, juce::sendNotification);
    }

    auto* manager = MediaLibManager::getInstance();
    for (const auto& id : cancelIds)
        manager->cancelDownloadingFiles (id);

    return true;
}

void MediaLibHelper::downloadPackContent (std::shared_ptr<VTSoundPack> pack)
{
    if (pack != nullptr)
        MediaLibManager::getInstance()->downloadPackAsync (pack, getCancellationTaskIdFromPack (pack.get()), nullptr);
}

void MediaLibHelper::cancelDownloadingPack (std::shared_ptr<VTSoundPack> pack)
{
    if (pack == nullptr)
        return;

    pack->setProgress (-1.0f, juce::sendNotification);

    auto model = pack->getModel();
    for (int i = 0; i < model->size(); ++i)
        if (auto* item = model->getDataPointer (i); item != nullptr && !item->getItemAsFile().existsAsFile() && item->getProgress() < 1.0f)
            item->setProgress (-1.0f, juce::sendNotification);

    auto& tasks = MediaLibManager::getInstance()->m_cancellableTasks;
    const auto task = tasks.get (getCancellationTaskIdFromPack (pack.get()), nullptr);
    if (task != nullptr)
        task->abort (juce::sendNotification);
}

bool MediaLibHelper::performFavourite (juce::Array<VTMediaLibFile*>& items)
{
    auto* manager = MediaLibManager::getInstance();

    for (auto* item : items)
    {
        if (item == nullptr)
            continue;

        item->m_favourite = !item->m_favourite;
        item->m_listeners.callAsync (&VTMediaLibFile::Listener::VTMediaLibFileFavedChanged, item);

        if (item->m_isFolder && item->m_soundSourceType == SoundSourceType::None && manager->m_favoritesModel != nullptr)
        {
            const FavoriteItem entry { getListId (*item), 3, item->m_title };
            if (item->m_favourite)
                manager->m_favoritesModel->insertItem (entry, 0);
            else
                manager->m_favoritesModel->removeItem (entry);
        }
    }

    manager->modifyFavoriteAsync (items);
    return true;
}

bool MediaLibHelper::deleteFiles (juce::Array<VTMediaLibFile*>& items)
{
    juce::StringArray titles;
    for (auto* item : items)
        if (item != nullptr)
            titles.add (item->m_title);

    if (confirm == nullptr || !confirm ("Are you sure you want to delete those files?", titles.joinIntoString ("\n")))
        return false;

    MediaLibManager::getInstance()->deleteFilesAsync (items);
    return true;
}

bool MediaLibHelper::uploadFiles (juce::Array<VTMediaLibFile*>& items)
{
    MediaLibManager::getInstance()->uploadFiles (items);
    return true;
}

VTMediaLibFile* MediaLibHelper::getFileById (juce::int64 id)
{
    auto* manager = MediaLibManager::getInstance();
    return id < 0 ? lookUp (manager->m_offlineFilesById, id) : lookUp (manager->m_filesById, id);
}

bool MediaLibHelper::moveToFolder (juce::Array<VTMediaLibFile*>& items, int folderId)
{
    auto* manager = MediaLibManager::getInstance();
    if (auto* folder = lookUp (manager->m_filesById, folderId))
        manager->moveMediaContentItems (items, folder);
    return true;
}

void MediaLibHelper::loadSoundsAsync (std::shared_ptr<MediaLibListModel> model, std::shared_ptr<MediaLibFilterModel> filter)
{
    MediaLibManager::getInstance()->loadSoundsAsync (std::move (model), std::move (filter));
}

void MediaLibHelper::bindUnbindTags (juce::Array<VTMediaLibFile*>& items, juce::Array<std::shared_ptr<VTMediaLibTag>> tags, bool bind)
{
    auto* manager = MediaLibManager::getInstance();
    if (bind)
        manager->bindTagsToItemsAsync (items, tags);
    else
        manager->unBindTagsFromItemsAsync (items, tags);
}

void MediaLibHelper::setPackFav (std::shared_ptr<VTSoundPack> pack, bool favourite)
{
    if (pack == nullptr)
        return;

    auto model = MediaLibManager::getInstance()->m_favoritesModel;
    if (model == nullptr)
        return;

    const FavoriteItem entry { signedPackId (*pack), pack->type == PackType::Pack ? 1 : 2, pack->name };
    if (favourite)
        model->insertItem (entry, 0);
    else
        model->removeItem (entry);
}

bool MediaLibHelper::checkDesignerPackPermissions (std::shared_ptr<VTSoundPack> pack)
{
    return SoundPacksManager::checkDesignerPackPermissions (pack);
}

bool MediaLibHelper::prelisten (VTMediaLibFile* item, std::function<void()> showCallback, AudioPlayList* playList,
                                bool restart, AudioPlayManager* manager)
{
    if (item == nullptr || !item->isPlayable() || manager == nullptr)
        return false;

    switch (item->m_playerState.load())
    {
        case SoundsPlayerState::Paused:
            manager->resume();
            return true;

        case SoundsPlayerState::Playing:
            if (restart)
                manager->restart();
            else
                manager->pause();
            return true;

        case SoundsPlayerState::Loading:
        case SoundsPlayerState::Stopped:
            break;
    }

    VTPrelistenEntity entity;
    entity.setData (item->m_title, item->m_previewUrl, item->getPreviewFile(), item->m_previewHash, ".ogg",
                    item->getThumbnail(), std::move (showCallback), playList, item->m_previewLength);
    item->setPlayerState (SoundsPlayerState::Loading, juce::sendNotification);
    manager->play (entity);
    manager->addListener (item);
    return true;
}

bool MediaLibHelper::prelisten (std::shared_ptr<VTSoundPack> pack, std::function<void()> showCallback,
                                AudioPlayList* playList, AudioPlayManager* manager)
{
    if (pack == nullptr)
        return true;
    if (pack->previewHash.isEmpty() || manager == nullptr)
        return false;

    switch (pack->playerState.load())
    {
        case SoundsPlayerState::Paused:
            manager->resume();
            return true;

        case SoundsPlayerState::Playing:
            manager->pause();
            return true;

        case SoundsPlayerState::Loading:
        case SoundsPlayerState::Stopped:
            break;
    }

    VTPrelistenEntity entity;
    entity.setData (pack->name, pack->previewUrl, pack->getPreviewFile(), pack->previewHash, ".ogg", pack->getThumbnail(),
                    std::move (showCallback), playList, -1);
    pack->playerState = SoundsPlayerState::Loading;
    pack->listeners.call (&VTSoundPack::Listener::updatePlayerState, pack.get());
    manager->play (entity);
    manager->addListener (pack.get());
    return true;
}

bool MediaLibHelper::addToCache (VTMediaLibFile* item)
{
    if (item == nullptr || !item->isPlayable() || item->getPreviewFile().existsAsFile())
        return false;

    // Held only for this call: the cache goes again when nobody else holds it.
    juce::SharedResourcePointer<PlayerCache> cache;
    const auto hash = item->m_previewHash.isNotEmpty() ? item->m_previewHash : item->m_hash;
    // The player finds a prefetched preview under the same key.
    const auto key = PlayerCache::keyFor (hash, item->m_previewUrl);

    const juce::ScopedLock lock (cache->getStreamLock());
    const auto cached = cache->getCachedFile (key);
    if (cached.existsAsFile())
        return true;
    if (item->m_previewUrl.isNotEmpty() && cache->findStream (item->m_previewUrl) == nullptr)
        cache->addStream (item->m_previewUrl, cache->makeStream (item->m_previewUrl, key));
    return true;
}

void MediaLibHelper::showDialog (IVTDialog* dialog, juce::Component* origin)
{
    std::unique_ptr<IVTDialog> owned (dialog);
    auto* holder = VTDialogHolder::findFor (origin);
    if (owned == nullptr || holder == nullptr)
        return;

    auto* shown = owned.release();
    holder->addDialog (shown);
    shown->setDarkTopMaskMainWindowVisible (true);
    shown->show();
}

bool MediaLibHelper::importFiles (const juce::StringArray& paths, VTMediaLibFile* folder, juce::Component* origin)
{
    if (paths.isEmpty())
        return true;

    juce::Array<juce::File> files;
    bool anyRecording = false;
    for (const auto& path : paths)
    {
        files.add (juce::File (path));
        anyRecording = anyRecording || files.getLast().hasFileExtension (".wav");
    }

    auto* manager = MediaLibManager::getInstance();
    if (anyRecording)
    {
        manager->importPreviewsAsync (files);
        return true;
    }

    auto* target = folder != nullptr && folder->m_isFolder ? folder : manager->m_userFolder;
    if (target == nullptr)
        return true;

    if (target == manager->m_soundSourcesFolder)
    {
        manager->addSoundSources (files, UserInfoManager::getInstance()->getCurrentUser());
    }
    else if (target == manager->m_userFolder)
    {
        auto task = std::make_shared<PostImportTask>();
        task->m_numOfFiles = paths.size();
        task->m_folderName = paths.size() == 1 && files[0].isDirectory() ? files[0].getFileName() : juce::String();
        showDialog (makeImportFilesDialog != nullptr ? makeImportFilesDialog (target, task) : nullptr, origin);
        manager->addFilesAsync (files, target, {}, nullptr, task);
    }
    else
    {
        manager->addFilesAsync (files, target, {}, nullptr, nullptr);
    }
    return true;
}
