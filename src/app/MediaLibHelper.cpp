#include "app/MediaLibHelper.h"

#include "library/MediaLibManager.h"
#include "library/PackPermissions.h"
#include "library/UserInfoManager.h"
#include "model/MediaLibFilterModel.h"
#include "model/MediaLibListModel.h"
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
    if (pack == nullptr)
        return {};

    const int id = pack->offline ? -5 - pack->id : pack->id;
    return juce::String (id) + ":" + pack->name;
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
            item->setProgress (-1.0f, juce::sendNotificationSync);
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

    pack->setProgress (-1.0f, juce::sendNotificationSync);

    auto model = pack->getModel();
    for (int i = 0; i < model->size(); ++i)
        if (auto* item = model->getDataPointer (i); item != nullptr && !item->getItemAsFile().existsAsFile() && item->getProgress() < 1.0f)
            item->setProgress (-1.0f, juce::sendNotificationSync);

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
    auto* users = UserInfoManager::getInstanceWithoutCreating();
    const auto user = users != nullptr ? users->getCurrentUser() : nullptr;
    return userMayEditPack (pack.get(), user.get());
}
