#pragma once

#include "core/FeatureFlaggable.h"
#include "core/FileSystemWatcher.h"
#include "core/VTMap.h"
#include "core/VTTimer.h"
#include "database/DBWrapper.h"
#include "library/GroupedAlerts.h"
#include "library/IMediaLibManager.h"
#include "library/LocalFilesManager.h"
#include "model/MediaLibFilterModel.h"
#include "model/MediaLibListModel.h"
#include "model/MediaLibPullTask.h"
#include "model/MediaType.h"
#include "model/PostImportTask.h"
#include "model/TagLookup.h"
#include "model/VTFavoritesModel.h"
#include "server/OnlineChecker.h"
#include "server/VTServerTask.h"

#include <atomic>
#include <map>
#include <memory>
#include <unordered_map>
#include <unordered_set>

/** The signed-in user's sound library while the user is signed in: the list models of the views per
    category, the favourites and move-to-folder models, the database, every background task that touches the
    library, the grouped failure messages and two retrying timers. One instance, made on first use and
    deleted at sign-out.

    Lock order, outermost first: m_offlineSyncLock, then m_loadLock, then m_editSendLock, then m_deletionLock,
    then the locks of the local-files lists and maps. A deletion or a move goes to the service at once, whatever
    page a list is loading: a list's next page reads again from a page that overlaps what it holds, so an item that
    moved meanwhile is not skipped. An upload makes a local item a cloud one under m_loadLock, from before the
    service lists it until the item is known by its cloud id, so that a list load sees it once; the uploads run
    while the synchronisation or the import holds m_offlineSyncLock and waits for them. The alert lock
    (m_alerts.getLock()) guards the failure records and m_pullTasks; the map of cancellable downloads is taken
    inside it when both are held. */
class DownloadMediaFileTask;
class VTHttpProgress;
class VTSoundPack;

class ManagersLoader;

class MediaLibManager : public IMediaLibManager,
                        public LocalFilesManager,
                        public VTServerTask::Listener,
                        public OnlineChecker::Listener,
                        public FeatureFlaggable
{
public:
    /** One failed file, or one queued desktop notification, grouped by kind and shown once. */
    using ErrorMessage = GroupedAlerts::ErrorMessage;

    /** How a dropped folder is imported (the user setting "importFolderOption"). */
    enum class ImportFolderOption : int
    {
        KeepSubFolders = 0,
        KeepMainFolder = 1,
        ImportPlain = 2
    };

    /** The instance, made on first use; null when asked for from inside its own construction. */
    static MediaLibManager* getInstance();

    /** The instance when there is one; never makes it. */
    static MediaLibManager* getInstanceWithoutCreating();

    /** Deletes the instance (at sign-out). */
    static void deleteInstance();

    /** Ends the manager's tasks and waits for their threads (stopTasks), then records the time the library was
        left. */
    ~MediaLibManager() override;

    /** The task that reloads the signed-in user's information ("updateUserInfoAsync"); made with the manager. */
    std::shared_ptr<VTServerTask> getUserInfoTask() const { return m_userInfoTask; }

    /** Asks the service for the signed-in user's storage figures again (the "updateStorageInfoAsync" task);
        nothing once the tasks are stopped. */
    void refreshStorageInfo();

    /** From now on starts no task; aborts the tasks started before (the pull tasks' jobs on the task queue
        included: they no longer run) and waits for every one of them, passing again over any that a task
        started as it ended. Called on the message thread before the services its tasks call into go; the
        manager stays usable for everything but new tasks. */
    void stopTasks();

    /** Whether stopTasks was called. */
    bool areTasksStopped() const noexcept { return m_tasksStopped.load(); }

    //==============================================================================
    juce::File getMediaLibLocation() override;
    std::shared_ptr<VTMediaLibTag> accessTagByID (int key) override;
    /** Blocks on the requests: runs on a worker (createMultipleTagsAsync). "New tags" is posted only when a tag
        was made. */
    int createMultipleTags (const juce::String& genres, const juce::String& moods, const juce::String& types) override;

    /** Starts the task "createMultipleTags" on copies of the texts and returns at once. */
    void createMultipleTagsAsync (juce::String genres, juce::String moods, juce::String types);

    /** A pull task the manager listens to has ended: it leaves the manager's list of pull tasks. */
    void taskFinished (std::shared_ptr<VTServerTask> task) override;
    /** The same as taskFinished. */
    void taskAborted (std::shared_ptr<VTServerTask> task) override;

    /** On the message thread: online again restarts the tag and user-information tasks, arms the offline
        synchronisation and asks the service for the popular sounds unless they hold its answer; in both cases
        the listeners hear of it. */
    void onlineStateChanged (bool isOnline) override;

    //==============================================================================
    /** Records where the file of an item lies on this computer, in memory and in the database. Any thread. */
    void addToLocalPath (juce::int64 wireId, const juce::File& file);

    /** Builds the offline synchronisation task (the constructor calls it once). */
    void syncOfflineChanges();

    /** The scan of the library folder for changed, moved, new and removed files (the job of
        "checkLocalFiles"). */
    void checkLocalFiles();

    /** The list model of a category; empty for a category without one. */
    std::shared_ptr<MediaLibListModel> getListModel (MediaType type) const;

    /** The main folder item of that file name: "User", "Factory" or "SoundSources"; null for any other name. */
    VTMediaLibFile* getMainFolderItem (const juce::String& name) const;

    //==============================================================================
    /** Starts the task "loadSoundsAsync" that fills the list model for the filter; an empty pointer, and
        nothing else, when the model is empty or the filter names neither a category nor an owner. Loads of
        the same category with abortPrevious set are aborted first when the filter has it set. */
    std::shared_ptr<VTServerTask> loadSoundsAsync (std::shared_ptr<MediaLibListModel> model,
                                                   std::shared_ptr<MediaLibFilterModel> filter);

    /** The load itself, on the task's thread: local part, then a local answer or the service's pages, merged
        into the model (MediaLibListModel::mergeAnswer) against the changes made since `asked` (none given: the
        answer is taken as it is). A next page asks the service for the page that follows what the list holds
        of its pages. True when the model was given an answer. */
    bool loadSounds (std::shared_ptr<MediaLibListModel> model, std::shared_ptr<MediaLibFilterModel> filter,
                     juce::Array<VTMediaLibFile*>& collected, const MediaLibListModel::LoadMark* asked = nullptr);

    /** Asks the service for one page and merges its results into the collected list; on page 1 it sets the
        model's used filter sets from the answer. Returns whether the listing goes on after the page (it is
        full). Throws VTHttp::HttpException, also for an answer that is no listing (not JSON, or entries that are
        neither items nor the end of the listing). */
    bool loadCloudSounds (std::shared_ptr<MediaLibListModel> model, std::shared_ptr<MediaLibFilterModel> filter,
                          juce::Array<VTMediaLibFile*>& collected, int page);

    /** Merges one element of a cloud answer: finds or makes its item and appends it to the collected list.
        Returns the item, or null for an element that names no item. */
    VTMediaLibFile* mergeCloudResult (const juce::var& element, MediaType mediaType, juce::Array<VTMediaLibFile*>& collected);

    //==============================================================================
    /** The first tag whose alias or value equals the name ignoring case; an empty pointer when none. */
    std::shared_ptr<VTMediaLibTag> getTagByName (const juce::String& name);

    /** Makes a tag of the type for each name of the comma-separated text and adds it (addTag), keeping as an
        offline tag each one that the service does not take. Names are cleaned of control characters; a name of
        that type that exists already is not made again, and one longer than maxTagNameLength is refused with a
        message. Returns how many tags were made. */
    int addTagsForType (const juce::String& text, TagType type);

    /** The longest tag name that is made. */
    static constexpr int maxTagNameLength = 64;

    /** Creates the tag on the service (a blocking request); true when the service took it and gave it an id. */
    bool addTag (std::shared_ptr<VTMediaLibTag> tag);

    /** Starts the task "deleteTagAsync" that deletes the tag on the service (or its offline record) and then
        here. */
    void deleteTagAsync (std::shared_ptr<VTMediaLibTag> tag);

    /** The same; the task reports whether the tag was deleted, and `done` (when set) hears it on the message
        thread. */
    void deleteTagAsync (std::shared_ptr<VTMediaLibTag> tag, std::function<void (bool deleted)> done);

    /** Starts the task "bindTagsToItems": the tags are added to the items here at once and then sent. */
    void bindTagsToItemsAsync (juce::Array<VTMediaLibFile*> items, juce::Array<std::shared_ptr<VTMediaLibTag>> tags);

    /** Starts the task "unBindTagsFromItemsAsync": the tags leave the items here at once and then on the
        service. */
    void unBindTagsFromItemsAsync (juce::Array<VTMediaLibFile*> items, juce::Array<std::shared_ptr<VTMediaLibTag>> tags);

    //==============================================================================
    /** Stores a failure under its kind when fileName is not empty. Any thread. */
    void groupAlertMessages (const juce::String& errorText, const juce::String& fileName, const juce::String& cancelId,
                             ErrorMessage::Type type);

    /** The same with a ready record; a record of kind Hidden is dropped too. */
    void groupAlertMessages (const ErrorMessage& message);

    /** Shows one modal alert listing the records' files under the title; never blocks. */
    void showAlertMessages (const juce::String& title, const juce::Array<ErrorMessage>& records);

    /** A pull task ended (empty for any other task): it leaves m_pullTasks; when no import or upload is left
        the waiting failures are shown, one alert per kind, and the queued notifications are posted; a
        download leaves the map of cancellable tasks. */
    void removeTask (std::shared_ptr<MediaLibPullTask> task);

    /** The plugin asks to close the grouped alert that lists one of its earlier requests. The alert is
        closed on the message thread; callable from any thread. */
    void closeGroupedAlertFor (const juce::StringArray& previousCancelIds);

    /** Hands a pull task to the task queue and listens to it; the task's job does not run once the manager
        is gone. True when the queue took it. */
    bool addPullTask (std::shared_ptr<MediaLibPullTask> task);

    /** Makes a pull task whose job runs only while the manager lives (see addPullTask). */
    std::shared_ptr<MediaLibPullTask> makePullTask (std::function<bool (VTServerTask*)> job,
                                                    MediaLibPullTask::MediaTaskType type);

    /** Appends the task to m_runningTasks and starts it on its own thread; tasks there that have ended are let go. */
    void startRunningTask (std::shared_ptr<VTServerTask> task);

    /** Lets go of the tasks of m_runningTasks that have ended (only running ones need stopping when the manager
        goes). */
    void letEndedTasksGo();

    //==============================================================================
    /** The time the library was last left, in milliseconds since 1970 UTC (see LibraryUpdateDate). */
    static std::atomic<juce::int64>& lastUpdateDate;

    juce::CriticalSection m_loadLock;
    juce::CriticalSection m_offlineSyncLock;
    /** Held while an item's edit is read from it and sent, so that two edits of an item (a rename and the
        synchronisation replaying a kept edit) reach the service in the order their fields were read. */
    juce::CriticalSection m_editSendLock;
    /** Held while items are noted as deleted and while an item is moved into a folder (see isDeletedItem()). */
    juce::CriticalSection m_deletionLock;
    juce::CriticalSection m_fileIdLock;
    /** Loads per category of filters that abort earlier loads; message thread only. */
    std::map<MediaType, juce::Array<std::shared_ptr<VTServerTask>>> m_loadingTasks;
    /** The list each of those loads fills (the task keeps it alive while listed); message thread only. */
    std::map<const VTServerTask*, const MediaLibListModel*> m_loadingTaskLists;
    std::shared_ptr<VTServerTask> m_loadTagsTask;
    /** The tag task has put the stored tag list in the list (its first run, off the message thread). */
    std::atomic<bool> m_storedTagsRead { false };
    /** Told, on the tag task's thread, how many bytes a reading of a tag text (the service's answer, the stored
        list) has read each time it looks at the task's stop request. */
    std::function<void (size_t bytesRead)> m_tagTextReadProgress;
    /** The long loops of a task look at its stop request once per this many entries. */
    static constexpr int stopCheckInterval = 1024;
    std::shared_ptr<VTServerTask> m_storageInfoTask;
    std::shared_ptr<VTServerTask> m_userInfoTask;
    std::shared_ptr<VTServerTask> m_checkLocalFilesTask;
    std::shared_ptr<MediaLibPullTask> m_offlineSyncTask;
    /** Set by stopTasks: no task starts after it. */
    std::atomic<bool> m_tasksStopped { false };
    /** Every task the manager starts on its own thread; changed under its own lock. */
    juce::Array<std::shared_ptr<VTServerTask>, juce::CriticalSection> m_runningTasks;
    /** The pull tasks handed to the task queue; under m_alerts.getLock(). */
    juce::Array<std::shared_ptr<MediaLibPullTask>> m_pullTasks;
    VTTimer m_checkLocalFilesTimer { false, true };
    VTTimer m_offlineSyncTimer { false, true };
    /** Download tasks by the caller's cancel id. */
    VTMap<juce::String, std::shared_ptr<VTServerTask>> m_cancellableTasks;
    /** Untracked files by the identifier (inode number) of the file. */
    std::unordered_map<long long, juce::File> m_untrackedFiles;
    VTUnorderedMap<MediaType, std::shared_ptr<MediaLibListModel>> m_listModels;
    std::shared_ptr<MediaLibListModel> m_moveToFoldersModel;
    std::shared_ptr<VTFavoritesModel> m_favoritesModel;
    /** The distinct folders that hold local items. */
    juce::StringArray m_offlineDirs;
    /** The local items whose parent is not a local item: what the offline synchronisation considers for
        upload. Each operation under the array's lock. */
    juce::Array<VTMediaLibFile*, juce::CriticalSection> m_offlineRoots;
    /** Failures and notifications grouped per kind, and the open alert. */
    GroupedAlerts m_alerts;

    /** The categories that have a list model, in the order they are made. */
    static const MediaType listModelTypes[10];

    //==============================================================================
    // Downloads, pack records and uploads (MediaLibManagerDownloads.cpp, MediaLibManagerUploads.cpp,
    // MediaLibManagerFileIds.cpp).

    /** The media type of a file named by its extension, as uploads send it (see contentTypeForExtension). */
    static juce::String getContentType (const juce::String& extension);

    /** Queues the download of the items as one task; the caller's cancel id (when not empty) reaches it through
        cancelDownloadingFiles. downloadStarted is told at once, on this thread. Any thread. */
    std::shared_ptr<MediaLibPullTask> downloadFilesAsync (juce::Array<VTMediaLibFile*> files, const juce::String& cancelId);

    /** The download pass, on the task's thread: completes the list with contents and components, asks for the
        addresses unless some are given, transfers what is missing, records what arrived and the pack records. */
    void downloadFiles (juce::Array<VTMediaLibFile*> files, MediaLibPullTask* task,
                        const std::unordered_map<juce::int64, juce::String>& urls);

    /** Aborts the download task registered under the id; an unknown id does nothing. */
    void cancelDownloadingFiles (const juce::String& cancelId);

    /** Queues the download of the pack's sounds that are not on disk, registered under the cancel id unless
        that id is taken already; the listener (may be null) is added to each sound. */
    std::shared_ptr<MediaLibPullTask> downloadPackAsync (std::shared_ptr<VTSoundPack> pack, const juce::String& cancelId,
                                                         VTMediaLibFile::Listener* listener);

    /** The same, with a function called for each sound (on the download's thread) where a listener would be added:
        for a listener that may have gone by the time the download reaches the sounds, which then decides there
        whether to register. */
    std::shared_ptr<MediaLibPullTask> downloadPackAsync (std::shared_ptr<VTSoundPack> pack, const juce::String& cancelId,
                                                         std::function<void (VTMediaLibFile&)> watchItem);

    /** Appends the viewable inputs and the contents of folder inputs to `downloads`, and the components of
        presets and sound sources at every depth to `components`, asking the service for the details. */
    void loadSoundsRecursively (const juce::Array<VTMediaLibFile*>& inputs, juce::Array<VTMediaLibFile*>& downloads,
                                juce::Array<VTMediaLibFile*>& components, VTServerTask* task);

    /** Appends a folder's contents from the service's "sub" elements (made or refreshed), each item followed by
        its components; sub-folders are walked too. */
    void getSubSounds (juce::Array<juce::var>* sub, VTMediaLibFile* folder, juce::Array<VTMediaLibFile*>& out);

    /** Queues the upload of the items (local ones, and cloud ones whose file is on disk) as one task. */
    void uploadFiles (juce::Array<VTMediaLibFile*> items);

    /** The user asked for the items to be uploaded (the import dialog's switch): queues the upload of what of
        them is still to send (UploadRules::stillToSend), so that a file the import's own upload has sent is not
        sent again. Nothing is queued when all of it is sent. */
    void uploadRequested (const juce::Array<VTMediaLibFile*>& items);

    /** Keeps the user's request to upload the items with them, on a task of its own: every local file at or below
        them is marked synced and stored, and the offline synchronisation is armed. An upload that is cut off (the
        application closed or killed) is so taken up again by the offline synchronisation, at the next start at
        the latest. Files marked already are left as they are. */
    void keepForUpload (const juce::Array<VTMediaLibFile*>& items);

    /** The transfer run of an upload or import task: plans, runs the sub-tasks in the task's pool, retries
        failures, reports them and tidies up. On the task's thread. */
    void addFiles (const juce::Array<VTMediaLibFile*>& items, MediaLibPullTask* task);

    /** Creates the local folders on the service and adds one sub-task per file that needs upload. */
    void processAndUploadFiles (juce::Array<VTMediaLibFile*> items, MediaLibPullTask* task);

    /** Sends the item's components, then the item; true when all of them are in step with the service. */
    bool uploadWithSubComponents (VTServerTask* task, VTMediaLibFile* item);

    /** Registers one file, sends its bytes to the signed address and confirms them (or binds the components of
        a file the service has). Fills `result` with the service's record, or `error` with the line to show.
        From the confirmation on, `loadsHeld` holds m_loadLock: the caller lets it go once the item is known by
        its cloud id. */
    bool uploadMediaFile (VTHttpProgress* progress, VTMediaLibFile* item, juce::var& result, juce::String& error,
                          std::unique_ptr<juce::ScopedLock>& loadsHeld);

    /** An uploaded item becomes the cloud item `newId` (an id below 1 only marks it local again). */
    void updateFileIdAndState (VTMediaLibFile* item, juce::int64 newId, const juce::String& hash);

    /** Creates a folder under the parent on the service; its (64-bit) id, or 0 when the request fails or the
        answer names no id. */
    juce::int64 createFolder (const juce::String& name, juce::int64 parentId, const juce::Array<int>& tagIds);

private:
    bool runPackDownload (std::shared_ptr<VTSoundPack> pack, MediaLibPullTask* task,
                          const std::function<void (VTMediaLibFile&)>& watchItem);
    bool resolveDownloadAddresses (const juce::Array<VTMediaLibFile*>& resolution, MediaLibPullTask* task,
                                   std::unordered_map<juce::int64, juce::String>& addresses);
    void fileDownloaded (DownloadMediaFileTask* transfer, VTMediaLibFile* item, MediaLibPullTask* task,
                         juce::Array<VTMediaLibFile*>& rows);
    /** Records an item whose file is in place (its digest, local fields, database record); receivedDigest: the
        digest of the bytes that just arrived, empty for a file that lay there already. */
    void recordFileInPlace (VTMediaLibFile* item, const juce::String& receivedDigest, MediaLibPullTask* task,
                       juce::Array<VTMediaLibFile*>& rows);
    void refuseDownloadTarget (VTMediaLibFile* item, MediaLibPullTask* task);
    /** Tells the user and the task that the items' files arrived but their records could not be written. */
    void reportUnrecordedDownloads (const juce::Array<VTMediaLibFile*>& items, MediaLibPullTask* task);
    /** Those of the items, whose files are on disk, that the database holds no record of. */
    juce::Array<VTMediaLibFile*> unrecordedAmong (const juce::Array<VTMediaLibFile*>& present);
    /** packsOfSounds: the service's answer about the items' packs when it was asked already (void when the
        request failed); null to ask for the items that arrived. mappingsStored: the items' pack mappings have
        been stored already. unrecorded: items whose files arrived without their records, which no pack counts. */
    void recordPacksAfterDownload (const juce::Array<VTMediaLibFile*>& items, const juce::var* packsOfSounds = nullptr,
                                   bool mappingsStored = false,
                                   const std::unordered_set<const VTMediaLibFile*>& unrecorded = {});
    bool runUploadJob (juce::Array<VTMediaLibFile*> items, MediaLibPullTask* task);
    void putFile (const juce::String& signedUrl, const juce::File& file, const juce::String& contentType,
                  VTHttpProgress* progress);
    void forgetLocalWireId (VTMediaLibFile* item, juce::int64 oldWireId, juce::int64 oldId);
    // End of downloads, pack records and uploads.
    //==============================================================================

    JUCE_DECLARE_NON_COPYABLE (MediaLibManager)

    //==============================================================================
    // ---- Item edits, folders and moves ---- (MediaLibManagerEdits.cpp, MediaLibManagerFolders.cpp; the
    // switch of an uploaded item and createFolder above, in MediaLibManagerFileIds.cpp)
public:
    bool rateItem (VTMediaLibFile* item, double rating) override;
    void rateItemAsync (VTMediaLibFile* item, double rating) override;
    bool modifyTempo (VTMediaLibFile* item, int tempo) override;

    /** Sends the item's current favourite flag, key, file name (not for instrument presets and sound sources),
        tags and tempo to the service. Blocks on the request; true only when the service clearly took the edit.
        Changes nothing here and records no offline edit. */
    bool editFile (VTMediaLibFile* item);

    /** Stores each item's current fields on a task of its own, in order: a local item in its own record (a
        sound source in its sound-source row), a cloud item through editFile or, when the service does not take
        it, as an offline edit. Returns at once. */
    void editFilesAsync (juce::Array<VTMediaLibFile*> items);

    /** Renames the item on a task of its own (editFileNameAndAnswerAsync with no one to answer). */
    void editFileNameAsync (VTMediaLibFile* item, const juce::String& name);

    /** What became of a rename. */
    enum class RenameOutcome
    {
        /** The service took the name. */
        renamed,
        /** The service could not be reached: the name is the item's title here and waits, as an offline edit,
            for the synchronisation to send it. */
        keptForLater,
        /** The service answered but did not take the name (a refusal, an error, an unclear answer), or a local
            item's name could not reach it: the title is unchanged. */
        notTaken
    };

    /** Renames the item on the service on a task of its own; once the service took the name it becomes the
        item's title (the file keeps its name). When the service cannot be reached, a cloud item's title changes
        here and the item's fields are kept as an offline edit that the synchronisation sends once the service
        is back; when it answers without taking the name, nothing changes. The outcome is posted to `answered`
        (when given) on the message thread. The task fails when the name was not taken. Returns the task. */
    std::shared_ptr<VTServerTask> editFileNameAndAnswerAsync (VTMediaLibFile* item, const juce::String& name,
                                                              std::function<void (RenameOutcome)> answered);

    /** Sends the item's current favourite flag (the caller set it); blocks on the request. True when the
        service confirmed it. */
    bool modifyFavorite (VTMediaLibFile* item);

    /** Stores each item's current favourite flag on a task of its own (local items in the database, cloud items
        on the service or, when it does not confirm, as an offline edit), then tells the listeners filesChanged
        with all of them. Returns the started task. */
    std::shared_ptr<VTServerTask> modifyFavoriteAsync (const juce::Array<VTMediaLibFile*>& items);

    /** Stores one item's current favourite flag on a task of its own (a local item in the database, a cloud item
        on the service, with no offline edit kept when the service does not confirm it), tells the listeners
        filesChanged when stored, then posts whether it was stored to `answered` on the message thread. */
    std::shared_ptr<VTServerTask> modifyFavoriteAndAnswerAsync (VTMediaLibFile* item, std::function<void (bool stored)> answered);

    /** Moves the item into the folder here: list models, parent and content, the offline roots, the ancestor
        rows of the offline items below it (and its own when it is local) and its local-path record. Sends
        nothing and does not rewrite the item's own offline row (DBWrapper::moveOfflineFile). An item or a folder
        that was deleted is left as it is: returns whether the item was moved. */
    bool moveMediaFile (VTMediaLibFile* item, VTMediaLibFile* folder);

    /** The item was deleted from the library (by the user here, or found gone by a scan): a later change of it,
        such as a move through a reference held from before, leaves it deleted. A deletion notes its items under
        m_deletionLock before they leave their places, and a move checks and moves under it, so a move either
        comes first and the deletion then takes the item out of its new place, or finds it deleted. */
    bool isDeletedItem (VTMediaLibFile* item) const;

    /** The user's move of items into a folder: local items at once, cloud items into a cloud folder through
        addFilesToFolderAsync; an item already in the folder, the folder itself, a folder that would go below
        itself and cloud items aimed at a local folder are left alone. Then every list model is told and the
        offline synchronisation is armed. Message thread. */
    void moveMediaContentItems (const juce::Array<VTMediaLibFile*>& items, VTMediaLibFile* folder);

    /** Starts the task "addFilesToFolderAsync" that asks the service to move the cloud items into the folder
        and moves them here once it agreed; items the service did not take get their earlier state back. */
    std::shared_ptr<VTServerTask> addFilesToFolderAsync (juce::Array<VTMediaLibFile*> items, VTMediaLibFile* folder);

    /** Sets the synced flag of each folder that has another value: creates its directory (inside the user's
        folder only), tells its listeners and stores it. Then arms the offline synchronisation. */
    void syncFolders (const juce::Array<VTMediaLibFile*>& folders, bool synced);

    /** The pack or collection changed membership (the items of the wire ids joined it, or left it with
        `remove`): stores its offline item count and its record, then updates, notifies and stores the items.
        The pack's fields are read and written under packListLock, the lock of the packs manager that calls
        (SoundPacksManager::m_packListLock, which its own writers hold): handed in, it is held even while that
        manager is being deleted and no longer found as the instance. */
    void updateSoundsBinds (std::shared_ptr<VTSoundPack> pack, const juce::Array<long long>& ids, bool remove,
                            const juce::CriticalSection& packListLock);

    /** Gives the items the pack's picture (those of a collection only when they belong to no pack), tells them,
        and stores their records. The pack's type is read under packListLock (as for updateSoundsBinds). */
    void showPackImage (const std::shared_ptr<VTSoundPack>& pack, const juce::Array<VTMediaLibFile*>& items,
                        const juce::CriticalSection& packListLock);

    // Helpers of the above.
    std::shared_ptr<VTServerTask> startEditTask (std::function<bool (VTServerTask*)> job, const juce::String& name);
    /** Stores each item's current fields where they live: a local item in its own record (a sound source in its
        sound-source row), a cloud item through `send` or, when that fails, as an offline edit. Blocks. */
    void storeItemEdits (const juce::Array<VTMediaLibFile*>& items, const std::function<bool (VTMediaLibFile*)>& send);
    bool runFolderMoveJob (const juce::Array<VTMediaLibFile*>& items, VTMediaLibFile* folder);
    void updateOfflineRoot (VTMediaLibFile* item);
    /** Takes the item out of every category's list, telling none of them (notifyListModels tells them). */
    /** Takes the item out of every category list; with keepInSearches, not out of one that holds a search. */
    void removeFromListModels (VTMediaLibFile* item, bool keepInSearches = false);
    /** Tells every category's list of a change of the whole list: at once on the message thread, else posted. */
    void notifyListModels();
    /** Tells the lists that may show the item (every category's and its parent's content list) that it changed,
        so that they place it again by its sort: at once on the message thread, else posted. */
    void notifyListsShowing (VTMediaLibFile* item);
    // ---- End of item edits, folders and moves ----

    //==============================================================================
    // ---- Import of local files and previews ---- (MediaLibManagerImport.cpp)
public:
    /** Queues the import of the files and folders into the target folder item as one task on the task queue
        and returns at once. The first follow-up learns the new items as soon as they exist, the second once
        the import, and the upload it starts when uploads are on and the service is reachable, are over. */
    void addFilesAsync (const juce::Array<juce::File>& files, VTMediaLibFile* target, const juce::Array<int>& tagIds,
                        std::shared_ptr<PostImportTask> first, std::shared_ptr<PostImportTask> second);

    /** Makes local items of the files (the last first) in the target and returns those made directly in it;
        hidden files leave the caller's list. The caller holds m_offlineSyncLock. A null target does nothing.
        Stops between two files when the running task is asked to stop. */
    juce::Array<VTMediaLibFile*> addFilesOffline (juce::Array<juce::File>& files, VTMediaLibFile* target, juce::Array<int> tagIds,
                                                  ImportFolderOption option, double& progress);

    /** Makes a local item of one file or folder under the parent (a folder's content as the option says), with
        tags, key and tempo from its name, stores it and registers it; an instrument preset goes through the
        preset import. Links are followed only inside the given file's tree, and each folder is taken once.
        An item that the database does not store is left out and reported. The caller holds m_offlineSyncLock. */
    void createOfflineFile (const juce::File& file, VTMediaLibFile* parent, juce::Array<VTMediaLibFile*>* created,
                            juce::Array<VTMediaLibFile*>& all, ImportFolderOption option, int total, double& progress,
                            juce::Array<int> tagIds);

    /** Adds the file identifiers (inode numbers) of the items that the library knows in the folder item: its
        content and the downloaded items below it whose file exists (factory items left out). */
    void getSubFilesLocalIds (VTMediaLibFile* folder, std::unordered_set<unsigned long long>& ids);

    /** Queues a task that makes the WAV recordings the previews of the downloaded items named like them,
        reports the recordings that fit no item, and uploads the items that got a preview. */
    void importPreviewsAsync (juce::Array<juce::File> files);

private:
    struct ImportWalk;

    bool runImportJob (juce::Array<juce::File> files, VTMediaLibFile* target, juce::Array<int> tagIds,
                       std::shared_ptr<PostImportTask> first, std::shared_ptr<PostImportTask> second, MediaLibPullTask* task);
    juce::Array<int> tagIdsOfName (const juce::String& name, const juce::Array<int>& given);
    void createOfflineItem (const juce::File& file, VTMediaLibFile* parent, juce::Array<VTMediaLibFile*>* created,
                            juce::Array<VTMediaLibFile*>& all, ImportFolderOption option, int total, double& progress,
                            juce::Array<int> tagIds, ImportWalk& walk);
    bool registerOfflineItem (VTMediaLibFile* item, VTMediaLibFile* parent, const juce::Array<juce::String>& componentNames,
                              const juce::File& file, bool isRecord);
    void runPreviewImportJob (const juce::Array<juce::File>& files);
    // ---- End of import of local files and previews ----

    //==============================================================================
    // ---- Offline synchronisation ----
public:
    /** The job of m_offlineSyncTask, on the task panel's thread. False at once, with nothing changed, when the
        service cannot be reached. Otherwise: rebuilds lost pack records (repairPackRecords), then, under
        m_offlineSyncLock, offers the offline tags to the service, uploads the work list (when uploads of media
        are on) and pushes the pending edits; true. */
    bool runOfflineSyncJob (VTServerTask* task);

    /** True while items are known as downloaded and the database holds no pack mapping. */
    bool needsPackRecordRepair();

    /** When needsPackRecordRepair: asks the service for the downloaded items' folder contents and components
        and records the packs and pack mappings of those that belong to a pack. The downloaded list is copied
        and let go before the request (the folder contents are entered under m_loadLock, which comes first). */
    void repairPackRecords (VTServerTask* task);

    /** Records the pack sounds whose files an earlier download left in the user's folder without their records
        (the database could not be written then), with the service's details of each, and counts them in their
        packs. */
    void recordPackFilesWithoutRecords (MediaLibPullTask* task);

    /** Offers every offline tag to the service; one it does not take stays offline for the next run. */
    void pushOfflineTags (VTServerTask* task);

    /** What a synchronisation uploads: the local items that belong in the cloud (the synced ones, the content
        of synced folders, instrument presets while uploads of media are on), then the downloaded items whose
        file or preview changed here. */
    juce::Array<VTMediaLibFile*> offlineSyncWorkList();

    /** Pushes the pending edits, the last first: the full edit, or for a user without the factory right only
        the favourite flag of factory and shared items. An edit leaves the list and the table only when the
        service clearly took it. */
    void pushPendingEdits (VTServerTask* task);

    /** The user setting "uploadMedia"; on when never set. */
    bool isUploadMediaOn();

    // ---- End of offline synchronisation ----
    //==============================================================================

public:
    //==============================================================================
    // ---- Library scan, deletion and item permissions ----
    // (MediaLibManagerScan.cpp, MediaLibManagerDeletion.cpp)

    /** Starts the task "deleteFilesAsync" (kept in m_runningTasks) that deletes the items: offline items leave
        the library; items of the service that the user may change are deleted on the service and, once the
        service has confirmed it, here; the others only lose their local copy. Files are deleted only inside the
        user's folder; an offline item's file elsewhere stays and is recorded as untracked. When the service
        does not delete an item, the item stays, the task fails with one line per such item and an alert lists
        them. Any thread. */
    std::shared_ptr<VTServerTask> deleteFilesAsync (juce::Array<VTMediaLibFile*> items);

    /** Forgets the downloaded copies of items of the service: the components only they use, their database
        records, their entries in m_downloadedFiles and in the packs that count them. On the caller's thread. */
    void removeDownloaded (const juce::Array<VTMediaLibFile*>& items);

    /** The signed-in user's right to edit or delete the item on the service: a factory item only with
        permissions 2, any other item only for its owner. Any thread. */
    static bool checkCreatorFilePermissions (VTMediaLibFile* item);

    /** The signed-in user's profile (the one UserInfoManager keeps, which it registers as signed in), without
        making the profile keeper. */
    static std::shared_ptr<VTUser> currentProfile();

    /** The title of the alert that lists the items the service did not delete. */
    static const char* const deleteFailedTitle;

    /** Guards m_untrackedFiles: a deletion adds to it while a scan reads it. */
    juce::CriticalSection m_untrackedLock;
    /** Guards m_offlineDirs: the scan adds to it while the folder watcher reads it. */
    juce::CriticalSection m_offlineDirsLock;

private:
    /** A change of an item that the service confirmed. */
    enum class ConfirmedChange
    {
        none,
        moved,
        deleted
    };
    /** Notes that the service confirmed this change of the item of this id. */
    void noteConfirmedChange (juce::int64 id, ConfirmedChange change);
    /** How many changes the service has confirmed so far: taken before a list is asked for. */
    juce::uint64 changesConfirmed() const;
    /** The last change of the item of this id that the service confirmed after `since` (a count of
        changesConfirmed()). An answer asked for before then may have been made before the change: it still lists
        the item as it was. */
    ConfirmedChange changeConfirmedSince (juce::int64 id, juce::uint64 since) const;

    bool runDeleteJob (juce::Array<VTMediaLibFile*> items, VTServerTask* task);
    /** Notes the items and what lies below them among the deleted ones, under m_deletionLock, before they leave
        their places in the library. */
    void markDeleted (const juce::Array<VTMediaLibFile*>& items);
    bool deleteOnService (const VTMediaLibFile& item);
    void forgetDeletedItem (VTMediaLibFile* item, const juce::File& userFolder);
    void recordUntracked (VTMediaLibFile* item, const juce::File& file);
    void forgetOfflineRoots (const juce::Array<VTMediaLibFile*>& items);
    void followMovedItem (VTMediaLibFile* item, const juce::File& newFile, juce::Array<VTMediaLibFile*>& renamed,
                          const std::function<void (VTMediaLibFile*)>& store);
    void markGoneItem (VTMediaLibFile* item, juce::Array<VTMediaLibFile*>& goneOffline,
                       juce::Array<VTMediaLibFile*>& gonePermitted, juce::Array<VTMediaLibFile*>& goneOther);
    /** Imports the entries of the folders' directories that no item holds, and walks the folders' local
        sub-folders the same way: an import stopped part-way (a killed process, a full disk) leaves entries
        out at any depth. Gives the items made right under the walked folders. */
    juce::Array<VTMediaLibFile*> importNewFolderEntries (const juce::Array<VTMediaLibFile*>& folders);
    void takeOverSoundSources();
    void takeOverInstrumentPresets();
    juce::Array<VTMediaLibFile*> importIntoFolder (juce::Array<juce::File>& entries, VTMediaLibFile* folder);
    void sendRenamedItems (juce::Array<VTMediaLibFile*> items);

    /** Guards the two below. */
    mutable juce::CriticalSection m_confirmedChangesLock;
    /** The moves and deletions the service confirmed, counted. */
    juce::uint64 m_confirmedChangeCount = 0;
    /** The id of each item the service confirmed a move or a deletion of: the last such change, with the count it
        reached. */
    std::unordered_map<juce::int64, std::pair<ConfirmedChange, juce::uint64>> m_confirmedChanges;

    // End of library scan, deletion and item permissions.
    //==============================================================================

private:
    MediaLibManager();

    /** Starts the load of the popular sounds' list model (the home page's), the service's first page sorted by
        popularity: at the start and when the service is reached again. */
    void loadPopularSounds();

    friend class juce::SingletonHolder<MediaLibManager, juce::CriticalSection, false>;

    /** What a pull task's job and the pull tasks' notifications reach the manager through: once the manager
        is being deleted, jobs that have not started yet do nothing and notifications find nobody. Shared by
        every pull task's job, so it outlives the manager while any of them exists. */
    struct PullTaskGate : public VTServerTask::Listener
    {
        juce::ReadWriteLock lock;
        MediaLibManager* manager = nullptr;

        void taskFinished (std::shared_ptr<VTServerTask> task) override;
        void taskAborted (std::shared_ptr<VTServerTask> task) override;
    };

    /** Registers the manager as the model layer's tag lookup while it lives. */
    struct TagLookupHook : public TagLookup
    {
        MediaLibManager& owner;
        explicit TagLookupHook (MediaLibManager& m) : owner (m) { }
        std::shared_ptr<VTMediaLibTag> accessTagByID (int id) override { return owner.accessTagByID (id); }
    };

    /** What the folder watcher asks of the manager: the folders to watch and a library scan. */
    struct WatcherHook : public FileSystemWatcher::Library
    {
        MediaLibManager& owner;
        explicit WatcherHook (MediaLibManager& m) : owner (m) { }
        juce::StringArray getFoldersToWatch() override;
        void requestLibraryScan() override;
    };

    bool runStorageInfoJob();
    bool runUserInfoJob();
    bool runLoadTagsJob();
    /** The tag task's first step: puts the stored tag list and this computer's own tags in the list; false when the
        task was asked to stop first. */
    bool readStoredTags();
    /** For the readings of tag texts on the tag task's thread: stops them once the task is asked to stop. */
    JsonTextReader::StopCheck tagTextStop() const;
    /** Waits until the stored tag list is in the list; false when shouldStop said so first. */
    bool waitForStoredTags (const std::function<bool()>& shouldStop) const;
    bool runLoadDownloadedSoundsJob (VTServerTask* task);
    bool runLoadMoveToFoldersJob (VTServerTask* task);
    void postLocalAnswer (MediaLibListModel& model, const juce::Array<VTMediaLibFile*>& collected,
                          const MediaLibFilterModel& filter, const MediaLibListModel::LoadMark* asked);
    void postCloudAnswer (MediaLibListModel& model, const juce::Array<VTMediaLibFile*>& collected,
                          const MediaLibFilterModel& filter, const MediaLibListModel::LoadMark* asked, bool fromService,
                          int page, bool lastOrFailed, bool failed);
    void gatherLocalPart (const MediaLibFilterModel& filter, juce::Array<VTMediaLibFile*>& collected);
    void selectDownloaded (const MediaLibFilterModel& filter, juce::Array<VTMediaLibFile*>& collected);
    void runBindJob (juce::Array<VTMediaLibFile*> items, juce::Array<std::shared_ptr<VTMediaLibTag>> tags, bool bind);
    bool deleteTagNow (const std::shared_ptr<VTMediaLibTag>& tag);
    void waitForTagsTask() const;
    bool isPendingEdit (VTMediaLibFile* item);
    static bool isIdle (const std::shared_ptr<VTServerTask>& task);

    std::shared_ptr<PullTaskGate> m_pullTaskGate;
    std::unique_ptr<TagLookupHook> m_tagLookupHook;
    std::unique_ptr<WatcherHook> m_watcherHook;
    /** The list proxies' page requests (a search typed, the next page) reach the manager through it while it lives. */
    std::unique_ptr<ManagersLoader> m_listLoader;

    static juce::SingletonHolder<MediaLibManager, juce::CriticalSection, false> singletonHolder;
};

/** The keys of the tags found by getTagByName for each name, in order; unknown names are skipped and a tag
    found twice is listed twice. */
juce::Array<int> getTagsIdByNames (MediaLibManager& manager, const juce::StringArray& names);
