// Sound lists: the load task, the local part, the cloud request and the merge of its results.
#include "core/VTJson.h"
#include "core/VTLogger.h"
#include "library/MediaLibManager.h"

#include "library/MediaLibRules.h"
#include "library/SoundListRequest.h"
#include "model/VTUser.h"
#include "server/VTAPI.h"
#include "server/VTHttp.h"

namespace
{
/** The item's file is present: its path is not empty and names an existing entry. */
bool isPresent (const VTMediaLibFile* item)
{
    const auto file = item->getItemAsFile();
    return file.getFullPathName().isNotEmpty() && file.exists();
}

void copyContent (VTMediaLibFile* parent, juce::Array<VTMediaLibFile*>& collected)
{
    if (parent == nullptr)
        return;

    const juce::ScopedLock sl (parent->m_contentLock);
    collected.addArray (parent->m_content);
}

/** A copy of a service element without the keys that only this computer may set. */
juce::var serviceKeysOnly (const juce::var& received)
{
    // Made once: an identifier made from a text looks it up in the framework's string pool, under its lock.
    static const juce::Identifier localKeys[] = { "localPath",         "fullPath", "relativePath", "localHash",    "localSize",
                                                  "localModifiedTime", "localId",  "local",        "isParentLocal" };
    static const juce::Identifier previewKey ("preview"), localPreviewHashKey ("localPreviewHash");

    auto element = received.clone();
    auto* object = element.getDynamicObject();

    for (const auto& key : localKeys)
        object->removeProperty (key);

    if (auto* preview = element[previewKey].getDynamicObject())
        preview->removeProperty (localPreviewHashKey);

    return element;
}

int signedInPermissions()
{
    const auto user = VTUser::getSignedInUser();
    return user != nullptr ? user->permissions.load() : 0;
}
} // namespace

//==============================================================================
std::shared_ptr<VTServerTask> MediaLibManager::loadSoundsAsync (std::shared_ptr<MediaLibListModel> model,
                                                                std::shared_ptr<MediaLibFilterModel> filter)
{
    if (model == nullptr || filter == nullptr || (filter->mediaType == MediaType::All && filter->ownerType == 0))
        return {};

    model->isLoadingMediaItems = true;
    model->notifyModelChanged (true);

    // Taken now: what the user changes from here on holds over this load's answer.
    auto asked = model->markLoad();

    auto task = std::make_shared<VTServerTask> (
        [this, model, filter, asked] (VTServerTask*) mutable
        {
            waitForTagsTask();
            juce::Array<VTMediaLibFile*> collected;
            const auto answered = loadSounds (model, filter, collected, asked.get());
            asked.reset();
            return answered;
        },
        "loadSoundsAsync");

    // Loads are asked for again and again (the plugin may ask thousands of times): those that ended go here.
    letEndedTasksGo();
    m_runningTasks.add (task);

    if (filter->abortPrevious)
    {
        auto& loads = m_loadingTasks[filter->mediaType];

        for (int i = loads.size(); --i >= 0;)
        {
            auto earlier = loads[i];

            if (earlier->isThreadRunning() || earlier->isRunning())
            {
                // Only an earlier load of the same list is out of date: another list of the category (a pack's
                // sounds, a second view searching the same text) still waits for its own answer.
                if (m_loadingTaskLists[earlier.get()] == model.get())
                    earlier->abort (juce::sendNotification);
            }
            else
            {
                loads.remove (i);
                m_loadingTaskLists.erase (earlier.get());
                m_runningTasks.removeFirstMatchingValue (earlier);
            }
        }

        loads.add (task);
        m_loadingTaskLists[task.get()] = model.get();

        // A load stopped just now may have been posting its answer: it ends that under the list's lock, so
        // after this the list is loading again until the new load answers.
        const juce::ScopedLock sl (model->getLock());
        model->isLoadingMediaItems = true;
    }

    // Once the tasks are stopped, a load that is asked for never starts.
    if (m_tasksStopped)
        task->abort (juce::dontSendNotification);
    else
        task->start();

    return task;
}

void MediaLibManager::waitForTagsTask() const
{
    while (m_loadTagsTask->isThreadRunning())
        juce::Thread::sleep (2);
}

bool MediaLibManager::loadSounds (std::shared_ptr<MediaLibListModel> model, std::shared_ptr<MediaLibFilterModel> filter,
                                  juce::Array<VTMediaLibFile*>& collected, const MediaLibListModel::LoadMark* asked)
{
    if (filter->mediaType == MediaType::All && filter->ownerType == 0)
        return false;

    const juce::ScopedLock loadLock (m_loadLock);
    const bool offline = !OnlineChecker::getInstance()->isOnline();
    const bool cloudOnly = (filter->options & MediaFilterOptions::NotOnDisk) != 0;

    if (filter->page == 1 && !cloudOnly)
        gatherLocalPart (*filter, collected);

    if (offline || (filter->options & MediaFilterOptions::OnDisk) != 0)
    {
        selectDownloaded (*filter, collected);

        if (juce::Thread::currentThreadShouldExit())
            return false;

        postLocalAnswer (*model, collected, *filter, asked);
        return true;
    }

    if (filter->ownerId < 0)
    {
        postLocalAnswer (*model, collected, *filter, asked);
        return true;
    }

    if (juce::Thread::currentThreadShouldExit())
        return false;

    model->isLoadingMediaItems = true;
    model->notifyModelChanged (true);

    int lastPage = filter->page;
    // How a next page's reading ended.
    auto gathered = MediaLibListModel::Gathered::goesOn;

    try
    {
        if (!cloudOnly && filter->page == 1)
        {
            loadCloudSounds (model, filter, collected, 1);
        }
        else if (!cloudOnly)
        {
            // The list's own page count (filter->page) says how many pages were asked for; which pages of the
            // service are read follows from what the list holds of them.
            gathered = model->gatherNextPage (
                SoundListRequest::pageSize, asked,
                [&] (int page, juce::Array<VTMediaLibFile*>& items) { return loadCloudSounds (model, filter, items, page); },
                collected);
        }
        else
        {
            collectCloudOnlyPages (
                filter->page,
                [&] (int page)
                {
                    juce::Array<VTMediaLibFile*> pageItems;
                    loadCloudSounds (model, filter, pageItems, page);
                    return pageItems;
                },
                isPresent, collected, lastPage);
            gathered = MediaLibListModel::Gathered::ended;
        }
    }
    catch (const VTHttp::HttpException&)
    {
        // Stopped for a newer load of the same list: that one answers.
        if (juce::Thread::currentThreadShouldExit())
            return false;

        // What was gathered before the failure is the answer (on page 1, the local part; on a later page, the
        // pages read before the failed one).
        postCloudAnswer (*model, collected, *filter, asked, filter->page > 1 && !cloudOnly, lastPage, true, true);
        return false;
    }

    // A load stopped by a newer one (another text typed meanwhile) leaves the list to it: its rows would be shown
    // under the newer text, and its end would mark the list as loaded while the newer load still runs.
    if (juce::Thread::currentThreadShouldExit())
        return false;

    // Pages that were no listing cut the reading short: the page failed, and a later scroll asks for it again.
    const bool cutShort = gathered == MediaLibListModel::Gathered::cutShort;
    postCloudAnswer (*model, collected, *filter, asked, !cloudOnly, lastPage, gathered != MediaLibListModel::Gathered::goesOn,
                     cutShort);
    return !cutShort;
}

void MediaLibManager::gatherLocalPart (const MediaLibFilterModel& filter, juce::Array<VTMediaLibFile*>& collected)
{
    const bool withName = filter.name.isNotEmpty();
    const auto allOfflineRoots = [&]
    {
        const juce::ScopedLock sl (m_offlineRoots.getLock());
        collected.addArray (m_offlineRoots);
    };

    switch (filter.ownerType)
    {
    case 0:
        if (filter.mediaType == MediaType::Saved || filter.mediaType == MediaType::Liked)
        {
            if (withName)
                allOfflineRoots();
            else
                copyContent (m_userFolder, collected);
        }
        else if (filter.mediaType == MediaType::Sources)
        {
            copyContent (m_soundSourcesFolder, collected);
        }
        break;

    case 1:
    {
        auto* folder = m_filesById.get (filter.ownerId, nullptr);

        if (folder == nullptr)
            break;

        if (!withName)
            copyContent (folder, collected);
        else if (folder->m_local)
            folder->flattenOfflineContent (collected, false);
        else if (folder == m_userFolder)
            allOfflineRoots();
        else
            getOfflineFilesByParent (folder->getLookupId(), collected);
        break;
    }

    case 2:
    case 3:
    {
        const auto kind = filter.ownerType == 2 ? PackType::Pack : PackType::Collection;
        juce::Array<long long> unknown;

        for (const auto wireId : getDB()->getOfflinePackContent (filter.ownerId, kind))
        {
            if (auto* item = m_filesById.get (wireId, nullptr))
                collected.add (item);
            else
                unknown.add (wireId < -100 ? -wireId - 100 : wireId);
        }

        if (!unknown.isEmpty())
            loadOfflineContent (getDB()->getOfflineContent (unknown), collected);
        break;
    }

    default:
        break;
    }
}

void MediaLibManager::selectDownloaded (const MediaLibFilterModel& filter, juce::Array<VTMediaLibFile*>& collected)
{
    const auto passesCategory = [&] (const VTMediaLibFile* item)
    {
        const bool source = item->m_mainType == MediaMainType::SoundSource;

        switch (filter.mediaType)
        {
        case MediaType::Sources:
            return source;
        case MediaType::Saved:
            return !item->m_factory && !source;
        case MediaType::Factory:
            return item->m_factory && !source;
        default:
            return filter.mainType == 0 || static_cast<int> (item->m_mainType) == filter.mainType;
        }
    };

    const auto passesOwner = [&] (const VTMediaLibFile* item)
    {
        const auto parentId = item->getParent()->getLookupId();

        if (filter.ownerType == 1)
            return !item->m_factory && parentId == filter.ownerId;

        return parentId <= 0;
    };

    const juce::ScopedLock sl (m_downloadedLock);

    for (auto* item : m_downloadedFiles)
    {
        if (filter.mediaType == MediaType::Liked && filter.ownerType == 0)
        {
            if (item->m_favourite)
                collected.add (item);
        }
        else if (filter.ownerType == 3)
        {
            if (item->isInCollection (filter.ownerId) && isPresent (item))
                collected.add (item);
        }
        else if (filter.ownerType == 2)
        {
            if (item->m_packId == filter.ownerId && isPresent (item))
                collected.add (item);
        }
        else if (item->getParent() != nullptr && passesCategory (item) && isPresent (item) && passesOwner (item))
        {
            collected.add (item);
        }
    }
}

void MediaLibManager::postLocalAnswer (MediaLibListModel& model, const juce::Array<VTMediaLibFile*>& collected,
                                       const MediaLibFilterModel& filter, const MediaLibListModel::LoadMark* asked)
{
    // A load stopped by a newer one of the same list leaves the list to it; the check and the writes are under
    // the list's lock, which the newer load takes after stopping this one.
    const juce::ScopedLock sl (model.getLock());

    if (juce::Thread::currentThreadShouldExit())
        return;

    // The whole list in one step: no page follows it.
    model.setHeldSearch (filter.name);
    model.mergeAnswer (collected, asked, MediaLibListModel::Answer::replacing, false, -1);

    model.isLoadingMediaItems = false;
    model.notifyModelChanged (true);
}

void MediaLibManager::postCloudAnswer (MediaLibListModel& model, const juce::Array<VTMediaLibFile*>& collected,
                                       const MediaLibFilterModel& filter, const MediaLibListModel::LoadMark* asked,
                                       bool fromService, int page, bool lastOrFailed, bool failed)
{
    // As for a local answer: a stopped load writes nothing, checked under the list's lock.
    const juce::ScopedLock sl (model.getLock());

    if (juce::Thread::currentThreadShouldExit())
        return;

    // The first page stands for the whole list (with the local part it was gathered with); a later one adds
    // to it. At the end of the listing the page count stays once nothing new comes, so no further page is
    // asked; a failed page is asked again.
    if (filter.page <= 1)
    {
        // An answer with nothing in it leaves the page count as it was.
        model.setHeldSearch (filter.name);
        model.mergeAnswer (collected, asked, MediaLibListModel::Answer::replacing, fromService,
                           collected.isEmpty() ? model.currentPage.load() : page);
    }
    else if (!collected.isEmpty())
    {
        model.mergeAnswer (collected, asked,
                           lastOrFailed ? MediaLibListModel::Answer::last : MediaLibListModel::Answer::continuing, fromService,
                           page);
    }

    model.pageFailed = failed && filter.page > 1;
    model.isLoadingMediaItems = false;
    model.notifyModelChanged (true);
}

//==============================================================================
bool MediaLibManager::loadCloudSounds (std::shared_ptr<MediaLibListModel> model, std::shared_ptr<MediaLibFilterModel> filter,
                                       juce::Array<VTMediaLibFile*>& collected, int page)
{
    const auto request = SoundListRequest::make (*filter, page, signedInPermissions());
    // Counted before the request goes: an item whose move or deletion is confirmed from now on may still be in the
    // answer, made before it, as it was.
    const auto changesBefore = changesConfirmed();
    juce::String text;

    if (request.hasEndpoint)
        text = VTAPI::call (request.endpoint, request.pathArguments, request.parameters, nullptr);

    // A listing may hold thousands of sounds: read straight from its UTF-8 bytes.
    const auto answer = VTJson::parseUtf8 (text.toRawUTF8(), text.getNumBytesAsUTF8());
    const auto* results = answer["results"].getArray();

    // Only the service's own end ends the listing: "empty", or a page shorter than the page size. An answer that
    // is no listing (not JSON, as a proxy's page, JSON cut short, no list of results) is a page that failed, as one
    // that was not answered. An entry that is no item (not an object with an id) is left out, and the rest of its
    // page is read: a page of nothing but such entries brings nothing, which the next page's bounded reading
    // takes for a failed page.
    const auto isEnd
        = [] (const juce::var& element) { return element.isString() && element.toString().equalsIgnoreCase ("empty"); };
    const auto isItem
        = [] (const juce::var& element) { return element.isObject() && static_cast<juce::int64> (element["id"]) > 0; };

    if (results == nullptr)
        throw VTHttp::HttpException (CURLE_WEIRD_SERVER_REPLY, "The service's answer is no list of sounds");

    int leftOut = 0;

    for (const auto& element : *results)
    {
        if (isEnd (element))
            return false;

        if (!isItem (element))
        {
            ++leftOut;
            continue;
        }

        const auto id = static_cast<juce::int64> (element["id"]);
        const auto later = changeConfirmedSince (id, changesBefore);

        // A deleted item, which the library forgot, would come back as a new one; a moved one would be given its
        // old parent. The lists judge what they hold of it by the changes made since they asked.
        if (later == ConfirmedChange::deleted)
            continue;

        if (later == ConfirmedChange::moved)
        {
            if (auto* item = m_filesById.get (id, nullptr))
                collected.add (item);

            continue;
        }

        mergeCloudResult (element, filter->mediaType, collected);
    }

    if (leftOut > 0)
        VTLogger::writeToLog ("Page " + juce::String (page) + " of a listing had " + juce::String (leftOut)
                                  + " entries that are no items; they were left out",
                              LogLevel::Info);

    // A page shorter than the page size is the listing's last.
    const bool goesOn = results->size() >= SoundListRequest::pageSize;

    if (page != 1 || juce::Thread::currentThreadShouldExit())
        return goesOn;

    const auto used = request.readUsedFilters (answer);

    {
        const juce::ScopedLock sl (model->getLock());
        model->usedTags = used.tags;
    }
    {
        const juce::ScopedLock sl (model->getLock());
        model->usedKeys = used.keys;
    }
    {
        const juce::ScopedLock sl (model->getLock());
        model->usedMediaMainTypes = used.mainTypes;
    }

    return goesOn;
}

VTMediaLibFile* MediaLibManager::mergeCloudResult (const juce::var& received, MediaType mediaType,
                                                   juce::Array<VTMediaLibFile*>& collected)
{
    if (!received.isObject())
        return nullptr;

    // The service's keys only: what this computer knows of the item is added below, by the manager itself.
    auto element = serviceKeysOnly (received);
    auto* object = element.getDynamicObject();

    static const juce::Identifier idKey ("id"), parentKey ("parent"), factoryKey ("factory"), localPathKey ("localPath"),
        localIdKey ("localId"), componentsKey ("components");
    const auto id = static_cast<juce::int64> (element[idKey]);
    const auto parentId = static_cast<juce::int64> (element[parentKey]);
    const bool factory = element[factoryKey];
    VTMediaLibFile* parent = nullptr;

    if (mediaType == MediaType::Sources)
    {
        object->setProperty ("filetype", "sound_source");
        parent = m_soundSourcesFolder;
    }
    else if (factory)
    {
        parent = m_factoryFolder;
    }
    else if (parentId <= 0)
    {
        parent = m_userFolder;
    }
    else
    {
        parent = m_filesById.get (parentId, nullptr);
    }

    const auto recordedPath = parent != nullptr ? getLocalPath (id) : juce::String();

    if (parent != nullptr)
        object->setProperty (localPathKey, recordedPath);

    auto* item = m_filesById.get (id, nullptr);
    auto db = getDB();

    // And the identity of its file here, by which a scan tells known files from new ones: a refresh that cleared
    // it, even for a moment, could have the file imported again.
    if (item != nullptr)
        object->setProperty (localIdKey, item->m_localId.load());

    const auto storeRecord = [&db] (VTMediaLibFile* changed)
    {
        if (changed->snapshot().mainType == MediaMainType::SoundSource)
            db->updateSoundSource (changed->getSoundSource());
        else if (isPresent (changed)) // the table lists what is on this computer, nothing the user only browsed
            db->addDownloadedSounds ({ changed });
    };

    if (item == nullptr)
    {
        item = createMediaFile (element, parent);

        if (recordedPath.startsWithChar ('/'))
            item->m_localFile = juce::File (recordedPath);

        m_filesById.set (item->getLookupId(), item);

        if (isPresent (item))
        {
            {
                const juce::ScopedLock sl (m_downloadedLock);
                m_downloadedFiles.addIfNotAlreadyThere (item);
            }

            if (item->m_mainType != MediaMainType::SoundSource)
                db->addDownloadedSounds ({ item });
        }
    }
    else if (item->m_local)
    {
        // Made on this computer and now known to the service under this id: it becomes a cloud item.
        collected.removeAllInstancesOf (item);
        auto* formerParent = item->getParent();
        const auto localId = item->m_id.load();

        {
            const juce::ScopedLock sl (m_offlineRoots.getLock());
            m_offlineRoots.removeAllInstancesOf (item);
        }

        item->setData (element, parent, VTMediaLibFile::DataOrigin::Application);

        if (item->m_mainType == MediaMainType::SoundSource)
        {
            auto row = item->getSoundSource();
            row.offlineId = localId;
            db->updateSoundSource (row);
            item->clearFileState (true);
        }
        else
        {
            m_offlineFilesById.remove (localId);
            db->deleteOfflineFile (localId);
            db->addDownloadedSounds ({ item });
            addToLocalPath (item->getLookupId(), item->getItemAsFile());
        }

        if (formerParent != nullptr)
            formerParent->removeOfflineChild (item);

        if (item->getParent() == nullptr)
            item->m_parent = parent;
    }
    else if (!isPendingEdit (item))
    {
        if (MediaLibRules::refreshesOnlyTags (*item, element))
        {
            if (item->setTagsData (element["style"]))
                storeRecord (item);
        }
        else
        {
            // Views may be showing the item: a refresh from this thread reaches its fields on the message thread.
            item->refreshData (element, parent, VTMediaLibFile::DataOrigin::Application);
            storeRecord (item);
        }
    }

    collected.add (item);

    if (auto* components = element[componentsKey].getArray())
        setComponentsToSound (item, components);

    return item;
}

bool MediaLibManager::isPendingEdit (VTMediaLibFile* item)
{
    const juce::ScopedLock sl (m_editedFiles.getLock());
    return m_editedFiles.contains (item);
}
