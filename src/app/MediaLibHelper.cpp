#include "app/MediaLibHelper.h"

#include "app/DragOutFiles.h"
#include "app/VTDialogs.h"
#include "audio/AudioPlayManager.h"
#include "audio/AudioPlayThread.h"
#include "audio/PlayerCache.h"
#include "core/BackgroundJob.h"
#include "core/FoldersManager.h"
#include "core/VTLogger.h"
#include "database/DBWrapper.h"
#include "library/MediaLibManager.h"
#include "library/SoundPacksManager.h"
#include "library/TransferRules.h"
#include "library/UserInfoManager.h"
#include "model/MediaLibFilterModel.h"
#include "model/MediaLibListModel.h"
#include "model/PlacePath.h"
#include "model/PostImportTask.h"
#include "model/VTFavoritesModel.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <vector>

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

/** Resumes a paused preview, and pauses (or, with restart, replays from the start) a playing one; false when
    the preview is loading or stopped and has to be started. */
bool steerRunningPreview (SoundsPlayerState state, bool restart, AudioPlayManager& manager)
{
    switch (state)
    {
    case SoundsPlayerState::Paused:
        manager.resume();
        return true;

    case SoundsPlayerState::Playing:
        if (restart)
            manager.restart();
        else
            manager.pause();
        return true;

    case SoundsPlayerState::Loading:
    case SoundsPlayerState::Stopped:
        break;
    }
    return false;
}

/** What the path leads to, every link followed, or an empty text when it leads nowhere (missing, a loop). */
juce::String realPathOf (const juce::String& path)
{
    char resolved[PATH_MAX + 1] {};
    if (path.isEmpty() || ::realpath (path.toRawUTF8(), resolved) == nullptr)
        return {};
    return juce::String::fromUTF8 (resolved);
}

juce::int64 signedPackId (const VTSoundPack& pack)
{
    return pack.offline ? -5 - (juce::int64)pack.id : (juce::int64)pack.id;
}

/** Whether the folder is the user's top folder or lies below it. */
bool isInUserFolder (const VTMediaLibFile* folder, const VTMediaLibFile* userFolder)
{
    for (auto* f = folder; f != nullptr && userFolder != nullptr; f = f->getParent())
        if (f == userFolder)
            return true;
    return false;
}
} // namespace

std::function<bool (const juce::String&, const juce::String&)> MediaLibHelper::confirm = askOkCancel;
std::function<IVTDialog*(VTMediaLibFile*, std::shared_ptr<PostImportTask>)> MediaLibHelper::makeImportFilesDialog;
std::function<IVTDialog*(PackType, std::shared_ptr<VTSoundPack>, std::shared_ptr<PostImportTask>)>
    MediaLibHelper::makeCreateSoundPackDialog;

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

    // The task stops first: a transfer that reported its bytes after the progress was reset would show the pack
    // as downloading again.
    auto& tasks = MediaLibManager::getInstance()->m_cancellableTasks;
    const auto task = tasks.get (getCancellationTaskIdFromPack (pack.get()), nullptr);
    if (task != nullptr)
        task->abort (juce::sendNotification);

    pack->setProgress (-1.0f, juce::sendNotification);

    auto model = pack->getModel();
    for (int i = 0; i < model->size(); ++i)
        if (auto* item = model->getDataPointer (i);
            item != nullptr && !item->getItemAsFile().existsAsFile() && item->getProgress() < 1.0f)
            item->setProgress (-1.0f, juce::sendNotification);
}

bool MediaLibHelper::performFavourite (juce::Array<VTMediaLibFile*>& items)
{
    auto* manager = MediaLibManager::getInstance();

    for (auto* item : items)
    {
        if (item == nullptr)
            continue;

        // Written under the item's data lock, as every shown field is: other threads copy the item's fields.
        item->refreshFields ([] (VTMediaLibFile::Data& d) { d.favourite = !d.favourite; });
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

bool MediaLibHelper::confirmAndDeletePack (std::shared_ptr<VTSoundPack> pack)
{
    if (pack == nullptr)
        return false;

    const auto what = pack->type == PackType::Collection ? juce::String ("collection") : juce::String ("pack");
    if (confirm == nullptr
        || !confirm ("Are you sure you want to delete this " + what + "?", "\"" + pack->name + "\" will be deleted."))
        return false;

    SoundPacksManager::getInstance()->deletePackAsync (pack);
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

void MediaLibHelper::bindUnbindTags (juce::Array<VTMediaLibFile*>& items, juce::Array<std::shared_ptr<VTMediaLibTag>> tags,
                                     bool bind)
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

    SoundPacksManager::getInstance()->setPackFavAsync (pack, favourite);
}

bool MediaLibHelper::checkDesignerPackPermissions (std::shared_ptr<VTSoundPack> pack)
{
    return SoundPacksManager::checkDesignerPackPermissions (pack);
}

bool MediaLibHelper::prelisten (VTMediaLibFile* item, std::function<void()> showCallback, AudioPlayList* playList, bool restart,
                                AudioPlayManager* manager)
{
    if (item == nullptr || !item->isPlayable() || manager == nullptr)
        return false;

    if (steerRunningPreview (item->m_playerState, restart, *manager))
        return true;

    // Transfers write the digests on their threads: they are read from a copy.
    const auto d = item->snapshot();
    VTPrelistenEntity entity;
    entity.setData (d.title, d.previewUrl, item->getPreviewFile(), d.previewHash, ".ogg", item->getThumbnail(),
                    std::move (showCallback), playList, item->m_previewLength);
    item->setPlayerState (SoundsPlayerState::Loading, juce::sendNotification);
    manager->play (entity);
    manager->addListener (item);
    return true;
}

bool MediaLibHelper::prelisten (std::shared_ptr<VTSoundPack> pack, std::function<void()> showCallback, AudioPlayList* playList,
                                AudioPlayManager* manager)
{
    if (pack == nullptr)
        return true;
    if (pack->previewHash.isEmpty() || manager == nullptr)
        return false;

    if (steerRunningPreview (pack->playerState, false, *manager)) // a pack's preview has no restart
        return true;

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
    // Transfers write the digests on their threads: they are read from a copy.
    const auto d = item->snapshot();
    const auto hash = d.previewHash.isNotEmpty() ? d.previewHash : d.hash;
    // The player finds a prefetched preview under the same key.
    const auto key = PlayerCache::keyFor (hash, d.previewUrl);

    // The cached file is asked for before the stream lock is taken: the cache's lock order puts its file
    // lock first. A file that arrives in between only makes one more fetch.
    if (cache->getCachedFile (key).existsAsFile())
        return true;

    const juce::ScopedLock lock (cache->getStreamLock());
    if (item->m_previewUrl.isNotEmpty() && cache->findStream (item->m_previewUrl) == nullptr)
        cache->addStream (item->m_previewUrl, cache->makeStream (item->m_previewUrl, key));
    return true;
}

namespace
{
/** One size of the default artwork: a dark gradient with a lighter sound wave across it, kept in the framework's
    image cache under a fixed key. */
struct ArtworkSize
{
    juce::int64 cacheKey;
    int width, height, margin;
    float amplitude, cycles, stroke;
};

constexpr ArtworkSize squareArtwork { 0x5654'4445'4654'4855, 400, 400, 40, 90.0f, 40.0f, 3.0f };
// The square picture's look stretched over a wide card.
constexpr ArtworkSize wideArtwork { 0x5654'4445'4652'4543, 620, 310, 60, 70.0f, 60.0f, 3.0f };
// The square picture's look with the wave running across a tall card; drawn at half the size of the card's
// original artwork (the cards show it at a fraction of that), which keeps 1 MiB instead of 4.
constexpr ArtworkSize tallArtwork { 0x5654'4445'4656'4552, 442, 600, 40, 110.0f, 40.0f, 3.0f };

BackgroundJob artworkDrawer; // the drawing started by drawDefaultArtworkInBackground
std::mutex drawnOnLock; // guards artworkDrawnOn, which the drawing thread writes
std::thread::id artworkDrawnOn;

juce::Image drawArtwork (const ArtworkSize& size)
{
    const auto width = size.width, height = size.height, margin = size.margin;
    juce::Image image (juce::Image::ARGB, width, height, true);
    {
        juce::Graphics g (image);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF3A3D4A), 0.0f, 0.0f, juce::Colour (0xFF1E2028), (float)width,
                                                 (float)height, false));
        g.fillAll();
        juce::Path wave;
        wave.startNewSubPath ((float)margin, height / 2.0f);
        for (int x = margin; x <= width - margin; x += 4)
        {
            const auto phase = (float)(x - margin) / (float)(width - 2 * margin);
            const auto envelope = std::sin (phase * juce::MathConstants<float>::pi);
            wave.lineTo ((float)x, height / 2.0f + envelope * size.amplitude * std::sin (phase * size.cycles));
        }
        g.setColour (juce::Colour (0xFF8A8FA8));
        g.strokePath (wave, juce::PathStrokeType (size.stroke, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
    juce::ImageCache::addImageToCache (image, size.cacheKey);
    {
        const std::lock_guard<std::mutex> guard (drawnOnLock);
        artworkDrawnOn = std::this_thread::get_id();
    }
    return image;
}

juce::Image defaultArtwork (const ArtworkSize& size)
{
    if (auto cached = juce::ImageCache::getFromHashCode (size.cacheKey); cached.isValid())
        return cached;

    // A drawing under way on its own thread is waited for rather than done twice.
    MediaLibHelper::waitForDefaultArtwork();
    if (auto cached = juce::ImageCache::getFromHashCode (size.cacheKey); cached.isValid())
        return cached;

    return drawArtwork (size);
}
} // namespace

juce::Image MediaLibHelper::getDefaultThumbnail()
{
    return defaultArtwork (squareArtwork);
}

juce::Image MediaLibHelper::getDefaultRectangularThumbnail()
{
    return defaultArtwork (wideArtwork);
}

juce::Image MediaLibHelper::getDefaultVerticalThumbnail()
{
    return defaultArtwork (tallArtwork);
}

void MediaLibHelper::drawDefaultArtworkInBackground()
{
    // The tall picture first: the home page's pack rows show it as the window comes up.
    artworkDrawer.start (
        []
        {
            for (const auto* size : { &tallArtwork, &squareArtwork, &wideArtwork })
                if (!juce::ImageCache::getFromHashCode (size->cacheKey).isValid())
                    drawArtwork (*size);
        });
}

void MediaLibHelper::waitForDefaultArtwork()
{
    artworkDrawer.wait();
}

std::thread::id MediaLibHelper::defaultArtworkDrawnOn()
{
    const std::lock_guard<std::mutex> guard (drawnOnLock);
    return artworkDrawnOn;
}

juce::Image MediaLibHelper::getDefaulfUserImage()
{
    // Drawn once: a light silhouette (head and shoulders) on a grey disc's square.
    static constexpr juce::int64 cacheKey = 0x5654'5553'4552'494D; // fixed key in the framework's image cache
    if (auto cached = juce::ImageCache::getFromHashCode (cacheKey); cached.isValid())
        return cached;

    constexpr int side = 111;
    juce::Image image (juce::Image::ARGB, side, side, true);
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xFF5A5E6E));
        g.setColour (juce::Colour (0xFFC9CCD8));
        g.fillEllipse (35.0f, 18.0f, 41.0f, 41.0f);
        juce::Path shoulders;
        shoulders.addCentredArc (side / 2.0f, 111.0f, 44.0f, 40.0f, 0.0f, -juce::MathConstants<float>::halfPi,
                                 juce::MathConstants<float>::halfPi, true);
        shoulders.closeSubPath();
        g.fillPath (shoulders);
    }
    juce::ImageCache::addImageToCache (image, cacheKey);
    return image;
}

bool MediaLibHelper::showDialog (IVTDialog* dialog, juce::Component* origin)
{
    std::unique_ptr<IVTDialog> owned (dialog);
    auto* holder = VTDialogHolder::findFor (origin);
    if (owned == nullptr || holder == nullptr)
    {
        if (owned != nullptr)
            VTLogger::writeToLog ("No dialog holder above the opener; the dialog \"" + owned->getName() + "\" is not shown",
                                  LogLevel::Error);
        return false;
    }

    auto* shown = owned.release();
    holder->addDialog (shown);
    shown->setDarkTopMaskMainWindowVisible (true);
    shown->show();
    return true;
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
    else if (isInUserFolder (target, manager->m_userFolder))
    {
        // The user's own folders, the top one and every one below it (a folder row the files were dropped on):
        // the import dialog follows the import and offers what to do with its items.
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

void MediaLibHelper::importFilesToPack (const juce::StringArray& paths, std::shared_ptr<VTSoundPack> pack)
{
    if (paths.isEmpty() || pack == nullptr)
        return;

    juce::Array<juce::File> recordings, files;
    for (const auto& path : paths)
    {
        const juce::File file (path);
        (file.hasFileExtension (".wav") ? recordings : files).add (file);
    }

    auto* manager = MediaLibManager::getInstance();
    if (!recordings.isEmpty())
        manager->importPreviewsAsync (recordings);
    if (files.isEmpty() || manager->m_userFolder == nullptr)
        return;

    auto first = std::make_shared<PostImportTask>();
    first->m_numOfFiles = files.size();
    // Runs on the import task's worker once the items exist locally, before any upload.
    first->setPostAction (
        [weakFirst = std::weak_ptr<PostImportTask> (first), pack]
        {
            const auto task = weakFirst.lock();
            if (task == nullptr || task->m_files.isEmpty())
                return true;

            juce::Array<juce::int64> ids;
            for (auto* item : task->m_files)
                ids.add (getListId (*item));
            SoundPacksManager::getInstance()->addToPack (SoundPackId { signedPackId (*pack), pack->type }, ids);

            if (auto model = pack->getModel())
            {
                {
                    const juce::ScopedLock lock (model->getLock());
                    for (auto* item : task->m_files)
                        model->add (item, false);
                }
                model->notifyModelChanged (true);
            }
            return true;
        });

    auto second = std::make_shared<PostImportTask>();
    second->setPostAction (
        []
        {
            SoundPacksManager::getInstance()->syncOfflineChanges();
            return true;
        });

    manager->addFilesAsync (files, manager->m_userFolder, {}, first, second);
}

void MediaLibHelper::addToPack (juce::Array<VTMediaLibFile*>& items, const SoundPackId& pack)
{
    juce::Array<juce::int64> ids;
    for (auto* item : items)
        if (item != nullptr)
            ids.add (getListId (*item));
    SoundPacksManager::getInstance()->addToPackAsync (pack, ids, nullptr);
}

bool MediaLibHelper::removeFromPack (juce::Array<VTMediaLibFile*>& items, std::shared_ptr<VTSoundPack> pack)
{
    if (pack == nullptr)
        return false;

    juce::Array<juce::int64> ids;
    auto model = pack->getModel();
    for (auto* item : items)
    {
        if (item == nullptr)
            continue;
        ids.add (getListId (*item));
        if (model != nullptr)
            model->remove (item, true);
    }
    SoundPacksManager::getInstance()->removeFromPackAsync (SoundPackId { signedPackId (*pack), pack->type }, ids);
    return true;
}

void MediaLibHelper::addToNewPack (juce::Array<VTMediaLibFile*>& items, juce::Component* origin)
{
    auto task = std::make_shared<PostImportTask>();
    task->m_numOfFiles = items.size();
    task->taskCompleted (items);
    showDialog (makeCreateSoundPackDialog != nullptr ? makeCreateSoundPackDialog (PackType::Collection, nullptr, task) : nullptr,
                origin);
}

void MediaLibHelper::addPackToCollection (int packId, int collectionId)
{
    SoundPacksManager::getInstance()->addPackToCollectionAsync (packId, collectionId);
}

void MediaLibHelper::syncCollection (std::shared_ptr<VTSoundPack> pack, bool synced)
{
    if (pack == nullptr)
        return;

    pack->synced = synced;
    DBWrapper db;
    if (pack->offline)
        db.updateOfflinePack (pack);
    else
        db.updatePack (pack->id, pack->getData());
    SoundPacksManager::getInstance()->syncOfflineChanges();
}

void MediaLibHelper::loadPacksAsync (MediaType type, std::shared_ptr<PackFilterModel> filter)
{
    SoundPacksManager::getInstance()->loadPacksAsync (type, std::move (filter));
}

//==============================================================================
const juce::String MediaLibHelper::refusedDropTitle ("Not imported");

juce::StringArray MediaLibHelper::dropAreas()
{
    juce::StringArray areas;
    for (const auto& place : { juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName(),
                               juce::String ("/media"), juce::String ("/run/media"), juce::String ("/mnt") })
        if (const auto real = realPathOf (place); real.isNotEmpty() && real != "/")
            areas.addIfNotAlreadyThere (real);
    return areas;
}

MediaLibHelper::DropCheck MediaLibHelper::checkDrop (const juce::StringArray& paths, const juce::StringArray& areas)
{
    DropCheck check;
    for (const auto& path : paths)
    {
        const auto real = realPathOf (path);
        if (real.isEmpty())
            continue;

        const bool inside = std::any_of (areas.begin(), areas.end(),
                                         [&real] (const juce::String& area) {
                                             return real == area || real.startsWith (area.endsWithChar ('/') ? area : area + "/");
                                         });
        if (!inside)
        {
            check.refused.add (path);
            continue;
        }

        // A link is resolved here, once: the import takes the place it leads to as its root.
        struct stat status
        {
        };
        const bool isLink = ::lstat (path.toRawUTF8(), &status) == 0 && S_ISLNK (status.st_mode);
        check.kept.add (isLink ? real : path);
    }
    return check;
}

namespace
{
/** The paths that exist as regular files or folders, in their order. stat follows links: a link to a pipe or a device
    is judged by what it leads to. */
juce::StringArray existingFilesAndFolders (const juce::StringArray& paths)
{
    juce::StringArray existing;
    for (const auto& path : paths)
    {
        struct stat status
        {
        };
        if (path.isNotEmpty() && ::stat (path.toRawUTF8(), &status) == 0
            && (S_ISREG (status.st_mode) || S_ISDIR (status.st_mode)))
            existing.add (path);
    }
    return existing;
}
} // namespace

bool MediaLibHelper::hasFilesForDrop (const juce::StringArray& paths)
{
    return !existingFilesAndFolders (paths).isEmpty();
}

juce::StringArray MediaLibHelper::filesForDrop (const juce::StringArray& paths)
{
    const auto existing = existingFilesAndFolders (paths);

    auto check = checkDrop (existing, dropAreas());
    if (!check.refused.isEmpty())
    {
        VTLogger::writeToLog ("Dropped files outside the home folder and the mounted volumes not imported: "
                                  + check.refused.joinIntoString (", "),
                              LogLevel::Error);
        if (auto* manager = MediaLibManager::getInstanceWithoutCreating())
        {
            juce::Array<GroupedAlerts::ErrorMessage> records;
            for (const auto& path : check.refused)
                records.add ({ "Outside",
                               path + " lies outside your home folder and the volumes you mounted",
                               GroupedAlerts::ErrorMessage::None,
                               {} });
            manager->showAlertMessages (refusedDropTitle, records);
        }
    }
    return check.kept;
}

juce::StringArray MediaLibHelper::filesForDragOut (const juce::Array<VTMediaLibFile*>& items)
{
    return DragOutFiles::keptOf (DragOutFiles::placesOf (items));
}

DragOutFiles::Places DragOutFiles::placesOf (const juce::Array<VTMediaLibFile*>& items)
{
    Places read;
    read.userFolder = FoldersManager::getFolder (FoldersManager::FolderType::CURRENT_USER, false);
    if (read.userFolder == juce::File())
        return read;

    read.places.reserve ((size_t)items.size());
    for (auto* item : items)
        if (item != nullptr)
            read.places.push_back (item->getPlace());
    return read;
}

namespace
{
/** What judging the places of a drag needs besides the result, kept from one drag to the next (see
    DragOutScratchPool): a drag of thousands of items then makes their paths in memory already in use, rather than in
    pages the system hands out afresh (and takes back after) at every drag. */
struct DragOutScratch
{
    struct Entry
    {
        size_t start = 0, length = 0; // the path's UTF-8 text in `text`, followed by a 0
        size_t nameStart = 0; // where the entry's name starts in its text
        int place = 0, parent = 0;
        bool kept = false;
    };
    struct Parent
    {
        std::string_view path; // into `text`
        int first = 0, count = 0;
    };

    std::string text;
    std::vector<Entry> entries;
    std::vector<Parent> parents;
    std::vector<int> order;
    std::unordered_map<std::string_view, int> parentIndex;

    void clear()
    {
        text.clear();
        entries.clear();
        parents.clear();
        order.clear();
        parentIndex.clear();
    }
};

/** The scratches of the drags that ended, for the next drags. Each drag's search runs on a thread of its own that
    ends with it, so a scratch kept per thread would be made afresh at every drag; one kept here is taken by
    whichever thread judges the next drag. Searches that overlap each take one of their own. */
class DragOutScratchPool
{
public:
    /** The pool of the process. Never destroyed: a search may still run while the process ends. */
    static DragOutScratchPool& get()
    {
        static auto* pool = new DragOutScratchPool();
        return *pool;
    }

    /** A kept scratch, emptied, or a new one. */
    std::unique_ptr<DragOutScratch> take()
    {
        std::unique_ptr<DragOutScratch> scratch;
        {
            const std::lock_guard<std::mutex> guard (lock);
            if (!kept.empty())
            {
                scratch = std::move (kept.back());
                kept.pop_back();
            }
        }
        if (scratch == nullptr)
            return std::make_unique<DragOutScratch>();
        scratch->clear();
        return scratch;
    }

    /** Keeps the scratch for a later drag; one that grew past a few megabytes (a drag of a great many items), or one
        more than overlapping searches need, is let go. */
    void giveBack (std::unique_ptr<DragOutScratch> scratch)
    {
        if (scratch == nullptr || scratch->text.capacity() > ((size_t)4 << 20))
            return;
        const std::lock_guard<std::mutex> guard (lock);
        if (kept.size() < 2)
            kept.push_back (std::move (scratch));
    }

private:
    std::mutex lock;
    std::vector<std::unique_ptr<DragOutScratch>> kept;
};
} // namespace

juce::StringArray DragOutFiles::keptOf (const Places& request)
{
    juce::StringArray paths;
    const auto& userFolder = request.userFolder;
    // Each file by the rule of PathGuard::isContentInside (what the path leads to, links followed to the end,
    // lies strictly inside the folder), then taken only when that is a regular file. The folder is resolved
    // once, and so is each folder the items lie in (a selection shares few). Each such folder is opened once
    // and its entries are looked at through it, so what is left per item is one name looked up in an open
    // folder (not every element of its path again), followed to the end only when it is a link.
    const auto folder = realPathOf (userFolder.getFullPathName());
    if (userFolder == juce::File() || folder.isEmpty())
        return paths;

    const auto prefix = folder.endsWithChar ('/') ? folder : folder + "/";
    const auto isInside = [&prefix] (const juce::String& resolved)
    { return resolved.length() > prefix.length() && resolved.startsWith (prefix); };

    auto scratch = DragOutScratchPool::get().take();
    auto& text = scratch->text;
    auto& entries = scratch->entries;
    auto& parents = scratch->parents;
    auto& order = scratch->order;
    auto& parentIndex = scratch->parentIndex;

    // Every path made into the one text first (its views stay valid once it stops growing).
    const auto& places = request.places;
    entries.reserve (places.size());
    for (size_t i = 0; i < places.size(); ++i)
    {
        const auto start = text.size();
        appendPathOfPlace (places[i], userFolder, text);
        const std::string_view path (text.data() + start, text.size() - start);
        const auto slash = path.rfind ('/');
        if (path.empty() || slash == std::string_view::npos || slash == path.size() - 1)
        {
            text.resize (start);
            continue;
        }
        text.push_back ('\0');
        entries.push_back ({ start, path.size(), slash + 1, (int)i, 0, false });
    }

    for (auto& entry : entries)
    {
        // The root's entries lie in "/".
        const auto parentText = std::string_view (text.data() + entry.start, std::max<size_t> (1, entry.nameStart - 1));
        const auto known = parentIndex.emplace (parentText, (int)parents.size());
        if (known.second)
            parents.push_back ({ parentText, 0, 0 });
        entry.parent = known.first->second;
        ++parents[(size_t)entry.parent].count;
    }

    // The entries grouped by their folder, in their order within it.
    order.resize (entries.size());
    for (size_t i = 0, start = 0; i < parents.size(); ++i)
    {
        parents[i].first = (int)start;
        start += (size_t)parents[i].count;
        parents[i].count = 0;
    }
    for (size_t i = 0; i < entries.size(); ++i)
    {
        auto& parent = parents[(size_t)entries[i].parent];
        order[(size_t)(parent.first + parent.count++)] = (int)i;
    }

    for (const auto& parent : parents)
    {
        const std::string parentPath (parent.path);
        const auto resolvedParent = realPathOf (juce::String::fromUTF8 (parentPath.data(), (int)parentPath.size()));
        const auto inside = resolvedParent.isNotEmpty() && (resolvedParent + "/" == prefix || isInside (resolvedParent + "/"));
        const int handle = ::open (parentPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);

        for (int k = parent.first; k < parent.first + parent.count; ++k)
        {
            auto& entry = entries[(size_t)order[(size_t)k]];
            const char* path = text.data() + entry.start;
            struct stat status
            {
            };
            // The name in the open folder: the same entry as the whole path names, since the folder is where
            // the path's folder elements lead. Without the folder open, the whole path.
            const auto looked = handle >= 0 ? ::fstatat (handle, path + entry.nameStart, &status, AT_SYMLINK_NOFOLLOW)
                                            : ::lstat (path, &status);
            if (looked != 0)
                continue;

            if (S_ISLNK (status.st_mode))
            {
                // A link: judged by where it leads in the end, wherever it lies.
                const auto target = realPathOf (juce::String::fromUTF8 (path, (int)entry.length));
                entry.kept = isInside (target) && ::stat (target.toRawUTF8(), &status) == 0 && S_ISREG (status.st_mode);
                continue;
            }

            // A regular file lies where its folder leads. (Its name has no "/", so "." and ".." cannot be the
            // entry itself.)
            entry.kept = inside && S_ISREG (status.st_mode);
        }

        if (handle >= 0)
            ::close (handle);
    }

    // Only the kept paths become texts of their own; a recorded local file's is its own.
    paths.ensureStorageAllocated ((int)entries.size());
    for (const auto& entry : entries)
    {
        if (!entry.kept)
            continue;
        const auto& localFile = places[(size_t)entry.place].first;
        paths.add (localFile.getFullPathName().isNotEmpty()
                       ? localFile.getFullPathName()
                       : juce::String::fromUTF8 (text.data() + entry.start, (int)entry.length));
    }

    DragOutScratchPool::get().giveBack (std::move (scratch));
    return paths;
}
