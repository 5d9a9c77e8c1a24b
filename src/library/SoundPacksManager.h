#pragma once

#include "library/LocalPacksManager.h"
#include "model/MediaType.h"
#include "model/PackFilterModel.h"
#include "model/PackListModel.h"
#include "server/OnlineChecker.h"
#include "server/VTAPI.h"
#include "server/VTServerTask.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>

class LocalFilesManager;
class VTHttpProgress;

/** What the starter of a pack task wants done once the task has ended: an action that runs exactly once,
    whichever comes last, the end of the task or the setting of the action. Shared by std::shared_ptr between
    the caller and the task. */
class PostTaskAction
{
public:
    PostTaskAction() = default;

    /** Replaces the stored action by a copy; when the task has already ended and the action is not empty, runs
        it at once on this thread, under the object's lock. */
    void setPostAction (const std::function<bool()>& action);

    /** The task's end: marks it completed (and failed, when it did not succeed) and runs the stored action, if
        any, on this thread under the lock. */
    void complete (bool succeeded = true);

    /** Whether the task has ended. */
    bool isCompleted() const;

    /** Whether the task ended without doing what it was asked (the action may look). */
    bool hasFailed() const;

private:
    bool m_completed = false;
    bool m_failed = false;
    juce::CriticalSection m_lock;
    std::function<bool()> m_postAction;

    JUCE_DECLARE_NON_COPYABLE (PostTaskAction)
};

//==============================================================================
/** The signed-in user's packs and collections: every known pack record by key (its id, or -5 - id for a pack
    made offline), one list model per library category and home-page section, the list that items can be
    added to, and the background work on them: list loads, single loads, creation and edits, contents,
    favourites, deletion, and the replay of changes made offline.

    Made on first use and deleted at sign-out. Every operation that talks to the service runs as a named task on
    its own thread (creation and edits run on the task queue); failed changes are kept in the database and sent
    again by syncOfflineChanges. Lock order: the task lock before the running-task list's lock; the sync lock
    before m_packListLock before a map's lock. */
class SoundPacksManager : public OnlineChecker::Listener,
                          public VTServerTask::Listener,
                          public LocalPacksManager,
                          public juce::DeletedAtShutdown
{
public:
    /** Stops listening for connectivity, stops the tasks (stopTasks) and goes. */
    ~SoundPacksManager() override;

    /** From now on starts no task; aborts the tasks started before, the task queue's creations and edits
        included, and waits for every one of them to end. Called on the message thread before the services its
        tasks call into go (the media library manager above all), so that none of them runs into one that is
        gone or makes one again; the manager stays usable for everything but new tasks. */
    void stopTasks();

    /** Whether stopTasks was called. */
    bool areTasksStopped() const noexcept { return m_tasksStopped.load(); }

    //==============================================================================
    // Records and models

    /** The record stored under the id's key in the map of its kind (packs for PackType::Pack, collections for
        any other kind); empty for the kind -1 or a key with nothing stored. */
    std::shared_ptr<VTSoundPack> getPackById (const SoundPackId& id);

    /** Stores the pack under its own key in the map of its kind, replacing what was stored there. */
    void addPackById (std::shared_ptr<VTSoundPack> pack);

    /** A collection joins "Saved", any other pack "Factory" (told as an added row); both also join the add-to
        list, silently. */
    void addPackToModel (std::shared_ptr<VTSoundPack> pack);

    /** A collection leaves "Saved" and "Liked", any other pack "Factory"; then the add-to list. */
    void removePackFromModel (std::shared_ptr<VTSoundPack> pack);

    /** The list model of a category, or empty when the category has none (none is made). */
    std::shared_ptr<PackListModel> getModel (MediaType type);

    /** Loads the four home-page lists again. */
    void reloadHomePageModels();

    /** Loads the user's collections again. */
    void reloadCollections();

    /** Whether the signed-in user may edit the pack: the service's packs and factory collections need
        permissions above 0; a collection is open to anyone when it has no owner, else to its owner only. */
    static bool checkDesignerPackPermissions (std::shared_ptr<VTSoundPack> pack);

    //==============================================================================
    // Lists

    /** Loads a page of the category's list with the filter (its media type becomes the category). A category
        without a model gets an empty one and nothing is loaded. */
    void loadPacksAsync (MediaType type, std::shared_ptr<PackFilterModel> filter);

    /** Marks the model loading and starts the load task (aborting the category's earlier loads when the
        filter asks); returns the task. */
    std::shared_ptr<VTServerTask> loadPacksAsync (std::shared_ptr<PackListModel> model, std::shared_ptr<PackFilterModel> filter);

    /** The load itself, on the task's thread: from the service, or from the packs known locally when offline
        or when the filter asks for local content. True when a page was produced. */
    bool loadPacks (std::shared_ptr<PackListModel> model, std::shared_ptr<PackFilterModel> filter);

    /** Refreshes one known record from the service (after it was created or edited), on this thread. */
    void loadPack (std::shared_ptr<VTSoundPack> pack);

    /** Fetches one pack or collection into the maps, then completes the action (also after a failure). */
    void loadPackAsync (const SoundPackId& id, std::shared_ptr<PostTaskAction> post);

    /** Starts loadAddToCollections as a task. */
    void loadAddToCollectionsAsync();

    /** Rebuilds the list of collections and packs that items can be added to, offline packs last. */
    bool loadAddToCollections();

    //==============================================================================
    // Creation and edits

    /** Queues the creation (id 0) or edit of the pack with the chosen preview and image files (empty: none) on
        the task queue. An edit the user may not make completes the action at once and queues nothing. */
    void addOrEditPackAsync (std::shared_ptr<VTSoundPack> pack, juce::File preview, juce::File image,
                             std::shared_ptr<PostTaskAction> postAction);

    /** Creates the pack on the service from its fields and the prepared files (empty paths: none); true when the
        service gave it an id. */
    bool addPack (std::shared_ptr<VTSoundPack> pack, juce::String previewPath, juce::String imagePath, juce::String rectImagePath,
                  VTHttpProgress* progress);

    /** Sends the pack's fields and the prepared files; true when the service took them. Never for a pack made
        offline. A form refused as too large is shown to the user. */
    bool editPack (std::shared_ptr<VTSoundPack> pack, juce::String previewPath, juce::String imagePath,
                   juce::String rectImagePath, VTHttpProgress* progress);

    /** Keeps a creation or edit in the database for the next synchronisation; false when a new pack could not be
        stored (it then stays unknown). */
    bool addOrEditPackOffline (std::shared_ptr<VTSoundPack> pack, juce::File preview, juce::File image, juce::File rectImage);

    //==============================================================================
    // Contents, favourites, deletion

    /** Adds the items (wire ids) to the pack or collection on the service, keeping what cannot be sent offline;
        on this thread. */
    bool addToPack (const SoundPackId& pack, const juce::Array<juce::int64>& ids);

    /** addToPack as a task; on failure every id is kept offline; then the action and a synchronisation. */
    void addToPackAsync (const SoundPackId& pack, juce::Array<juce::int64> ids, std::shared_ptr<PostTaskAction> postAction);

    /** Takes the items out of the pack on the service (the caller has taken them out of the pack's list). */
    void removeFromPackAsync (const SoundPackId& pack, juce::Array<juce::int64> ids);

    /** A sound the service has deleted leaves the counts of the pack and the collections that held it, as the
        views show them and as they are stored. */
    void countOffDeletedSound (juce::int64 packId, const juce::Array<juce::int64>& collectionIds);

    /** Puts the pack's sounds into the collection on the service. */
    void addPackToCollectionAsync (juce::int64 packId, juce::int64 collectionId);

    /** Sends the favourite state; the caller has changed the favourites list, which a failure puts back. */
    std::shared_ptr<VTServerTask> setPackFavAsync (std::shared_ptr<VTSoundPack> pack, bool favourite);

    /** Deletes the pack on the service; it leaves the lists. A pack made offline is forgotten locally, and when
        its creation was sent (its answer lost), the record that creation made is deleted by the synchronisation
        this starts (or the next one, also after a restart). */
    void deletePackAsync (std::shared_ptr<VTSoundPack> pack);

    //==============================================================================
    // Offline changes

    /** Starts the replay of the changes kept offline as a task; runs are one after another. */
    void syncOfflineChanges();

    //==============================================================================
    void onlineStateChanged (bool online) override;
    void taskFinished (std::shared_ptr<VTServerTask> task) override;
    void taskAborted (std::shared_ptr<VTServerTask> task) override;

    //==============================================================================
    /** The list models per category and home-page section. */
    std::unordered_map<MediaType, std::shared_ptr<PackListModel>> m_models;
    /** The collections and packs items can be added to. */
    std::shared_ptr<PackListModel> m_addToCollectionsModel;
    /** The tasks started on their own threads; a finished task leaves when its end is heard. */
    juce::Array<std::shared_ptr<VTServerTask>, juce::CriticalSection> m_runningTasks;
    /** Finished tasks whose own thread may still be ending (it tells the message thread last): kept until that
        thread has ended, and joined before the manager goes. */
    juce::Array<std::shared_ptr<VTServerTask>, juce::CriticalSection> m_endingTasks;
    /** The list loads per category that a newer load may abort; under m_taskLock. */
    std::map<MediaType, juce::Array<std::shared_ptr<VTServerTask>>> m_loadTasks;
    /** The creations and edits handed to the task queue that may not have ended yet. */
    juce::Array<std::shared_ptr<VTServerTask>, juce::CriticalSection> m_queuedTasks;
    /** Held while a task is made and started. Recursive. */
    juce::CriticalSection m_taskLock;
    /** Held while pack records are made or refreshed from the service's answers and while a list is rebuilt
        (lock order: this lock, then a map's lock). Recursive. */
    juce::CriticalSection m_packListLock;
    /** Held by a synchronisation run for its whole length. */
    juce::CriticalSection m_syncLock;
    /** Held while a pack that waits offline is changed there, while the service's record a creation made takes
        its place, and while a change that names a pack by its offline key is resolved and stored (lock order:
        this lock, then m_packListLock). Never held over a request. Recursive. */
    juce::CriticalSection m_offlinePackLock;

    JUCE_DECLARE_SINGLETON (SoundPacksManager, false)
    JUCE_DECLARE_NON_COPYABLE (SoundPacksManager)

private:
    SoundPacksManager();

    /** Set under m_taskLock by stopTasks: no task is started after it. */
    std::atomic<bool> m_tasksStopped { false };

    /** Makes the task, lists it and starts it on its own thread, under the task lock; the manager hears its end. */
    std::shared_ptr<VTServerTask> startTask (std::function<bool (VTServerTask*)> job, const juce::String& name);

    /** The task is listed in m_runningTasks and started; the caller holds the task lock. */
    void startListed (const std::shared_ptr<VTServerTask>& task);

    void removeRunningTask (const std::shared_ptr<VTServerTask>& task);
    /** Lets go of the finished tasks whose own thread has ended. */
    void dropEndedTasks();

    /** The replay of the offline changes, on the synchronisation task's thread. */
    void runOfflineSync (VTServerTask* task);

    /** Sends the removal of the items from the pack; on success forgets their pending removals and takes them
        out of the record. */
    bool sendRemoval (const SoundPackId& pack, const juce::Array<juce::int64>& ids);

    /** Sends the pending additions and removals of one kind of pack. */
    void syncContentByType (PackType type);

    /** The pack's image becomes the image of its items (those of a collection that belong to no pack). */
    void propagatePackImage (std::shared_ptr<VTSoundPack> pack);

    /** The user's pack or collection of the pack's kind and name that the service made since the pack's creation
        was sent (less a margin for the clocks), and that no other pack has taken: what a creation whose answer
        was lost made. Empty when there is none; throws VTHttp::HttpException when the service cannot be asked. */
    std::shared_ptr<VTSoundPack> findSentCreation (const VTSoundPack& pack);

    /** The record the creation made (madeId) takes the pack's place: the changes made to the pack since the
        creation was sent are sent to it first, then the pack leaves the offline table, its contents following,
        and takes the id. False when a change could not be sent: the pack waits, knowing the record. */
    bool takeMadePack (const std::shared_ptr<VTSoundPack>& pack, juce::int64 madeId,
                       const std::function<VTAPI::Params()>& formNow, VTHttpProgress* progress);

    /** A pack deleted while it waited offline after its creation was sent: the record that creation made (known,
        or looked for as findSentCreation does) is deleted on the service, then the pack leaves the offline
        table. False when the service could not be asked or refused: the pack waits for the next run. */
    bool withdrawCreation (const std::shared_ptr<VTSoundPack>& pack);

    /** Sends an edit form to the pack or collection of that id; true when the service took it. A form refused as
        too large is shown to the user. */
    bool sendPackForm (PackType type, juce::int64 id, const VTAPI::Params& form, VTHttpProgress* progress);

    /** The pack a change names: a pack made offline that the service has made since is named by its service id,
        one deleted by the id 0; anything else as it is. The caller holds m_offlinePackLock. */
    SoundPackId packNamedBy (const SoundPackId& pack);

    /** Keeps the additions waiting, once each: the rows for the ids not waiting already. */
    void keepAdditions (const SoundPackId& pack, const juce::Array<juce::int64>& ids);

    /** The ids that creations sent before have been matched with; under m_packListLock. */
    std::set<juce::int64> m_adoptedIds;

    /** The creation or edit task's body, on the task queue's thread. */
    bool runAddOrEdit (VTServerTask* task, std::shared_ptr<VTSoundPack> pack, juce::File preview, juce::File image,
                       std::shared_ptr<PostTaskAction> postAction);
};
