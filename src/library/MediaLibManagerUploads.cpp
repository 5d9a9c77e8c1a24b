// Uploads of the media library manager: the upload task, the transfer run with its pool and retries, the
// planning of folders and files, and the upload of one file (registration, transfer of the bytes to the
// signed address, confirmation).
#include "library/MediaLibManager.h"

#include "core/VTJson.h"
#include "core/VTLogger.h"
#include "database/DBWrapper.h"
#include "library/ContentTypes.h"
#include "library/LibraryFiles.h"
#include "library/SoundPacksManager.h"
#include "library/TransferRules.h"
#include "model/UpDownThread.h"
#include "model/VTUser.h"
#include "server/CurlShare.h"
#include "server/LogRedaction.h"
#include "server/OnlineChecker.h"
#include "server/VTAPI.h"

#include <cstdio>
#include <cstring>

namespace
{
bool isStopped (VTServerTask* task)
{
    return task == nullptr || task->m_aborted || task->shouldExit() || juce::Thread::currentThreadShouldExit();
}

void addParam (VTAPI::Params& params, const juce::String& name, const juce::String& value)
{
    params.insert ({ name, { value, PostFormPartType::TextPart } });
}

bool isOnline()
{
    return OnlineChecker::getInstance()->isOnline();
}

/** The answer to the PUT of an upload's bytes: a status and a few lines. Bounded, so that an answer that never
    ends (or trickles, which the low-speed limit lets through) fails its attempt: in size, and in time from its
    final status line (the bytes have been taken by then) to its end. */
struct PutAnswer
{
    static constexpr size_t maxBytes = 64 * 1024;

    VTHttpProgress* progress = nullptr;
    juce::uint32 answerMs = 0;
    size_t received = 0;
    /** The millisecond counter at the final status line; 0 before. */
    juce::uint32 startedAt = 0;
    bool tooLarge = false;
    bool tooLong = false;

    bool take (size_t bytes) noexcept
    {
        received += bytes;
        tooLarge = received > maxBytes;
        return !tooLarge;
    }
};

size_t takeAnswerHeader (char* data, size_t size, size_t count, void* context) noexcept
{
    auto& answer = *static_cast<PutAnswer*> (context);
    const auto bytes = size * count;

    // "HTTP/1.1 100 Continue" is an interim answer that asks for the bytes: the answer proper starts after them.
    if (answer.startedAt == 0 && bytes > 5 && std::memcmp (data, "HTTP/", 5) == 0)
    {
        const auto* space = static_cast<const char*> (std::memchr (data, ' ', bytes));
        const bool interim = space != nullptr && space + 1 < data + bytes && space[1] == '1';

        if (!interim)
            answer.startedAt = juce::jmax ((juce::uint32)1, juce::Time::getMillisecondCounter());
    }

    return answer.take (bytes) ? bytes : 0;
}

/** Its body says nothing the status does not: it is dropped (left unset, libcurl would write it on the standard
    output). */
size_t dropAnswer (void*, size_t size, size_t count, void* context) noexcept
{
    return static_cast<PutAnswer*> (context)->take (size * count) ? size * count : 0;
}

int putProgress (void* context, curl_off_t downloadTotal, curl_off_t downloadNow, curl_off_t uploadTotal,
                 curl_off_t uploadNow) noexcept
{
    auto& answer = *static_cast<PutAnswer*> (context);

    if (answer.startedAt != 0 && juce::Time::getMillisecondCounter() - answer.startedAt > answer.answerMs)
    {
        answer.tooLong = true;
        return 1;
    }

    return staticUploadProgress (answer.progress, downloadTotal, downloadNow, uploadTotal, uploadNow);
}

int currentPermissions()
{
    // The profile that UserInfoManager keeps is the one registered as signed in.
    auto user = VTUser::getSignedInUser();
    return user != nullptr ? user->permissions.load() : 0;
}

/** Wakes the transfer run's wait as soon as a sub-task ends or the run is aborted. The tasks also tell it through
    messages posted to the message thread, which may be inside it when it is removed: it goes on that thread
    (releaseOnMessageThread), never on the transfer's. */
struct SubTaskWaker : public VTServerTask::Listener
{
    void taskFinished (std::shared_ptr<VTServerTask>) override { event.signal(); }
    void taskAborted (std::shared_ptr<VTServerTask>) override { event.signal(); }

    juce::WaitableEvent event;
};

/** Lets the waker go on the message thread once it has been removed from every task: the notifications posted
    to it before (run first, in order) have been delivered, and later ones no longer find it. Without a message
    loop nothing can be delivered to it, and it goes at once. */
void releaseOnMessageThread (std::shared_ptr<SubTaskWaker> waker)
{
    juce::MessageManager::callAsync ([kept = std::move (waker)] {});
}

/** Waits until the pool has no job left or the task is stopped; then empties the pool, interrupting what
    still runs. */
void waitForPool (MediaLibPullTask* task, SubTaskWaker& waker)
{
    auto lastWake = juce::Time::getMillisecondCounter() - 10000;

    while (task->m_threadPool != nullptr)
    {
        const int jobs = task->m_threadPool->getNumJobs();

        if (jobs <= 0 || isStopped (task))
        {
            task->m_threadPool->removeAllJobs (true, -1);
            return;
        }

        // Just after a sub-task ended the pool still counts it for a moment: look again soon.
        const bool justWoken = juce::Time::getMillisecondCounter() - lastWake < 200;

        if (waker.event.wait (justWoken ? 5 : 1000))
            lastWake = juce::Time::getMillisecondCounter();
    }
}
} // namespace

//==============================================================================
juce::String MediaLibManager::getContentType (const juce::String& extension)
{
    return contentTypeForExtension (extension);
}

//==============================================================================
void MediaLibManager::uploadFiles (juce::Array<VTMediaLibFile*> items)
{
    // A cloud item can only be sent from its downloaded copy: one without a file is not offered at all.
    items.removeIf ([] (VTMediaLibFile* item) { return item == nullptr || !UploadRules::isOfferable (*item); });

    if (items.isEmpty())
        return;

    auto task
        = makePullTask ([this, items] (VTServerTask* t) { return runUploadJob (items, static_cast<MediaLibPullTask*> (t)); },
                        MediaLibPullTask::UPLOAD);
    addPullTask (task);
}

void MediaLibManager::uploadRequested (const juce::Array<VTMediaLibFile*>& items)
{
    const auto left = UploadRules::stillToSend (items);

    if (!left.isEmpty())
        uploadFiles (left);
}

void MediaLibManager::keepForUpload (const juce::Array<VTMediaLibFile*>& items)
{
    if (items.isEmpty())
        return;

    // Not on the task queue: the import that made the items may hold it for its whole upload, and the request is
    // to be kept while that runs.
    startRunningTask (std::make_shared<VTServerTask> (
        [this, items] (VTServerTask*)
        {
            juce::Array<VTMediaLibFile*> marked;
            {
                // An upload turns a local item into a cloud one under this lock: an item is marked and its local
                // row written while it is still local.
                const juce::ScopedLock sl (m_fileIdLock);

                for (auto* file : UploadRules::localFilesBelow (items))
                {
                    if (!file->m_local || file->m_synced)
                        continue;

                    file->updateFields ([] (VTMediaLibFile::Data& d) { d.synced = true; });
                    marked.add (file);
                }

                m_db->updateOfflineFiles (marked);
            }

            if (!marked.isEmpty())
                m_offlineSyncTimer.arm (200);

            return true;
        },
        "keepForUpload"));
}

bool MediaLibManager::runUploadJob (juce::Array<VTMediaLibFile*> items, MediaLibPullTask* task)
{
    if (!isOnline())
        return false;

    for (auto* item : items)
    {
        // Files may have gone since the selection: such an item is left as it is.
        if (item->m_local || !UploadRules::isOfferable (*item))
            continue;

        const auto file = item->getItemAsFile();
        const auto contentDigest = LibraryFiles::sha256Of (file);
        const auto previewFile = item->getPreviewFile();
        const auto previewDigest = previewFile.existsAsFile() ? LibraryFiles::sha256Of (previewFile) : juce::String();

        // List loads may be refreshing the service's digests meanwhile: compared on a copy.
        if (const auto d = item->snapshot();
            contentDigest == d.hash && (previewDigest.isEmpty() || previewDigest == d.previewHash))
            continue;

        const auto status = UploadRules::fileStatus (file);
        // List loads copy the item meanwhile (to store it, to compare it with the service's): the new values
        // are written under its lock.
        item->updateFields (
            [&] (VTMediaLibFile::Data& d)
            {
                d.localHash = contentDigest;
                d.localModifiedTime = VTTime (status.modifiedMs);
                d.localSize = status.size;
                d.localPreviewHash = previewDigest;
            });

        if (item->m_mainType == MediaMainType::SoundSource)
            m_db->updateSoundSource (item->getSoundSource());
        else
            m_db->addDownloadedSounds ({ item });
    }

    items.removeIf ([] (VTMediaLibFile* item) { return !item->m_local && !UploadRules::isOfferable (*item); });
    addFiles (items, task);

    // The task may outlive the manager that owns the items (the task queue lets it go later): once its job is
    // done, it keeps no pointer to them.
    {
        const juce::ScopedLock sl (task->m_finishedLock);
        task->m_files.clear();
    }

    return true;
}

void MediaLibManager::addFiles (const juce::Array<VTMediaLibFile*>& items, MediaLibPullTask* task)
{
    for (auto* item : items)
        item->setFileState (MediaFileState::Uploading, true);

    task->setMessage ("Preparing upload", VTIcomoonIcons::NONE);
    processAndUploadFiles (items, task);

    juce::int64 total = 0;

    for (auto* item : items)
    {
        if (item->m_isFolder)
        {
            item->getContentFilesSize (total, true);
            continue;
        }

        if (!UploadRules::needsUpload (*item))
            continue;

        total += item->m_size;

        bool hasComponents = false;
        {
            const juce::ScopedLock sl (item->m_contentLock);
            hasComponents = !item->m_components.isEmpty();
        }

        if (hasComponents)
            total += item->sizeAndNumOfLocalComponents (false).first;
    }

    task->m_totalDataSize = (unsigned long long)juce::jmax ((juce::int64)0, total);
    task->m_files = items;

    auto wakerHolder = std::make_shared<SubTaskWaker>();
    auto& waker = *wakerHolder;
    task->addListener (&waker);
    int planned = 0;

    {
        const juce::ScopedLock sl (task->m_subTasksLock);
        planned = task->m_subTasks.size();
        task->m_numOfSubTasks = (unsigned long long)planned;

        for (auto& subTask : task->m_subTasks)
            subTask->addListener (&waker);

        if (planned > 0)
        {
            if (task->m_threadPool == nullptr)
                task->m_threadPool = std::make_unique<juce::ThreadPool> (juce::jmin (juce::SystemStats::getNumCpus(), planned));

            for (auto& subTask : task->m_subTasks)
                task->m_threadPool->addJob (subTask.get(), false);
        }
    }

    task->setMessage (juce::String (task->m_taskType == MediaLibPullTask::UPLOAD ? "Uploading " : "Downloading ")
                          + juce::String (planned) + (planned >= 2 ? " files" : " file"),
                      VTIcomoonIcons::NONE);

    waitForPool (task, waker);

    for (int pass = 0; pass < 5; ++pass)
    {
        if (isStopped (task) || task->getNumOfFailedSubTasks() <= 0)
            break;

        while (!isStopped (task) && !isOnline())
            juce::Thread::sleep (2000);

        if (isStopped (task))
            break;

        task->resetFailedSubTasks();
        waitForPool (task, waker);
    }

    task->setMessage ("Finalizing", VTIcomoonIcons::NONE);

    juce::StringArray errors;
    {
        const juce::ScopedLock sl (task->m_finishedLock);

        for (auto& subTask : task->m_finishedSubTasks)
            if (subTask->m_failed && !subTask->m_errorText.isEmpty())
                errors.add (subTask->m_errorText.get());
    }

    for (const auto& error : errors)
        groupAlertMessages ("Server error", error, task->m_cancelId.get(), ErrorMessage::Upload);

    for (auto* item : items)
        item->clearFileState (true);

    int numSubTasks = 0;
    {
        const juce::ScopedLock sl (task->m_subTasksLock);
        numSubTasks = task->m_subTasks.size();
    }

    if (task->getNumOfFailedSubTasks() < numSubTasks)
    {
        if (m_storageInfoTask != nullptr)
            m_storageInfoTask->start();

        {
            const juce::ScopedLock sl (m_alerts.getLock());
            ErrorMessage notice;
            notice.errorText = "Files import";
            notice.fileName = "New files have been imported to your sound Library";
            notice.type = ErrorMessage::Upload;
            m_alerts.queueNotification (notice);
        }

        // Not made here: this task may end while the manager is being deleted, and a packs manager made now would
        // ask for this one and wait for its deletion. A packs manager synchronises its offline changes when made.
        if (auto* packs = SoundPacksManager::getInstanceWithoutCreating())
            packs->syncOfflineChanges();
    }

    task->removeListener (&waker);

    {
        const juce::ScopedLock sl (task->m_finishedLock);

        {
            const juce::ScopedLock sl2 (task->m_subTasksLock);

            for (auto& subTask : task->m_subTasks)
                subTask->removeListener (&waker);

            task->m_subTasks.clear();
        }

        task->m_finishedSubTasks.clear();
        task->m_threadPool.reset();
    }

    releaseOnMessageThread (std::move (wakerHolder));
}

namespace
{
/** The item was registered by the service where it lay when it was sent (`sentParent`). A move made meanwhile
    reached only this computer, the item being local then: the service is told of it now that the item is its own.
    A move into a folder the service does not know yet waits for that folder's own upload. */
void tellMoveMadeMeanwhile (MediaLibManager& manager, VTMediaLibFile* item, VTMediaLibFile* sentParent)
{
    if (auto* parent = item->getParent(); parent != sentParent && parent != nullptr && !parent->m_local && !item->m_local)
        manager.addFilesToFolderAsync ({ item }, parent);
}
} // namespace

//==============================================================================
void MediaLibManager::processAndUploadFiles (juce::Array<VTMediaLibFile*> items, MediaLibPullTask* task)
{
    for (auto* item : items)
    {
        if (UploadRules::parentIsLocal (*item))
        {
            juce::Array<VTMediaLibFile*> ancestors;

            for (auto* a = item->getParent(); a != nullptr && a->m_local; a = a->getParent())
                ancestors.insert (0, a);

            for (auto* ancestor : ancestors)
            {
                // The service lists the folder once made: list loads wait until it is known by its cloud id.
                auto* sentParent = ancestor->getParent();
                juce::int64 id = 0;
                {
                    const juce::ScopedLock loadsHeld (m_loadLock);
                    id = createFolder (ancestor->m_title, UploadRules::parentReference (*ancestor), UploadRules::tagIds (*ancestor));
                    updateFileIdAndState (ancestor, id, {});
                }

                if (id > 0)
                    tellMoveMadeMeanwhile (*this, ancestor, sentParent);
            }
        }

        if (UploadRules::parentIsLocal (*item) || !UploadRules::needsUpload (*item))
            continue;

        if (item->m_isFolder)
        {
            auto* sentParent = item->getParent();
            juce::int64 id = 0;
            {
                const juce::ScopedLock loadsHeld (m_loadLock);
                id = createFolder (item->getItemAsFile().getFileName(), UploadRules::parentReference (*item),
                                   UploadRules::tagIds (*item));
                updateFileIdAndState (item, id, {});
            }

            if (id > 0)
            {
                tellMoveMadeMeanwhile (*this, item, sentParent);
                juce::Array<VTMediaLibFile*> content;
                {
                    const juce::ScopedLock sl (item->m_contentLock);
                    content = item->m_content;
                }

                processAndUploadFiles (content, task);
            }

            continue;
        }

        juce::String componentError;
        loadOfflineComponents (item, componentError);

        auto subTask = std::make_shared<UpDownThread> (
            [componentError, this, item] (VTServerTask* t)
            {
                if (componentError.isNotEmpty())
                {
                    t->m_errorText = componentError;
                    return false;
                }

                const bool ok = uploadWithSubComponents (t, item);
                item->setProgress (-1.0f, juce::sendNotificationAsync);
                return ok;
            },
            item->m_title, task, item);

        subTask->setFilename (item->m_title, juce::dontSendNotification);
        juce::int64 size = item->m_size;
        item->getContentFilesSize (size, true);
        subTask->m_totalDataSize = (unsigned long long)juce::jmax ((juce::int64)0, size);
        subTask->addListener (task);

        const juce::ScopedLock sl (task->m_subTasksLock);
        task->m_subTasks.add (subTask);

        if (task->m_threadPool != nullptr)
            task->m_threadPool->addJob (subTask.get(), false);
    }
}

bool MediaLibManager::uploadWithSubComponents (VTServerTask* task, VTMediaLibFile* item)
{
    juce::Array<VTMediaLibFile*> components;
    {
        const juce::ScopedLock sl (item->m_contentLock);
        components = item->m_components;
    }

    for (auto* component : components)
        if (!uploadWithSubComponents (task, component))
            return false;

    if (isStopped (task))
        return false;

    if (!UploadRules::needsUpload (*item))
        return true;

    const auto localHash = LibraryFiles::sha256Of (item->getItemAsFile());
    item->updateFields ([&localHash] (VTMediaLibFile::Data& d) { d.localHash = localHash; });

    juce::var result;
    juce::String error;
    std::unique_ptr<juce::ScopedLock> loadsHeld;
    // The service files the item where it lay when it was sent.
    auto* sentParent = item->getParent();

    if (!uploadMediaFile (task, item, result, error, loadsHeld))
    {
        VTLogger::writeToLog ("failed to upload file : " + item->getItemAsFile().getFullPathName() + " " + error,
                              LogLevel::Error);
        task->m_errorText = error;
        return false;
    }

    const auto id = (juce::int64)result["id"];

    // The service took the file but named no item: the upload did not happen as far as the library knows.
    if (id <= 0)
    {
        error = UploadRules::nameOf (*item) + ": the service returned no id for the file";
        VTLogger::writeToLog ("failed to upload file : " + item->getItemAsFile().getFullPathName() + " " + error,
                              LogLevel::Error);
        task->m_errorText = error;
        return false;
    }

    const auto hash = result["hash"].toString();

    if (item->m_viewable)
    {
        updateFileIdAndState (item, id, hash);
        item->setProgress (-1.0f, juce::sendNotificationAsync);
        tellMoveMadeMeanwhile (*this, item, sentParent);
        return true;
    }

    const juce::ScopedLock sl (m_fileIdLock);
    const auto oldId = item->m_id.load();
    const auto oldWireId = item->getLookupId();
    const bool wasLocal = item->m_local;
    item->m_id = id;
    item->updateFields ([&hash] (VTMediaLibFile::Data& d) { d.hash = hash; });
    item->m_local = false;

    if (wasLocal)
        forgetLocalWireId (item, oldWireId, oldId);

    return true;
}

//==============================================================================
bool MediaLibManager::uploadMediaFile (VTHttpProgress* progress, VTMediaLibFile* item, juce::var& result, juce::String& error,
                                       std::unique_ptr<juce::ScopedLock>& loadsHeld)
{
    const auto title = item->m_title;
    const auto file = item->getItemAsFile();
    // Every failure names the file, also one whose title is empty.
    const auto name = UploadRules::nameOf (*item);

    // Only a file of the user's own library, or one the user imported from where it lies, is ever sent.
    if (!UploadRules::isUsableSource (*item, file))
    {
        error = name + " : invalid local file";
        return false;
    }

    juce::Array<VTMediaLibFile*> components;
    {
        const juce::ScopedLock sl (item->m_contentLock);
        components = item->m_components;
    }

    juce::Array<juce::var> componentIds;

    for (auto* component : components)
    {
        if (component->getLookupId() <= 0)
        {
            error = name + ": some of components was not uploaded";
            return false;
        }

        componentIds.add (component->getLookupId());
    }

    const auto contentType = getContentType (file.getFileExtension());

    auto* soundfile = new juce::DynamicObject();
    juce::var soundfileVar (soundfile);
    soundfile->setProperty ("filename", file.getFileName());
    soundfile->setProperty ("hash", item->m_localHash);
    soundfile->setProperty ("size", UploadRules::fileStatus (file).size);
    soundfile->setProperty ("content-type", contentType);
    soundfile->setProperty ("filetype", UploadRules::fileTypeOf (*item));
    soundfile->setProperty ("is_viewable", item->m_viewable);
    soundfile->setProperty ("title", title);
    soundfile->setProperty ("root_pack_id", item->m_rootPackId);

    if (!componentIds.isEmpty())
        soundfile->setProperty ("consists_of", componentIds);

    const int permissions = currentPermissions();
    auto* options = new juce::DynamicObject();
    juce::var optionsVar (options);
    options->setProperty ("soundfile_parent", UploadRules::uploadParent (*item, permissions));
    options->setProperty ("soundfile_key", "");

    VTAPI::Params params;
    addParam (params, "soundfile", juce::JSON::toString (soundfileVar, true));
    addParam (params, "options", juce::JSON::toString (optionsVar, true));

    if (item->m_mainType == MediaMainType::SoundSource)
    {
        const auto name = SOUND_SOURCE_TYPE_TO_STRING.find (item->m_soundSourceType);

        if (name != SOUND_SOURCE_TYPE_TO_STRING.end())
            if (auto tag = getTagByName (name->second))
                addParam (params, "styles[]", juce::String (tag->offline ? -tag->id : tag->id));
    }

    for (auto id : UploadRules::tagIds (*item))
        addParam (params, "styles[]", juce::String (id));

    try
    {
        const auto endpoint = permissions == 2 ? VTAPI::uploadFactoryFile : VTAPI::uploadFile;
        const auto answer = VTJson::parse (VTAPI::call (endpoint, {}, params, nullptr));

        if (!(bool)answer["success"])
        {
            error = name + ": " + answer["error"].toString();
            return false;
        }

        if ((bool)answer["exists"])
        {
            result = answer["file"];

            if (item->m_mainType == MediaMainType::Instruments || item->m_mainType == MediaMainType::SoundSource
                || !componentIds.isEmpty())
            {
                VTAPI::Params bind;

                for (const auto& id : componentIds)
                    addParam (bind, "consists_of[]", id.toString());

                if (bind.empty())
                    addParam (bind, {}, {});

                VTAPI::call (VTAPI::editSound, { result["id"].toString() }, bind, nullptr);
            }

            progress->progressCallback ((double)item->m_size, (double)item->m_size);
            progress->progressCallback (-1.0, -1.0);
            return true;
        }

        const auto signedUrl = answer["signedUrl"].toString();

        // Neither a known file nor a place to send it: nothing was uploaded.
        if (signedUrl.isEmpty())
        {
            error = name + ": the service gave no address to upload the file to";
            return false;
        }

        putFile (signedUrl, file, contentType, progress);

        // Once confirmed, the service lists the file: list loads wait until the caller has made it a cloud item.
        loadsHeld = std::make_unique<juce::ScopedLock> (m_loadLock);

        VTAPI::Params confirm;
        addParam (confirm, "id", answer["id"].toString());
        addParam (confirm, "hash", answer["hash"].toString());
        result = VTJson::parse (VTAPI::call (VTAPI::confirmUpload, {}, confirm, nullptr))["results"]["success_main"];
        return true;
    }
    catch (const VTHttp::HttpException& e)
    {
        error = name + ": " + UploadRules::failureText (e.code, e.message);
        return false;
    }
}

void MediaLibManager::putFile (const juce::String& signedUrl, const juce::File& file, const juce::String& contentType,
                               VTHttpProgress* progress)
{
    VTHttp::checkUrlAllowed (signedUrl);

    // A file that went since its registration is never confirmed: its bytes were not sent.
    if (!file.existsAsFile())
        throw VTHttp::HttpException (CURLE_READ_ERROR, "The local file is gone");

    auto* stream = std::fopen (file.getFullPathName().toRawUTF8(), "rb");

    if (stream == nullptr)
        throw VTHttp::HttpException (CURLE_READ_ERROR, curl_easy_strerror (CURLE_READ_ERROR));

    auto* handle = CurlShare::getInstance()->getCurlHandle();

    if (handle == nullptr)
    {
        std::fclose (stream);
        throw VTHttp::HttpException (CURLE_FAILED_INIT, curl_easy_strerror (CURLE_FAILED_INIT));
    }

    std::fseek (stream, 0, SEEK_END);
    const auto length = (curl_off_t)std::ftell (stream);
    std::fseek (stream, 0, SEEK_SET);

    auto* headers = curl_slist_append (nullptr, ("Content-Type: " + contentType).toRawUTF8());
    const auto limits = VTHttp::getTimeLimits();

    PutAnswer answer;
    answer.progress = progress;
    answer.answerMs = (juce::uint32)juce::jmax (1, limits.answerSeconds) * 1000;

    // No bearer token: the signed address is the only credential this transfer carries.
    curl_easy_setopt (handle, CURLOPT_WRITEFUNCTION, dropAnswer);
    curl_easy_setopt (handle, CURLOPT_WRITEDATA, &answer);
    curl_easy_setopt (handle, CURLOPT_HEADERFUNCTION, takeAnswerHeader);
    curl_easy_setopt (handle, CURLOPT_HEADERDATA, &answer);
    curl_easy_setopt (handle, CURLOPT_READFUNCTION, readFileData);
    curl_easy_setopt (handle, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt (handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt (handle, CURLOPT_URL, signedUrl.toRawUTF8());
    curl_easy_setopt (handle, CURLOPT_READDATA, stream);
    curl_easy_setopt (handle, CURLOPT_INFILESIZE_LARGE, length);
    curl_easy_setopt (handle, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt (handle, CURLOPT_XFERINFOFUNCTION, putProgress);
    curl_easy_setopt (handle, CURLOPT_XFERINFODATA, &answer);
    curl_easy_setopt (handle, CURLOPT_CONNECTTIMEOUT, (long)limits.connectSeconds);
    curl_easy_setopt (handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt (handle, CURLOPT_LOW_SPEED_TIME, (long)limits.lowSpeedSeconds);
    curl_easy_setopt (handle, CURLOPT_TIMEOUT, (long)limits.uploadSeconds);

    const auto code = curl_easy_perform (handle);
    progress->progressCallback (-1.0, 1.0);

    long status = 0;
    curl_easy_getinfo (handle, CURLINFO_RESPONSE_CODE, &status);
    writeLog (handle, "Upload: " + LogRedaction::urls (signedUrl), code, file.getFullPathName());

    curl_slist_free_all (headers);
    CurlShare::releaseHandle (handle);
    std::fclose (stream);

    if (code == CURLE_WRITE_ERROR && answer.tooLarge)
    {
        VTLogger::writeToLog ("Upload: the answer to the bytes grew past " + juce::String ((int)PutAnswer::maxBytes)
                                  + " bytes: the attempt fails",
                              LogLevel::Error);
        throw VTHttp::HttpException (CURLE_FILESIZE_EXCEEDED, VTHttp::answerRefusedText);
    }

    if (code == CURLE_ABORTED_BY_CALLBACK && answer.tooLong)
    {
        VTLogger::writeToLog ("Upload: the answer to the bytes did not end within " + juce::String (limits.answerSeconds)
                                  + " s: the attempt fails",
                              LogLevel::Error);
        throw VTHttp::HttpException (CURLE_OPERATION_TIMEDOUT, curl_easy_strerror (CURLE_OPERATION_TIMEDOUT));
    }

    VTHttp::throwIfFailed (code);

    if (status != 200 && status != 201)
        throw VTHttp::HttpException ((int)status, curl_easy_strerror (code));
}
