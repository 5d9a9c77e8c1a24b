#include "library/MediaLibManager.h"
#include "core/VTJson.h"

#include "core/FoldersManager.h"
#include "core/VTLogger.h"
#include "library/ManagersLoader.h"
#include "library/UserInfoManager.h"
#include "model/LibraryUpdateDate.h"
#include "model/VTTime.h"
#include "model/VTUser.h"
#include "server/TaskQueue.h"
#include "server/VTAPI.h"
#include "server/VTHttp.h"

#include <algorithm>
#include <unordered_set>

juce::SingletonHolder<MediaLibManager, juce::CriticalSection, false> MediaLibManager::singletonHolder;

std::atomic<juce::int64>& MediaLibManager::lastUpdateDate = LibraryUpdateDate::value;

const MediaType MediaLibManager::listModelTypes[10] = {
    MediaType::All,    MediaType::Reserved1, MediaType::Factory, MediaType::Collections, MediaType::Saved,
    MediaType::Shared, MediaType::Liked,     MediaType::Popular, MediaType::Reserved14,  MediaType::Sources,
};

namespace
{
/** The parameters of a request without named parameters: one entry whose name and value are empty. */
VTAPI::Params emptyParameters()
{
    VTAPI::Params parameters;
    parameters.insert ({ juce::String(), { juce::String(), TextPart } });
    return parameters;
}

juce::var callAndParse (VTAPI::Endpoint endpoint, const JsonTextReader::StopCheck& shouldStop = {})
{
    juce::var result;
    VTJson::parse (VTAPI::call (endpoint, {}, emptyParameters(), nullptr), result, shouldStop);
    return result;
}

/** The kind of a sound source from its file's header. */
SoundSourceType readSoundSourceType (const juce::File& file)
{
    return SoundFile::parseSoundSourceNameAndType (file).second;
}

/** Whether the tag task is asked to stop (the manager ends); when it is, the log says that the load is left
    unfinished. */
bool tagLoadStopped()
{
    if (!juce::Thread::currentThreadShouldExit())
        return false;

    VTLogger::writeToLog ("The tag load was asked to stop: it is left unfinished", LogLevel::Info);
    return true;
}

/** Polls every 2 ms, without a time limit, while the task's own thread runs. */
void waitForOwnThread (const std::shared_ptr<VTServerTask>& task)
{
    while (task != nullptr && task->isThreadRunning())
        juce::Thread::sleep (2);
}
} // namespace

//==============================================================================
MediaLibManager* MediaLibManager::getInstance()
{
    return singletonHolder.get();
}

MediaLibManager* MediaLibManager::getInstanceWithoutCreating()
{
    return singletonHolder.instance.load();
}

void MediaLibManager::deleteInstance()
{
    singletonHolder.deleteInstance();
}

MediaLibManager::MediaLibManager() : m_pullTaskGate (std::make_shared<PullTaskGate>())
{
    m_pullTaskGate->manager = this;

    for (auto type : listModelTypes)
        m_listModels.set (type, std::make_shared<MediaLibListModel>());

    m_moveToFoldersModel = std::make_shared<MediaLibListModel>();
    m_tagsModel = std::make_shared<TagsListModel>();
    m_favoritesModel = std::make_shared<VTFavoritesModel>();

    m_userFolder->m_contentModel = getListModel (MediaType::Saved);
    m_factoryFolder->m_contentModel = getListModel (MediaType::Factory);
    m_soundSourcesFolder->m_contentModel = getListModel (MediaType::Sources);

    getDB(); // opens the user's database before any task starts
    m_offlineDirs = m_db->getOfflineDirs();
    m_db->getUntrackedFiles (m_untrackedFiles);

    getDB()->getLocalPaths (m_localPaths);

    const VTTime left (m_db->getSetting (DBUserSetting::LAST_SOUND_LIB_UPDATE, juce::var()).toString());
    lastUpdateDate = left.time != 0 ? left.time : VTTime::now().time;

    m_storageInfoTask
        = std::make_shared<VTServerTask> ([this] (VTServerTask*) { return runStorageInfoJob(); }, "updateStorageInfoAsync");
    m_userInfoTask = std::make_shared<VTServerTask> ([this] (VTServerTask*) { return runUserInfoJob(); }, "updateUserInfoAsync");
    m_checkLocalFilesTask = std::make_shared<VTServerTask> (
        [this] (VTServerTask*)
        {
            checkLocalFiles();
            return true;
        },
        "checkLocalFiles");

    m_checkLocalFilesTimer.setFunction (
        [this]
        {
            if (m_tasksStopped)
                return true;

            if (!isIdle (m_checkLocalFilesTask))
                return false;

            m_checkLocalFilesTask->start();
            return true;
        });

    syncOfflineChanges();

    m_offlineSyncTimer.setFunction (
        [this]
        {
            if (m_tasksStopped)
                return true;

            if (!isIdle (m_offlineSyncTask))
                return false;

            m_offlineSyncTask->reset();
            return addPullTask (m_offlineSyncTask);
        });

    m_loadTagsTask = std::make_shared<VTServerTask> ([this] (VTServerTask*) { return runLoadTagsJob(); }, "loadTagsTaskc");
    m_loadTagsTask->start();

    loadPopularSounds();

    startRunningTask (std::make_shared<VTServerTask> ([this] (VTServerTask* task) { return runLoadDownloadedSoundsJob (task); },
                                                      "loadDownloadedSoundsAsync"));
    startRunningTask (std::make_shared<VTServerTask> ([this] (VTServerTask* task) { return runLoadMoveToFoldersJob (task); },
                                                      "loadMoveToFolders"));

    m_tagLookupHook = std::make_unique<TagLookupHook> (*this);
    TagLookup::setInstance (m_tagLookupHook.get());

    m_watcherHook = std::make_unique<WatcherHook> (*this);
    FileSystemWatcher::setLibraryAccess (
        [] (bool createIfNeeded) -> FileSystemWatcher::Library*
        {
            auto* manager = createIfNeeded ? getInstance() : getInstanceWithoutCreating();
            return manager != nullptr ? manager->m_watcherHook.get() : nullptr;
        });

    OnlineChecker::getInstance()->addListener (this);
    m_listLoader = std::make_unique<ManagersLoader>();
}

MediaLibManager::~MediaLibManager()
{
    m_listLoader.reset();
    OnlineChecker::removeListenerWithoutCreating (this);
    TagLookup::setInstance (nullptr);
    stopTasks();
    m_db->setSetting (DBUserSetting::LAST_SOUND_LIB_UPDATE, VTTime::now().toString());
}

void MediaLibManager::stopTasks()
{
    m_tasksStopped = true;
    m_checkLocalFilesTimer.stopTimer();
    m_offlineSyncTimer.stopTimer();

    for (auto& task : { m_loadTagsTask, m_storageInfoTask, m_userInfoTask, m_checkLocalFilesTask })
        m_runningTasks.addIfNotAlreadyThere (task);

    // A task may start one of the manager's own as it ends (an upload asks for the storage figures again): the
    // passes go on until none runs.
    for (bool anyRunning = true; anyRunning;)
    {
        m_offlineSyncTask->abort (juce::dontSendNotification);
        waitForOwnThread (m_offlineSyncTask);

        juce::Array<std::shared_ptr<MediaLibPullTask>> pullTasks;
        {
            const juce::ScopedLock sl (m_alerts.getLock());
            pullTasks = m_pullTasks;
        }

        for (auto& task : pullTasks)
            task->abort (juce::dontSendNotification);

        // The pull tasks run on the task queue, which may outlive the manager: wait for the jobs that have
        // started and close the gate, so that jobs still queued do nothing and their end reaches nobody.
        {
            const juce::ScopedWriteLock wl (m_pullTaskGate->lock);
            m_pullTaskGate->manager = nullptr;
        }

        for (auto& task : pullTasks)
            task->removeListener (this);
        m_offlineSyncTask->removeListener (this);

        juce::Array<std::shared_ptr<VTServerTask>> running;
        {
            const juce::ScopedLock sl (m_runningTasks.getLock());
            running.addArray (m_runningTasks);
        }

        for (auto& task : running)
            task->abort (juce::dontSendNotification);

        for (auto& task : running)
            waitForOwnThread (task);

        running.add (m_offlineSyncTask);
        anyRunning = std::any_of (running.begin(), running.end(), [] (const auto& task) { return task->isThreadRunning(); });
    }

    {
        const juce::ScopedLock sl (m_alerts.getLock());
        m_pullTasks.clear();
    }
    m_runningTasks.clear();
}

//==============================================================================
std::shared_ptr<MediaLibListModel> MediaLibManager::getListModel (MediaType type) const
{
    return m_listModels.get (type, nullptr);
}

VTMediaLibFile* MediaLibManager::getMainFolderItem (const juce::String& name) const
{
    for (auto* folder : { m_userFolder, m_factoryFolder, m_soundSourcesFolder })
        if (folder != nullptr && folder->m_fileName == name)
            return folder;
    return nullptr;
}

bool MediaLibManager::isIdle (const std::shared_ptr<VTServerTask>& task)
{
    return task != nullptr && !task->isThreadRunning() && !task->isRunning() && !task->m_pending;
}

void MediaLibManager::startRunningTask (std::shared_ptr<VTServerTask> task)
{
    // Once the tasks are stopped, a task that is asked for is never started: it counts as aborted.
    if (m_tasksStopped)
    {
        task->abort (juce::dontSendNotification);
        return;
    }

    letEndedTasksGo();
    m_runningTasks.add (task);
    task->start();
}

void MediaLibManager::letEndedTasksGo()
{
    juce::Array<std::shared_ptr<VTServerTask>> ended;

    {
        const juce::ScopedLock sl (m_runningTasks.getLock());

        for (int i = m_runningTasks.size(); --i >= 0;)
        {
            const auto& running = m_runningTasks.getReference (i);

            if (running->m_ended && !running->isThreadRunning())
                ended.add (m_runningTasks.removeAndReturn (i));
        }
    }

    // Let go outside the lock: a task's last owner deletes it here.
}

void MediaLibManager::PullTaskGate::taskFinished (std::shared_ptr<VTServerTask> task)
{
    const juce::ScopedReadLock rl (lock);

    if (manager != nullptr)
        manager->taskFinished (task);
}

void MediaLibManager::PullTaskGate::taskAborted (std::shared_ptr<VTServerTask> task)
{
    const juce::ScopedReadLock rl (lock);

    if (manager != nullptr)
        manager->taskAborted (task);
}

std::shared_ptr<MediaLibPullTask> MediaLibManager::makePullTask (std::function<bool (VTServerTask*)> job,
                                                                 MediaLibPullTask::MediaTaskType type)
{
    auto gated = [gate = m_pullTaskGate, job = std::move (job)] (VTServerTask* task)
    {
        const juce::ScopedReadLock rl (gate->lock);
        return gate->manager != nullptr && job (task);
    };

    return std::make_shared<MediaLibPullTask> (std::move (gated), type);
}

bool MediaLibManager::addPullTask (std::shared_ptr<MediaLibPullTask> task)
{
    if (task == nullptr || m_tasksStopped)
        return false;

    // The gate hears the task's end and passes it on while the manager lives.
    task->addListener (m_pullTaskGate.get());

    {
        const juce::ScopedLock sl (m_alerts.getLock());
        m_pullTasks.addIfNotAlreadyThere (task);
    }

    if (TaskQueue::get().addTask (task))
        return true;

    const juce::ScopedLock sl (m_alerts.getLock());
    m_pullTasks.removeFirstMatchingValue (task);
    return false;
}

void MediaLibManager::taskFinished (std::shared_ptr<VTServerTask> task)
{
    removeTask (std::dynamic_pointer_cast<MediaLibPullTask> (task));
}

void MediaLibManager::taskAborted (std::shared_ptr<VTServerTask> task)
{
    removeTask (std::dynamic_pointer_cast<MediaLibPullTask> (task));
}

void MediaLibManager::onlineStateChanged (bool isOnline)
{
    if (isOnline && !m_tasksStopped)
    {
        m_loadTagsTask->start();
        m_userInfoTask->start();
        m_offlineSyncTimer.arm (200);

        // The popular sounds are the service's: a list answered from this computer's content (the load ran
        // offline), one still loading (its load may have read the state before this change) or one a failed
        // request left empty is asked of the service again.
        const auto popular = getListModel (MediaType::Popular);

        if (popular->currentPage.load() < 1 || popular->isLoadingMediaItems.load() || popular->size() == 0)
            loadPopularSounds();
    }

    m_listeners.call ([isOnline] (IMediaLibManager::Listener& l) { l.onlineStateChanged (isOnline); });
}

void MediaLibManager::loadPopularSounds()
{
    auto popular
        = std::make_shared<MediaLibFilterModel> ("", juce::Array<std::shared_ptr<VTMediaLibTag>>(), 0, false, 0u, 40, 300, false);
    popular->sortBy = 3;
    popular->mediaType = MediaType::Popular;
    popular->loadRemainingFilters = false;
    loadSoundsAsync (getListModel (MediaType::Popular), popular);
}

void MediaLibManager::refreshStorageInfo()
{
    if (!m_tasksStopped && m_storageInfoTask != nullptr)
        m_storageInfoTask->start();
}

juce::File MediaLibManager::getMediaLibLocation()
{
    auto folder = FoldersManager::getFolder (FoldersManager::FolderType::CURRENT_USER, true);

    if (folder.getFullPathName().isEmpty() || !folder.isDirectory())
        folder.createDirectory();

    return folder;
}

void MediaLibManager::addToLocalPath (juce::int64 wireId, const juce::File& file)
{
    // An item without a file of its own has no path to remember.
    if (file.getFullPathName().isEmpty())
        return;

    m_localPaths.set (wireId, file.getFullPathName());
    getDB()->addLocalPath (wireId, file.getFullPathName());
}

juce::StringArray MediaLibManager::WatcherHook::getFoldersToWatch()
{
    juce::StringArray folders;

    {
        const juce::ScopedLock sl (owner.m_offlineDirsLock);
        folders = owner.m_offlineDirs;
    }

    {
        const juce::ScopedReadLock rl (owner.m_localPaths.getLock());

        for (const auto& entry : owner.m_localPaths.getMap())
            if (juce::File::isAbsolutePath (entry.second) && juce::File (entry.second).isDirectory())
                folders.addIfNotAlreadyThere (entry.second);
    }

    const juce::ScopedLock sl (owner.m_downloadedLock);

    for (auto* item : owner.m_downloadedFiles)
        if (item->m_isFolder && item->m_synced)
            if (const auto path = item->getItemAsFile().getFullPathName(); path.isNotEmpty())
                folders.addIfNotAlreadyThere (path);

    return folders;
}

void MediaLibManager::WatcherHook::requestLibraryScan()
{
    owner.m_checkLocalFilesTimer.arm (500);
}

//==============================================================================
bool MediaLibManager::runStorageInfoJob()
{
    try
    {
        const auto answer = callAndParse (VTAPI::currentUserSpace);

        if (answer.isObject() && answer.hasProperty ("mediaLibrarySpaceUsed"))
            if (auto user = VTUser::getSignedInUser())
                user->updateUserStorageInfo (answer);
    }
    catch (const VTHttp::HttpException&)
    {
    }

    return true;
}

bool MediaLibManager::runUserInfoJob()
{
    try
    {
        const auto answer = callAndParse (VTAPI::currentUser);
        UserInfoManager::getInstance()->updateCurrentUser (answer);
    }
    catch (const VTHttp::HttpException&)
    {
    }

    return true;
}

JsonTextReader::StopCheck MediaLibManager::tagTextStop() const
{
    // A text of 200,000 tags takes seconds to read: the reading itself looks at the stop request all along.
    return [this] (size_t bytesRead)
    {
        if (m_tagTextReadProgress != nullptr)
            m_tagTextReadProgress (bytesRead);

        return juce::Thread::currentThreadShouldExit();
    };
}

bool MediaLibManager::readStoredTags()
{
    // Read on the tag task's thread: the window paints and answers meanwhile. The tags with their look-up by key
    // are then made in that thread's heap rather than the message thread's: a later load that replaces them all
    // frees them where they were made, and the message thread would otherwise sort every one of those freed blocks
    // at its next allocations, in the middle of a frame. The stored list comes before this computer's own tags,
    // as a look-up by name finds them.
    juce::var saved;
    loadTagsFromFile (saved, tagTextStop());

    if (tagLoadStopped())
        return false;

    juce::Array<std::shared_ptr<VTMediaLibTag>> tags;

    if (const auto* results = saved["results"].getArray())
    {
        tags.ensureStorageAllocated (results->size());

        for (const auto& element : *results)
        {
            if (tags.size() % stopCheckInterval == 0 && tagLoadStopped())
                return false;

            tags.add (std::make_shared<VTMediaLibTag> (element));
        }
    }

    for (const auto& record : DBWrapper().getOfflineTags())
        tags.add (std::make_shared<VTMediaLibTag> (record));

    if (tagLoadStopped())
        return false;

    addNewTags (tags);
    m_storedTagsRead = true;
    return true;
}

bool MediaLibManager::waitForStoredTags (const std::function<bool()>& shouldStop) const
{
    while (!m_storedTagsRead)
    {
        if (shouldStop())
            return false;

        juce::Thread::sleep (2);
    }

    return true;
}

bool MediaLibManager::runLoadTagsJob()
{
    // The first run reads the list stored by the last load before it asks the service; a quit meanwhile stops
    // it between steps and every so many tags, so that the process ends without waiting for a whole load.
    const bool readNow = !m_storedTagsRead;

    if (readNow && !readStoredTags())
        return false;

    juce::var answer;
    bool fromService = false;

    try
    {
        answer = callAndParse (VTAPI::getStyles, tagTextStop());
        fromService = answer["results"].isArray();
    }
    catch (const VTHttp::HttpException&)
    {
    }

    if (tagLoadStopped())
        return false;

    if (fromService)
    {
        // The last good list stays in "tags_b"; an answer that cannot be stored is still used now.
        saveTagsToFile (answer, tagTextStop());
    }
    else if (readNow)
    {
        // The stored list was read just now: it is what the list holds.
        return true;
    }
    else
    {
        answer = juce::var();
        loadTagsFromFile (answer, tagTextStop());
    }

    if (tagLoadStopped())
        return false;

    // A known tag is never written: items and other threads hold it and read it without a lock. One that the
    // answer gives as it is stays as it is, its object and its texts (the tag fields' vocabulary then finds every
    // value where it was); only its picture's address is passed on, to the picture, which guards itself. One
    // that changed is replaced by a new object (its value's text kept when the value is the same), and whoever
    // holds the old one still reads it whole.
    // The known tags are compared and changed under their writers' lock (a push of an offline tag gives it its
    // service id under it), never under the list's lock, which the readers of the list take: the list is made
    // anew off it and put in place at once.
    const juce::ScopedLock writing (m_tagWriteLock);
    juce::Array<std::shared_ptr<VTMediaLibTag>> tags;
    std::vector<std::pair<std::shared_ptr<VTMediaLibTag>, std::shared_ptr<VTMediaLibTag>>> changed;

    if (const auto* results = answer["results"].getArray())
    {
        // An entry without a tag's id is no tag (a number beyond an int is not the tag its low bits name); a tag
        // given twice is its first entry, on every load alike.
        std::unordered_set<int> given;
        int refused = 0;
        int entriesRead = 0;
        juce::String firstRefused;

        for (const auto& element : *results)
        {
            if (++entriesRead % stopCheckInterval == 0 && tagLoadStopped())
                return false;

            const auto id = VTMediaLibTag::idOf (element);

            if (id == 0)
            {
                if (refused++ == 0)
                    firstRefused = juce::JSON::toString (element.getProperty ("id", juce::var()), true, 0).substring (0, 40);
                continue;
            }

            if (!given.insert (id).second)
                continue;

            auto known = m_tagsById.get (id, nullptr);

            if (known == nullptr)
            {
                tags.add (std::make_shared<VTMediaLibTag> (element));
                continue;
            }

            const auto image = element.getProperty ("image", juce::String()).toString();

            if (known->holdsData (element) && (known->thumbnail != nullptr || image.isEmpty()))
            {
                if (known->thumbnail != nullptr)
                    known->thumbnail->setThumbnailURL (image);

                tags.add (known);
                continue;
            }

            auto fresh = std::make_shared<VTMediaLibTag> (element);

            if (fresh->value == known->value)
                fresh->value = known->value;

            // The picture is shared, with what it has loaded.
            if (known->thumbnail != nullptr)
            {
                known->thumbnail->setThumbnailURL (image);
                fresh->thumbnail = known->thumbnail;
            }

            changed.emplace_back (known, fresh);
            tags.add (fresh);
        }

        if (refused > 0)
            VTLogger::writeToLog ("MediaLibManager: " + juce::String (refused)
                                      + " tag entries without a valid id left out (the first: " + firstRefused + ")",
                                  LogLevel::Error);
    }

    if (tagLoadStopped())
        return false;

    replaceTags (changed, tags);
    return true;
}

bool MediaLibManager::runLoadDownloadedSoundsJob (VTServerTask*)
{
    const juce::ScopedLock syncLock (m_offlineSyncLock);
    const juce::ScopedLock loadLock (m_loadLock);

    // Tags first, so that items find the tags they refer to.
    waitForOwnThread (m_loadTagsTask);

    auto db = getDB();

    {
        const juce::ScopedLock sl (m_downloadedLock);
        m_downloadedFiles.clear();

        juce::Array<juce::var> records;
        db->getDownloadedSounds (records);

        for (auto& record : records)
        {
            const auto id = static_cast<juce::int64> (record["id"]);

            if (id <= 0 || !record.isObject())
                continue;

            record.getDynamicObject()->setProperty ("localPath", getLocalPath (id));

            if (!record.hasProperty ("version"))
                record.getDynamicObject()->setProperty ("version", 0);

            auto* item = createMediaFile (record, nullptr);

            if (item->m_mainType == MediaMainType::SoundSource)
            {
                db->removeDownloadedSounds ({ item });
                continue;
            }

            m_filesById.set (item->getLookupId(), item);
            m_downloadedFiles.add (item);
        }

        for (auto* item : m_downloadedFiles)
        {
            const auto key = item->getParent() != nullptr ? item->getParent()->getLookupId() : item->m_parentId.load();

            if (item->m_factory && !item->m_local)
                item->m_parent = m_factoryFolder;
            else if (key > 0)
                item->m_parent = m_filesById.get (key, nullptr);
            else if (key == -8)
                item->m_parent = m_soundSourcesFolder;
            else
                item->m_parent = m_userFolder;
        }
    }

    {
        const juce::ScopedLock sl (m_editedFiles.getLock());
        m_editedFiles.clear();
    }

    for (auto& record : db->getEditedSounds())
    {
        const auto id = static_cast<juce::int64> (record["id"]);

        if (id <= 0 || !record.isObject())
            continue;

        auto* existing = m_filesById.get (id, nullptr);
        const auto parentId = static_cast<juce::int64> (record["parent"]);
        VTMediaLibFile* parent = nullptr;

        if (static_cast<bool> (record["factory"]) && !static_cast<bool> (record["local"]))
            parent = m_factoryFolder;
        else if (parentId > 0)
            parent = m_filesById.get (parentId, nullptr);
        else if (parentId == -8)
            parent = m_soundSourcesFolder;
        else
            parent = m_userFolder;

        VTMediaLibFile* item = existing;

        if (existing != nullptr)
        {
            existing->setData (record, parent, VTMediaLibFile::DataOrigin::Application);
        }
        else
        {
            if (parent != nullptr)
                record.getDynamicObject()->setProperty ("localPath", getLocalPath (id));

            item = createMediaFile (record, parent);
            m_filesById.set (item->getLookupId(), item);
        }

        const juce::ScopedLock sl (m_editedFiles.getLock());
        m_editedFiles.add (item);
    }

    {
        juce::Array<juce::var> records;
        db->getOfflineFiles (records);
        juce::Array<VTMediaLibFile*> built;
        loadOfflineContent (records, built);

        for (int i = built.size(); --i >= 0;)
        {
            auto* item = built.getUnchecked (i);

            if (auto* parent = item->getParent())
            {
                parent->addContentFile (item, false);

                if (parent->m_local)
                    built.remove (i);
            }
        }

        const juce::ScopedLock sl (m_offlineRoots.getLock());
        m_offlineRoots.clear();
        m_offlineRoots.addArray (built);
    }

    for (const auto& row : db->getSoundSources())
    {
        auto* item = createMediaFile (row);
        m_soundSourcesFolder->addContentFile (item, false);

        if (item->m_local)
        {
            m_offlineRoots.add (item);
            continue;
        }

        if (item->m_soundSourceType == SoundSourceType::None)
        {
            const auto type = readSoundSourceType (item->getItemAsFile());

            if (type != SoundSourceType::None)
            {
                item->m_soundSourceType = type;
                db->updateSoundSource (item->getSoundSource());
            }
        }

        m_filesById.set (item->m_id, item);
        const juce::ScopedLock sl (m_downloadedLock);
        m_downloadedFiles.add (item);
    }

    if (auto model = m_soundSourcesFolder->getContentModel())
        model->notifyModelChanged (true);

    if (auto* watcher = FileSystemWatcher::getInstanceWithoutCreating())
        watcher->update();

    m_offlineSyncTimer.arm (200);
    juce::MessageManager::callAsync (
        [gate = m_pullTaskGate]
        {
            const juce::ScopedReadLock rl (gate->lock);

            if (gate->manager != nullptr)
                gate->manager->m_checkLocalFilesTimer.arm (200);
        });

    return true;
}

bool MediaLibManager::runLoadMoveToFoldersJob (VTServerTask*)
{
    const juce::ScopedLock loadLock (m_loadLock);

    if (juce::Thread::currentThreadShouldExit())
        return false;

    juce::var results;

    try
    {
        results = callAndParse (VTAPI::getMoveToFolders)["results"];
    }
    catch (const VTHttp::HttpException&)
    {
        return false;
    }

    if (juce::Thread::currentThreadShouldExit() || !results.isArray())
        return false;

    juce::Array<VTMediaLibFile*> folders;

    for (const auto& element : *results.getArray())
    {
        if (!element.isObject())
        {
            if (element.toString().equalsIgnoreCase ("empty"))
                break;

            continue;
        }

        const auto id = static_cast<juce::int64> (element["id"]);
        auto* item = m_filesById.get (id, nullptr);

        if (item == nullptr)
        {
            item = createMediaFile (juce::var(), nullptr);
            item->m_id = id;
            item->m_title = element["title"].toString();
            // A placeholder path, so that the item never names a real file.
            item->m_localFile = juce::File::getCurrentWorkingDirectory().getChildFile ("EmptyPathValue");
            m_filesById.set (item->getLookupId(), item);
        }

        folders.add (item);
    }

    {
        const juce::ScopedLock sl (m_offlineRoots.getLock());

        for (auto* root : m_offlineRoots)
            if (root->m_isFolder)
                folders.add (root);
    }

    {
        const juce::ScopedLock sl (m_moveToFoldersModel->getLock());
        m_moveToFoldersModel->resetPages = false;
        m_moveToFoldersModel->currentPage = 1;
        m_moveToFoldersModel->m_items.addArray (folders);
        m_moveToFoldersModel->notifyModelChanged (true);
    }

    m_moveToFoldersModel->isLoadingMediaItems = false;
    m_moveToFoldersModel->notifyModelChanged (true);
    return true;
}
