// Creating and editing packs and collections, and keeping such changes offline.
#include "library/SoundPacksManager.h"

#include "core/Fingerprint.h"
#include "core/FoldersManager.h"
#include "core/VTJson.h"
#include "core/VTLogger.h"
#include "core/VTNotificationCenter.h"
#include "database/DBWrapper.h"
#include "library/BlockingAlerts.h"
#include "library/MediaLibManager.h"
#include "library/PackRequests.h"
#include "library/UserInfoManager.h"
#include "model/ImageCacher.h"
#include "model/PictureReader.h"
#include "server/TaskQueue.h"
#include "server/VTHttp.h"

#include <array>
#include <map>

namespace
{
bool isExistingFile (const juce::File& file)
{
    return file != juce::File() && file.existsAsFile();
}

juce::File fileOf (const juce::String& path)
{
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

/** Stores the picture as a JPEG of the highest quality in the image cache; its path, or empty. */
juce::String storeJpeg (const juce::Image& picture)
{
    if (!picture.isValid())
        return {};

    juce::JPEGImageFormat jpeg;
    jpeg.setQuality (1.0f);
    const auto file = ImageCacher::saveImageForCaching (picture, &jpeg);
    return isExistingFile (file) ? file.getFullPathName() : juce::String();
}

/** The copy of the preview in the offline-files folder, named by the SHA-256 of its content. */
juce::String copyPreview (const juce::File& preview)
{
    const auto folder = FoldersManager::getFolder (FoldersManager::FolderType::OFFLINE_FILES, true);

    if (folder == juce::File())
        return {};

    const auto copy = folder.getChildFile (Fingerprint::ofFile (preview) + preview.getFileExtension());

    if (!copy.existsAsFile())
        preview.copyFileTo (copy);

    return copy.getFullPathName();
}

juce::int64 sizeOf (const juce::String& path)
{
    const auto file = fileOf (path);
    return isExistingFile (file) ? file.getSize() : 0;
}

/** A digest of what a create or edit form carries: its text fields, and its files by name (the files it sends
    are named by the digest of their content). Two forms of one digest make the same record. */
juce::String formDigest (const VTAPI::Params& form)
{
    juce::String text;

    for (const auto& [name, part] : form)
        text << name << '\n' << (part.second == FilePart ? juce::File (part.first).getFileName() : part.first) << '\n';

    return Fingerprint::ofData (text.toRawUTF8(), text.getNumBytesAsUTF8());
}
} // namespace

namespace
{
/** A picture of a pack kept in the image cache: its address there is a plain file name, never a web address. */
juce::File offlinePicture (const std::shared_ptr<VTThumbnail>& thumbnail)
{
    const auto url = thumbnail->getURL();

    if (url.isEmpty() || juce::URL::isProbablyAWebsiteURL (url))
        return {};

    const auto file = PackRequests::plainChild (FoldersManager::getFolder (FoldersManager::FolderType::IMAGES_CACHE, false), url);
    return isExistingFile (file) ? file : juce::File();
}
} // namespace

/** The pack's square picture kept in the image cache, or an empty File. */
juce::File getOfflineImage (std::shared_ptr<VTSoundPack> pack)
{
    return pack != nullptr ? offlinePicture (pack->getThumbnail()) : juce::File();
}

/** The pack's 2:1 picture kept in the image cache, or an empty File. */
juce::File getOfflineRecImage (std::shared_ptr<VTSoundPack> pack)
{
    return pack != nullptr ? offlinePicture (pack->getRectangularThumbnail()) : juce::File();
}

std::array<juce::String, 3> keptPackFiles (const std::shared_ptr<VTSoundPack>& pack);

//==============================================================================
void SoundPacksManager::addOrEditPackAsync (std::shared_ptr<VTSoundPack> pack, juce::File preview, juce::File image,
                                            std::shared_ptr<PostTaskAction> postAction)
{
    if (pack == nullptr)
        return;

    if (SoundPackId::keyOf (pack->id, pack->offline) > 0 && !checkDesignerPackPermissions (pack))
    {
        // Whoever waits for the end of the edit hears of the refusal.
        if (postAction != nullptr)
            postAction->complete (false);

        return;
    }

    const juce::ScopedLock sl (m_taskLock);

    if (m_tasksStopped)
    {
        if (postAction != nullptr)
            postAction->complete (false);

        return;
    }

    auto task = std::make_shared<VTServerTask> ([this, pack, preview, image, postAction] (VTServerTask* self)
                                                { return runAddOrEdit (self, pack, preview, image, postAction); },
                                                "addOrEditPackAsync");
    {
        // Kept until the tasks are stopped, so that they can wait for it; those that ended leave now.
        const juce::ScopedLock listLock (m_queuedTasks.getLock());

        for (int i = m_queuedTasks.size(); --i >= 0;)
            if (const auto& queued = m_queuedTasks.getReference (i); queued->m_ended && !queued->isRunning())
                m_queuedTasks.remove (i);

        m_queuedTasks.add (task);
    }
    TaskQueue::get().addTask (task);
}

bool SoundPacksManager::runAddOrEdit (VTServerTask* task, std::shared_ptr<VTSoundPack> pack, juce::File preview, juce::File image,
                                      std::shared_ptr<PostTaskAction> postAction)
{
    juce::String imagePath, rectImagePath, previewPath;

    if (isExistingFile (image))
    {
        const auto decoded = PictureReader::load (image);

        if (decoded.isValid())
        {
            const auto pictures = PackRequests::cutPictures (decoded);
            imagePath = storeJpeg (pictures.square);
            rectImagePath = storeJpeg (pictures.wide);
        }
    }

    if (isExistingFile (preview))
        previewPath = copyPreview (preview);

    const auto complete = [&postAction] (bool ok)
    {
        if (postAction != nullptr)
            postAction->complete (ok);
    };

    bool keptOffline = false;
    {
        // A pack that waits offline is changed there, and never while the synchronisation takes it from the
        // service: the change is then either stored with it, which that synchronisation sends before the pack
        // leaves the offline table, or made to the service's record.
        const juce::ScopedLock sl (m_offlinePackLock);

        if (pack->offline)
        {
            addOrEditPackOffline (pack, fileOf (previewPath), fileOf (imagePath), fileOf (rectImagePath));
            keptOffline = true;
        }
    }

    if (keptOffline)
    {
        complete (true);
        propagatePackImage (pack);
        return true;
    }

    const bool existing = SoundPackId::keyOf (pack->id, pack->offline) > 0;
    task->m_totalDataSize = (unsigned long long)(sizeOf (previewPath) + sizeOf (imagePath) + sizeOf (rectImagePath));
    task->setMessage ("Uploading collection data", VTIcomoonIcons::NONE);

    bool sent;

    if (existing)
    {
        sent = editPack (pack, previewPath, imagePath, rectImagePath, task);
    }
    else
    {
        sent = addPack (pack, previewPath, imagePath, rectImagePath, task);

        if (sent)
            addPackToModel (pack);
    }

    bool kept = true;

    if (!sent)
        kept = addOrEditPackOffline (pack, fileOf (previewPath), fileOf (imagePath), fileOf (rectImagePath));

    pack->listeners.callAsync (&VTSoundPack::Listener::soundPackChanged, pack.get());

    if (!kept)
    {
        // Neither sent nor stored: the task says so rather than keep a pack that nothing knows.
        task->m_errorText = "The collection could not be saved";
        complete (false);
        return false;
    }

    complete (true);

    if (existing)
        propagatePackImage (pack);

    return true;
}

bool SoundPacksManager::addPack (std::shared_ptr<VTSoundPack> pack, juce::String previewPath, juce::String imagePath,
                                 juce::String rectImagePath, VTHttpProgress* progress)
{
    if (pack == nullptr)
        return false;

    // A pack that waits offline is sent with the files it keeps now: a picture chosen meanwhile goes too.
    const auto formNow = [&]
    {
        if (!pack->offline)
            return PackRequests::packForm (*pack, previewPath, imagePath, rectImagePath);

        const auto kept = keptPackFiles (pack);
        return PackRequests::packForm (*pack, kept[0], kept[1], kept[2]);
    };
    juce::int64 madeId = 0;
    {
        // A pack the user deleted meanwhile is never made: the synchronisation deletes what its creation made.
        const juce::ScopedLock sl (m_offlinePackLock);

        if (pack->creationWithdrawn)
            return false;

        madeId = pack->offline ? pack->creationMadeId : 0;
    }

    // A creation sent before whose answer never came may have made the pack: it is taken, not made twice.
    if (madeId <= 0 && pack->offline && pack->creationSentAt > 0)
    {
        try
        {
            if (auto made = findSentCreation (*pack))
            {
                madeId = made->id;
                VTLogger::writeToLog ("SoundPacksManager::addPack: took the pack that an earlier creation made: " + juce::String (madeId),
                                      LogLevel::Info);
            }
        }
        catch (const VTHttp::HttpException&)
        {
            return false;
        }
    }

    if (madeId <= 0)
    {
        const auto form = formNow();
        {
            // Noted before it goes: an answer lost on the way (a kill, a cut connection, a time-out) leaves the
            // marks, which the pack kept offline carries to the next attempt: when, under which name and with
            // what the creation was sent.
            const juce::ScopedLock sl (m_offlinePackLock);

            if (pack->creationWithdrawn)
                return false;

            if (pack->offline)
            {
                // Deleted before its creation went: nothing is made.
                const juce::ScopedLock listLock (m_packListLock);

                if (!m_offlinePacks.contains (pack))
                    return false;
            }

            pack->creationSentAt = juce::Time::currentTimeMillis();
            pack->creationSentName = pack->name;
            pack->creationSentForm = formDigest (form);

            if (pack->offline)
                m_db->updateOfflinePack (pack);
        }

        juce::var answer;

        try
        {
            const auto endpoint = pack->type == PackType::Pack ? VTAPI::createPack : VTAPI::createCollection;
            answer = VTJson::parse (VTAPI::call (endpoint, {}, form, progress));
        }
        catch (const VTHttp::HttpException&)
        {
            return false;
        }

        if (answer.hasProperty ("success") && !(bool)answer["success"])
        {
            // The service answered that it made nothing.
            const juce::ScopedLock sl (m_offlinePackLock);
            pack->creationSentAt = 0;
            pack->creationSentName = {};
            pack->creationSentForm = {};

            if (pack->offline)
                m_db->updateOfflinePack (pack);

            return false;
        }

        if (!(bool)answer["success"])
            return false;

        madeId = answer.hasProperty ("inserted_id") ? answer["inserted_id"].toString().getLargeIntValue() : -1;

        if (madeId <= 0)
            return false;
    }

    {
        const juce::ScopedLock sl (m_packListLock);
        m_adoptedIds.insert (madeId);
    }

    if (!takeMadePack (pack, madeId, formNow, progress))
        return false;

    loadPack (pack);
    addPackById (pack);
    VTNotificationCenter::displayMessage ("New collection", "A new sound collection has been created", {}, 0);
    return true;
}

bool SoundPacksManager::takeMadePack (const std::shared_ptr<VTSoundPack>& pack, juce::int64 madeId,
                                      const std::function<VTAPI::Params()>& formNow, VTHttpProgress* progress)
{
    {
        // From here on the pack is never made again nor looked for: a kill leaves it waiting for its changes.
        const juce::ScopedLock sl (m_offlinePackLock);

        if (pack->offline && pack->creationMadeId != madeId)
        {
            pack->creationMadeId = (int)madeId;
            m_db->updateOfflinePack (pack);
        }

        // Deleted by the user while its creation was out: the record is deleted by the next synchronisation.
        if (pack->creationWithdrawn)
            return false;
    }

    // The record the service made holds the form the creation sent. What the user changed since (a rename, a
    // description, a picture) goes to that record before the pack leaves the offline table, so that a kill at any
    // point leaves each change either waiting with the pack or done. A change stored while the edit is on its
    // way is sent in the next round.
    for (;;)
    {
        VTAPI::Params form;
        juce::String digest;
        {
            const juce::ScopedLock sl (m_offlinePackLock);

            if (pack->creationWithdrawn)
                return false;

            form = formNow();
            digest = formDigest (form);

            if (digest == pack->creationSentForm)
            {
                if (pack->offline)
                    m_db->removeOfflinePack (pack->id, madeId);

                const juce::ScopedLock listLock (m_packListLock);

                for (int i = m_offlinePacks.size(); --i >= 0;)
                    if (m_offlinePacks.getUnchecked (i) == pack)
                        m_offlinePacks.remove (i);

                pack->id = (int)madeId;
                pack->offline = false;
                pack->creationSentAt = 0;
                pack->creationSentName = {};
                pack->creationSentForm = {};
                pack->creationMadeId = 0;
                return true;
            }
        }

        if (!sendPackForm (pack->type, madeId, form, progress))
            return false;

        const juce::ScopedLock sl (m_offlinePackLock);
        pack->creationSentForm = digest;

        if (pack->offline)
            m_db->updateOfflinePack (pack);
    }
}

bool SoundPacksManager::sendPackForm (PackType type, juce::int64 id, const VTAPI::Params& form, VTHttpProgress* progress)
{
    try
    {
        const auto endpoint = type == PackType::Pack ? VTAPI::editPack : VTAPI::editCollection;
        return (bool)VTJson::parse (VTAPI::call (endpoint, { juce::String (id) }, form, progress))["success"];
    }
    catch (const VTHttp::HttpException& error)
    {
        if (error.code == 413)
            BlockingAlerts::showMessage ("Upload error", "Server rejected upload as too large");

        return false;
    }
}

std::shared_ptr<VTSoundPack> SoundPacksManager::findSentCreation (const VTSoundPack& pack)
{
    // The clocks of this machine and the service's may differ by this much.
    constexpr juce::int64 clockMarginMs = 10 * 60 * 1000;
    const bool isPack = pack.type == PackType::Pack;

    VTAPI::Params params;
    // The pack was made under the name its creation carried; it may have been renamed since.
    const auto sentName = pack.creationSentName.isNotEmpty() ? pack.creationSentName : pack.name;
    params.emplace ("name", std::make_pair (sentName, TextPart));
    params.emplace ("page", std::make_pair (juce::String ("1"), TextPart));
    params.emplace ("num_per_page", std::make_pair (juce::String ("100"), TextPart));
    params.emplace ("sort", std::make_pair (juce::String ("recent"), TextPart));

    if (!isPack)
        params.emplace ("type", std::make_pair (juce::String ("user"), TextPart));

    const auto answer = VTJson::parse (VTAPI::call (isPack ? VTAPI::getPacks : VTAPI::getCollections, {}, params, nullptr));
    const auto* results = answer["results"].getArray();

    if (results == nullptr)
        throw VTHttp::HttpException (0, "No list of packs");

    auto* users = UserInfoManager::getInstanceWithoutCreating();
    const auto user = users != nullptr ? users->getCurrentUser() : nullptr;
    const int userId = user != nullptr ? (int)user->id : 0;
    const VTTime since (pack.creationSentAt - clockMarginMs);
    std::shared_ptr<VTSoundPack> found;
    const juce::ScopedLock sl (m_packListLock);

    for (auto element : *results)
    {
        if (!element.isObject())
            continue;

        element.getDynamicObject()->setProperty ("type", (int)(isPack ? PackType::Pack : PackType::Collection));
        auto candidate = std::make_shared<VTSoundPack> (element);

        if (candidate->id <= 0 || candidate->name != sentName || candidate->created < since
            || (userId > 0 && candidate->userId != userId) || m_adoptedIds.count (candidate->id) > 0)
            continue;

        // The first one made, should several have been.
        if (found == nullptr || candidate->created < found->created
            || (candidate->created == found->created && candidate->id < found->id))
            found = candidate;
    }

    return found;
}

bool SoundPacksManager::editPack (std::shared_ptr<VTSoundPack> pack, juce::String previewPath, juce::String imagePath,
                                  juce::String rectImagePath, VTHttpProgress* progress)
{
    if (pack == nullptr)
        return false;

    const auto key = SoundPackId::keyOf (pack->id, pack->offline);

    if (key < 0)
        return false;

    if (!sendPackForm (pack->type, key, PackRequests::packForm (*pack, previewPath, imagePath, rectImagePath), progress))
        return false;

    m_db->removeEditedPack (pack);
    loadPack (pack);
    return true;
}

bool SoundPacksManager::addOrEditPackOffline (std::shared_ptr<VTSoundPack> pack, juce::File preview, juce::File image,
                                              juce::File rectImage)
{
    if (pack == nullptr)
        return false;

    if (isExistingFile (image))
        pack->getThumbnail()->setThumbnailURL (image.getFileName());

    if (isExistingFile (rectImage))
        pack->getRectangularThumbnail()->setThumbnailURL (rectImage.getFileName());

    if (isExistingFile (preview))
    {
        pack->previewUrl = {};
        pack->previewHash = preview.getFileNameWithoutExtension();
        pack->previewFile = preview.getFileName();
    }

    bool kept = true;

    if (pack->offline)
    {
        m_db->updateOfflinePack (pack);
    }
    else if (pack->id <= 0)
    {
        pack->updatedAt = VTTime (juce::Time::currentTimeMillis());
        const auto rowId = m_db->addOfflinePack (pack);

        if (rowId > 0)
        {
            pack->id = (int)rowId;
            pack->offline = true;
            {
                const juce::ScopedLock sl (m_packListLock);
                m_offlinePacks.add (pack);
            }
            addPackById (pack);
            addPackToModel (pack);
        }
        else
        {
            kept = false;
        }
    }
    else
    {
        m_db->updatePack (pack->id, pack->getData());
        m_db->editPack (pack);
    }

    pack->listeners.callAsync (&VTSoundPack::Listener::soundPackChanged, pack.get());
    return kept;
}

void SoundPacksManager::propagatePackImage (std::shared_ptr<VTSoundPack> pack)
{
    auto* media = MediaLibManager::getInstanceWithoutCreating();

    if (pack == nullptr || media == nullptr)
        return;

    const auto key = SoundPackId::keyOf (pack->id, pack->offline);
    const bool isPack = pack->type == PackType::Pack;
    juce::Array<VTMediaLibFile*> items;
    {
        const juce::ScopedReadLock rl (media->m_filesById.getLock());

        for (auto& entry : media->m_filesById.getMap())
            if (auto* item = entry.second; item != nullptr && (isPack ? item->m_packId : item->m_collectionId) == key)
                items.addIfNotAlreadyThere (item);
    }

    media->showPackImage (pack, items, m_packListLock);
}
