#include "library/SoundPacksManager.h"

#include "database/DBWrapper.h"
#include "library/MediaLibManager.h"
#include "library/PackPermissions.h"
#include "library/UserInfoManager.h"
#include "model/VTUser.h"

JUCE_IMPLEMENT_SINGLETON (SoundPacksManager)

//==============================================================================
void PostTaskAction::setPostAction (const std::function<bool()>& action)
{
    const juce::ScopedLock sl (m_lock);
    m_postAction = action;

    if (m_completed && m_postAction != nullptr)
        m_postAction();
}

void PostTaskAction::complete (bool succeeded)
{
    const juce::ScopedLock sl (m_lock);
    m_completed = true;
    m_failed = !succeeded;

    if (m_postAction != nullptr)
        m_postAction();
}

bool PostTaskAction::isCompleted() const
{
    const juce::ScopedLock sl (m_lock);
    return m_completed;
}

bool PostTaskAction::hasFailed() const
{
    const juce::ScopedLock sl (m_lock);
    return m_failed;
}

//==============================================================================
namespace
{
const MediaType modelTypes[] = { MediaType::Reserved1,       MediaType::Factory,
                                 MediaType::Collections,     MediaType::Saved,
                                 MediaType::Shared,          MediaType::Liked,
                                 MediaType::LatestReleases,  MediaType::Popular,
                                 MediaType::Slideshow,       MediaType::CuratedCollections,
                                 MediaType::UserCollections, MediaType::SharedCollections,
                                 MediaType::Reserved14 };

std::shared_ptr<PackFilterModel> listFilter (int sortBy)
{
    auto filter = std::make_shared<PackFilterModel>();
    filter->sortBy = sortBy;
    filter->loadRemainingFilters = false;
    return filter;
}
} // namespace

SoundPacksManager::SoundPacksManager()
{
    // The media library manager comes first: the packs manager reads its items. Only the message thread makes it:
    // a worker that gets here is one of the media library manager's own tasks, and while that manager is being
    // deleted (holding its singleton's lock and waiting for those tasks) asking for it would never return. The
    // packs manager finds the media library manager anew each time it needs it.
    if (MediaLibManager::getInstanceWithoutCreating() == nullptr && juce::MessageManager::existsAndIsCurrentThread())
        MediaLibManager::getInstance();

    for (auto type : modelTypes)
        m_models[type] = std::make_shared<PackListModel>();

    m_addToCollectionsModel = std::make_shared<PackListModel>();
    m_db = std::make_shared<DBWrapper>();

    juce::Array<std::shared_ptr<VTSoundPack>> loaded;
    loadPacksFromDB (m_db->getDownloadedPacks(), loaded);
    {
        // A pack deleted whose creation's record is still to be deleted is no longer shown.
        juce::Array<juce::var> waiting;

        for (const auto& record : m_db->getOfflinePacks())
            if (!(bool)record["creation_withdrawn"])
                waiting.add (record);

        loadPacksFromDB (waiting, loaded);
    }
    loadPacksFromDB (m_db->getEditedPacks(), loaded);

    auto offline = m_offlinePacks;
    m_addToCollectionsModel->addPage (offline, 1, false);

    reloadCollections();
    {
        const juce::ScopedLock sl (m_taskLock);
        startTask ([this] (VTServerTask*) { return loadAddToCollections(); }, "loadAddToCollectionsAsync");
    }
    syncOfflineChanges();
    OnlineChecker::getInstance()->addListener (this);
}

SoundPacksManager::~SoundPacksManager()
{
    OnlineChecker::removeListenerWithoutCreating (this);
    stopTasks();
    clearSingletonInstance();
}

void SoundPacksManager::stopTasks()
{
    {
        // Every task is started under this lock: none is listed after the flag.
        const juce::ScopedLock sl (m_taskLock);
        m_tasksStopped = true;
    }

    juce::Array<std::shared_ptr<VTServerTask>> tasks;
    {
        const juce::ScopedLock sl (m_runningTasks.getLock());
        tasks.addArray (m_runningTasks);
    }

    {
        const juce::ScopedLock sl (m_taskLock);

        for (auto& [type, loads] : m_loadTasks)
            for (auto& task : loads)
                task->removeListener (this);
    }

    for (auto& task : tasks)
    {
        task->removeListener (this);
        task->abort (juce::sendNotificationSync);
    }

    {
        // Finished ones too: their threads may still be on their way out, posting to the message queue.
        const juce::ScopedLock sl (m_endingTasks.getLock());
        tasks.addArray (m_endingTasks);
    }

    for (auto& task : tasks)
        while (!task->waitForThreadToExit (2))
        {
        }

    // The queue's jobs: one that has not begun ends at once once aborted, one that runs is waited for.
    juce::Array<std::shared_ptr<VTServerTask>> queued;
    {
        const juce::ScopedLock sl (m_queuedTasks.getLock());
        queued.addArray (m_queuedTasks);
        m_queuedTasks.clear();
    }

    for (auto& task : queued)
        task->abort (juce::dontSendNotification);

    for (auto& task : queued)
        while (task->isRunning())
            juce::Thread::sleep (2);

    {
        const juce::ScopedLock sl (m_taskLock);
        m_loadTasks.clear();
    }

    // Released outside the lists' locks: a task's destructor waits for its (ended) thread.
    juce::Array<std::shared_ptr<VTServerTask>> released;
    {
        const juce::ScopedLock sl (m_runningTasks.getLock());
        released.addArray (m_runningTasks);
        m_runningTasks.clear();
    }
    {
        const juce::ScopedLock sl (m_endingTasks.getLock());
        released.addArray (m_endingTasks);
        m_endingTasks.clear();
    }
}

//==============================================================================
std::shared_ptr<VTSoundPack> SoundPacksManager::getPackById (const SoundPackId& id)
{
    if ((int)id.type == -1)
        return {};

    auto& map = id.type == PackType::Pack ? m_packsById : m_collectionsById;
    return map.get (id.id, nullptr);
}

void SoundPacksManager::addPackById (std::shared_ptr<VTSoundPack> pack)
{
    if (pack == nullptr)
        return;

    auto& map = pack->type == PackType::Pack ? m_packsById : m_collectionsById;
    map.set (SoundPackId::keyOf (pack->id, pack->offline), pack);
}

std::shared_ptr<PackListModel> SoundPacksManager::getModel (MediaType type)
{
    const auto found = m_models.find (type);
    return found != m_models.end() ? found->second : nullptr;
}

void SoundPacksManager::addPackToModel (std::shared_ptr<VTSoundPack> pack)
{
    if (pack == nullptr)
        return;

    if (auto model = getModel (pack->type == PackType::Collection ? MediaType::Saved : MediaType::Factory))
        model->add (pack, true);

    m_addToCollectionsModel->add (pack, false);
}

void SoundPacksManager::removePackFromModel (std::shared_ptr<VTSoundPack> pack)
{
    if (pack == nullptr)
        return;

    const auto types = pack->type == PackType::Collection ? juce::Array<MediaType> { MediaType::Saved, MediaType::Liked }
                                                          : juce::Array<MediaType> { MediaType::Factory };

    for (auto type : types)
        if (auto model = getModel (type))
            model->remove (pack);

    m_addToCollectionsModel->remove (pack);
}

void SoundPacksManager::reloadHomePageModels()
{
    auto slideshow = listFilter (4);
    loadPacksAsync (MediaType::Slideshow, slideshow);

    auto latest = listFilter (2);
    latest->pageSize = 8;
    loadPacksAsync (MediaType::LatestReleases, latest);

    loadPacksAsync (MediaType::CuratedCollections, listFilter (2));
    loadPacksAsync (MediaType::Popular, listFilter (2));
}

void SoundPacksManager::reloadCollections()
{
    loadPacksAsync (MediaType::UserCollections, listFilter (2));
}

bool SoundPacksManager::checkDesignerPackPermissions (std::shared_ptr<VTSoundPack> pack)
{
    auto* users = UserInfoManager::getInstanceWithoutCreating();
    const auto user = users != nullptr ? users->getCurrentUser() : nullptr;
    return userMayEditPack (pack.get(), user.get());
}

//==============================================================================
void SoundPacksManager::onlineStateChanged (bool online)
{
    if (!online)
        return;

    reloadHomePageModels();
    reloadCollections();
    syncOfflineChanges();
}

void SoundPacksManager::taskFinished (std::shared_ptr<VTServerTask> task)
{
    removeRunningTask (task);
}

void SoundPacksManager::taskAborted (std::shared_ptr<VTServerTask> task)
{
    removeRunningTask (task);
}

void SoundPacksManager::removeRunningTask (const std::shared_ptr<VTServerTask>& task)
{
    // Notifications the task posted before it ended must not reach the manager once it is gone.
    task->removeListener (this);

    // Its own thread (which may be the caller) goes on after this: it is joined before the manager goes. It is
    // listed as ending before it leaves the running list, so that stopTasks, which reads the running list and
    // then the ending one, always finds it in one of them and waits for it: a task that ended in between would
    // otherwise be in neither, and its thread would list it here after the manager had gone.
    dropEndedTasks();
    if (task->isThreadRunning())
        m_endingTasks.addIfNotAlreadyThere (task);

    const juce::ScopedLock sl (m_runningTasks.getLock());
    m_runningTasks.removeFirstMatchingValue (task);
}

void SoundPacksManager::dropEndedTasks()
{
    juce::Array<std::shared_ptr<VTServerTask>> ended;
    {
        const juce::ScopedLock sl (m_endingTasks.getLock());
        for (int i = m_endingTasks.size(); --i >= 0;)
            if (!m_endingTasks.getUnchecked (i)->isThreadRunning())
                ended.add (m_endingTasks.removeAndReturn (i));
    }
    // Released outside the lock: a task's destructor waits for its (ended) thread.
}

std::shared_ptr<VTServerTask> SoundPacksManager::startTask (std::function<bool (VTServerTask*)> job, const juce::String& name)
{
    const juce::ScopedLock sl (m_taskLock);
    auto task = std::make_shared<VTServerTask> (std::move (job), name);
    startListed (task);
    return task;
}

void SoundPacksManager::startListed (const std::shared_ptr<VTServerTask>& task)
{
    // Once the tasks are stopped, a task that is asked for is never started: it counts as aborted.
    if (m_tasksStopped)
    {
        task->abort (juce::dontSendNotification);
        return;
    }

    // A finished task leaves the list when its end is heard, so that what its job captured goes with it.
    dropEndedTasks();
    task->addListener (this);
    m_runningTasks.add (task);
    task->start();
}
