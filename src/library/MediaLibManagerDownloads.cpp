// Downloads of the media library manager: the download task and its pass (contents, addresses, transfers,
// the record of each arrived file), pack downloads, cancellation, and the pack records kept after a pass.
#include "library/MediaLibManager.h"

#include "core/FoldersManager.h"
#include "core/VTJson.h"
#include "core/VTLogger.h"
#include "database/DBWrapper.h"
#include "library/LibraryFiles.h"
#include "library/SoundPacksManager.h"
#include "library/TransferRules.h"
#include "model/DownloadMediaFileTask.h"
#include "model/PostImportTask.h"
#include "server/DownloadManager.h"
#include "server/TaskQueue.h"
#include "server/VTAPI.h"

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <set>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace
{
/** The task has been aborted or the thread that runs it asked to stop. */
bool isStopped (VTServerTask* task)
{
    return task == nullptr || task->m_aborted || task->shouldExit() || juce::Thread::currentThreadShouldExit();
}

/** The cloud id of an item: its id, 0 for a local item. */
juce::int64 cloudIdOf (const VTMediaLibFile* item)
{
    return item->m_local ? 0 : item->m_id.load();
}

/** The task may outlive the manager that owns the items (the task queue lets it go later): once its job is
    done, it keeps no pointer to them. */
void letGoOfItems (MediaLibPullTask* task)
{
    const juce::ScopedLock sl (task->m_finishedLock);
    task->m_files.clear();
}

/** One text form entry. */
void addParam (VTAPI::Params& params, const juce::String& name, const juce::String& value)
{
    params.insert ({ name, { value, PostFormPartType::TextPart } });
}

/** The transfers that have ended, handed over by the download engine's thread to the pass's thread, which
    completes and records them in batches: a sync to the disk, a digest or a database transaction never holds
    back the engine, and one transaction stores every row of a batch. */
class Arrivals
{
public:
    /** A transfer that has ended and its item; without a transfer, an item whose file lies in place already
        but has no record. */
    using Arrival = std::pair<DownloadMediaFileTask*, VTMediaLibFile*>;

    void add (DownloadMediaFileTask* transfer, VTMediaLibFile* item)
    {
        {
            const std::lock_guard<std::mutex> lock (m_mutex);
            m_waiting.emplace_back (transfer, item);
        }

        m_changed.notify_one();
    }

    /** No more arrivals will be waited for; take() then only empties what is left. */
    void close()
    {
        {
            const std::lock_guard<std::mutex> lock (m_mutex);
            m_closed = true;
        }

        m_changed.notify_one();
    }

    /** Everything that has arrived, waiting for at least one arrival until closed; empty once closed and
        emptied. */
    std::vector<Arrival> take()
    {
        std::unique_lock<std::mutex> lock (m_mutex);
        m_changed.wait (lock, [this] { return m_closed || !m_waiting.empty(); });
        std::vector<Arrival> taken;
        taken.swap (m_waiting);
        return taken;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Arrival> m_waiting;
    bool m_closed = false;
};

/** Records what arrives on a thread of its own, from its making until finish(), so that the thread that makes and
    queues the transfers goes on meanwhile. Without a thread to run on, what has arrived is recorded by finish(). */
class ArrivalRecorder
{
public:
    using Record = std::function<void (const std::vector<Arrivals::Arrival>&)>;

    ArrivalRecorder (Arrivals& arrivals, Record record) : m_arrivals (arrivals), m_record (std::move (record))
    {
        try
        {
            m_thread = std::thread ([this] { recordUntilClosed(); });
        }
        catch (const std::system_error&)
        {
        }
    }

    ~ArrivalRecorder() { finish(); }

    /** Closes the arrivals, records what is left and waits for the thread. */
    void finish()
    {
        m_arrivals.close();

        if (m_thread.joinable())
            m_thread.join();
        else
            recordUntilClosed();
    }

private:
    void recordUntilClosed()
    {
        for (auto batch = m_arrivals.take(); !batch.empty(); batch = m_arrivals.take())
            m_record (batch);
    }

    Arrivals& m_arrivals;
    Record m_record;
    std::thread m_thread;
};

/** A request with no named parameter still sends one empty entry. */
void addEmptyParamIfNone (VTAPI::Params& params)
{
    if (params.empty())
        addParam (params, {}, {});
}

/** An answer of the service, read straight from its UTF-8 bytes: the answers about the sounds of a pack are large. */
juce::var parseAnswer (const juce::String& text)
{
    return VTJson::parseUtf8 (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

/** The addresses of a pack's files by sound id; empty when the request failed or an address is missing (the pass
    then resolves every sound itself). */
std::unordered_map<juce::int64, juce::String> askPackAddresses (juce::int64 wireId, MediaLibPullTask* task)
{
    std::unordered_map<juce::int64, juce::String> addresses;

    try
    {
        VTAPI::Params params;
        addParam (params, "packIds[]", juce::String (wireId));
        const auto results = parseAnswer (VTAPI::call (VTAPI::downloadSounds, {}, params, task))["results"];

        if (auto* object = results.getDynamicObject())
        {
            for (const auto& property : object->getProperties())
            {
                const auto address = property.value.toString();

                // One empty address and the pass resolves every sound itself.
                if (address.isEmpty())
                    return {};

                addresses[property.name.toString().getLargeIntValue()] = address;
            }
        }
    }
    catch (const VTHttp::HttpException&)
    {
        return {};
    }

    return addresses;
}

/** The service's answer about the packs and collections of the sounds (void when the request failed). */
juce::var askPacksOfSounds (const juce::Array<juce::int64>& ids)
{
    VTAPI::Params params;

    for (auto id : ids)
        addParam (params, "ids[]", juce::String (id));

    addEmptyParamIfNone (params);

    try
    {
        return parseAnswer (VTAPI::call (VTAPI::getPacksForSounds, {}, params, nullptr));
    }
    catch (const VTHttp::HttpException&)
    {
        return {};
    }
}
} // namespace

//==============================================================================
std::shared_ptr<MediaLibPullTask> MediaLibManager::downloadFilesAsync (juce::Array<VTMediaLibFile*> files,
                                                                       const juce::String& cancelId)
{
    m_listeners.call ([&files] (IMediaLibManager::Listener& l) { l.downloadStarted (files); });

    // Set by the job when it ends: whether the task had been stopped by then (the task's own flags cannot
    // tell it any more once it is being destroyed, as its destructor stops it).
    auto stoppedDuringRun = std::make_shared<std::atomic<bool>> (false);

    auto task = makePullTask (
        [this, files, stoppedDuringRun] (VTServerTask* t)
        {
            auto* task = static_cast<MediaLibPullTask*> (t);
            downloadFiles (files, task, {});
            stoppedDuringRun->store (isStopped (t));
            letGoOfItems (task);
            return true;
        },
        MediaLibPullTask::DOWNLOAD);

    auto postTask = std::make_shared<PostImportTask>();
    MediaLibPullTask* rawTask = task.get();
    std::weak_ptr<PullTaskGate> gate = m_pullTaskGate;

    postTask->setPostAction (
        [files, rawTask, stoppedDuringRun, gate]
        {
            // Runs once, from the task's destructor, on whichever thread lets the task go last.
            auto g = gate.lock();

            if (g == nullptr)
                return true;

            const juce::ScopedReadLock sl (g->lock);

            if (g->manager == nullptr)
                return true;

            const bool stopped = rawTask->m_aborted || stoppedDuringRun->load();
            std::unordered_set<const VTMediaLibFile*> unrecorded;
            {
                const juce::ScopedLock finishedLock (rawTask->m_finishedLock);
                unrecorded = rawTask->m_unrecordedFiles;
            }

            for (auto* item : files)
            {
                // A file without its record is not downloaded: it keeps the failed state.
                if (stopped || (DownloadRules::fileIsPresent (item) && unrecorded.count (item) == 0))
                    item->m_cancelId.clear();

                item->setProgress (-1.0f, juce::sendNotificationAsync);
            }

            g->manager->m_listeners.call ([&files] (IMediaLibManager::Listener& l) { l.downloadFinished (files); });
            return true;
        });

    task->m_postTaskAction = postTask;

    if (cancelId.isNotEmpty())
    {
        task->m_cancelId = cancelId;
        m_cancellableTasks.set (cancelId, task);
    }

    addPullTask (task);
    return task;
}

void MediaLibManager::cancelDownloadingFiles (const juce::String& cancelId)
{
    std::shared_ptr<VTServerTask> task;
    {
        const juce::ScopedWriteLock sl (m_cancellableTasks.getLock());
        const auto& map = m_cancellableTasks.getMap();

        if (const auto found = map.find (cancelId); found != map.end())
            task = found->second;
    }

    if (task != nullptr)
        task->abort (juce::sendNotification);
}

//==============================================================================
bool MediaLibManager::resolveDownloadAddresses (const juce::Array<VTMediaLibFile*>& resolution, MediaLibPullTask* task,
                                                std::unordered_map<juce::int64, juce::String>& addresses)
{
    juce::Array<juce::int64> ids;
    std::set<juce::int64> seen;

    for (auto* item : resolution)
    {
        const auto id = cloudIdOf (item);

        if (id > 0 && !DownloadRules::fileExists (item) && seen.insert (id).second)
            ids.add (id);
    }

    try
    {
        for (int start = 0; start < ids.size(); start += DownloadRules::addressBatchSize)
        {
            const int end = juce::jmin (ids.size(), start + DownloadRules::addressBatchSize);
            VTAPI::Params params;

            for (int i = start; i < end; ++i)
                addParam (params, "soundIds[]", juce::String (ids.getUnchecked (i)));

            const auto results = parseAnswer (VTAPI::call (VTAPI::downloadSounds, {}, params, task))["results"];

            // Indexed once: looking each id up in the answer's object would search its 10,000 names each time.
            std::unordered_map<juce::String, juce::String> answered;

            if (auto* object = results.getDynamicObject())
                for (const auto& property : object->getProperties())
                    answered.emplace (property.name.toString(), property.value.toString());

            for (int i = start; i < end; ++i)
            {
                const auto id = ids.getUnchecked (i);
                const auto found = answered.find (juce::String (id));

                if (found == answered.end() || found->second.isEmpty())
                    return false;

                addresses[id] = found->second;
            }

            if (isStopped (task))
                return true;
        }
    }
    catch (const VTHttp::HttpException&)
    {
        return false;
    }

    return (int)addresses.size() == ids.size();
}

void MediaLibManager::downloadFiles (juce::Array<VTMediaLibFile*> files, MediaLibPullTask* task,
                                     const std::unordered_map<juce::int64, juce::String>& urls)
{
    task->setMessage ("Preparing download", VTIcomoonIcons::NONE);

    auto addresses = urls;
    juce::Array<VTMediaLibFile*> items, components;
    loadSoundsRecursively (files, items, components, task);
    task->m_files = items;

    if (urls.empty() && !isStopped (task))
    {
        auto resolution = components;
        resolution.addArray (items);

        if (!resolveDownloadAddresses (resolution, task, addresses))
        {
            // A resolution cut short by a cancel is no failure the user must hear of.
            if (!isStopped (task))
                groupAlertMessages ("Download error", "Failed to retrieve the urls", task->m_cancelId, ErrorMessage::Download);

            return;
        }
    }

    if (isStopped (task))
        return;

    const auto addressOf = [&addresses] (VTMediaLibFile* item)
    {
        const auto found = addresses.find (cloudIdOf (item));
        return found != addresses.end() ? found->second : juce::String();
    };

    // The engine's thread only closes an ended transfer's file and hands it over; this thread syncs and moves
    // the file into place, then records it.
    Arrivals arrivals;
    const auto handOver = [&arrivals] (DownloadMediaFileTask* transfer) { arrivals.add (transfer, transfer->m_file); };

    const auto recordArrivals = [this, task] (const std::vector<Arrivals::Arrival>& batch)
    {
        juce::Array<VTMediaLibFile*> rows;

        // The items' local fields are written here and read by a library scan running meanwhile: one at a time.
        const juce::ScopedLock syncLock (m_offlineSyncLock);

        for (const auto& [transfer, item] : batch)
        {
            if (transfer == nullptr)
            {
                recordFileInPlace (item, {}, task, rows);
                continue;
            }

            transfer->completeOnDisk();
            fileDownloaded (transfer, item, task, rows);
        }

        // One transaction for the batch: when it fails (a full disk), none of its files has a record.
        if (!rows.isEmpty() && !m_db->addDownloadedSounds (rows))
            reportUnrecordedDownloads (rows, task);
    };

    // Every transfer lives until the engine has gone, also one whose registry entry was replaced.
    std::vector<std::shared_ptr<DownloadMediaFileTask>> transfers;
    // Transfers by the wire id of their item (a local item has no cloud id to tell it from another).
    std::unordered_map<juce::int64, DownloadMediaFileTask*> registry;
    unsigned long long byteTotal = 0;
    std::future<juce::var> packsOfSounds;
    // The items' pack mappings were stored while the files arrived.
    bool mappingsStored = false;

    {
        // The packs and collections of the sounds are asked for while the files arrive; only the answers about
        // those that arrived are used (see recordPacksAfterDownload). The items are read here before any
        // transfer starts: the recorder writes the fields of those that arrive.
        juce::Array<juce::int64> viewable;

        for (auto* item : items)
            if (item->m_viewable)
                viewable.add (item->getLookupId());

        try
        {
            packsOfSounds = std::async (std::launch::async, [viewable] { return askPacksOfSounds (viewable); });
        }
        catch (const std::system_error&)
        {
            // No thread to ask on: it is asked afterwards.
        }

        DownloadManager engine ([task] { return isStopped (task); }, 16);
        DownloadRules::TargetCheck targets;
        // The transfers' folders, each read once for stale temporary files and made once.
        DownloadMediaFileTask::Folders folders;
        // Started before the transfers: the first files arrive while the rest are still being queued.
        ArrivalRecorder recorder (arrivals, recordArrivals);

        // Without components no transfer gets a listener and each item is touched here only until its transfer
        // is queued, so the engine may start on the first transfers while the rest are made (woken after every
        // few, so that it never waits long for the queue), and the recorder may complete them meanwhile. With
        // components (an item's transfer listens to its parts' as they are queued, and a part may be shared) or
        // an item listed twice, the engine starts once all are queued.
        const bool startEarly = std::unordered_set<VTMediaLibFile*> (items.begin(), items.end()).size() == (size_t)items.size()
            && std::none_of (items.begin(), items.end(), [] (VTMediaLibFile* item) { return !item->m_components.isEmpty(); });
        constexpr int wakeEvery = 16;
        int queued = 0;

        // Without components, the pack mappings of the items do not depend on what arrives: each is made below
        // before its item is queued (until then the recorder writes nothing of it), and they are stored while the
        // files arrive instead of after them.
        juce::Array<PackSoundMapping> mappings;

        // The items whose own file lies in place already: those of them without a record are recorded now.
        juce::Array<VTMediaLibFile*> present;

        const auto queue = [&] (VTMediaLibFile* item, DownloadMediaFileTask* transfer)
        {
            byteTotal += (unsigned long long)juce::jmax ((juce::int64)0, item->m_size);
            engine.addToQueue (transfer, startEarly && queued++ % wakeEvery == 0);
        };

        for (auto* item : items)
        {
            if (startEarly)
                processAndValidateDownloadedComponents (*item, 0, item->m_packId, mappings);

            if (item->m_isFolder)
                continue;

            const auto itemFile = targets.fileOf (item);
            const bool itemMissing = !DownloadRules::fileIsPresent (itemFile);

            // A file is only ever written inside the user's folder.
            if (itemMissing && !targets.isAllowed (itemFile))
            {
                refuseDownloadTarget (item, task);
                continue;
            }

            if (item->m_mainType == MediaMainType::SoundSource)
                m_filesByName.set (item->m_fileName.toStdString(), item);

            auto total = juce::jmax ((juce::int64)0, item->m_size);
            juce::Array<VTMediaLibFile*> parts;
            item->flattenComponents (parts);

            auto transfer = std::make_shared<DownloadMediaFileTask> (addressOf (item), item, itemFile, folders, task, nullptr);
            transfer->m_handOver = handOver;
            transfers.push_back (transfer);
            registry[item->getLookupId()] = transfer.get();

            for (auto* part : parts)
            {
                const auto partFile = targets.fileOf (part);

                if (DownloadRules::fileIsPresent (partFile))
                    continue;

                total += juce::jmax ((juce::int64)0, part->m_size);
                auto found = registry.find (part->getLookupId());
                DownloadMediaFileTask* partTransfer = found != registry.end() ? found->second : nullptr;

                if (partTransfer == nullptr)
                {
                    if (!targets.isAllowed (partFile))
                    {
                        refuseDownloadTarget (part, task);
                        continue;
                    }

                    auto made
                        = std::make_shared<DownloadMediaFileTask> (addressOf (part), part, partFile, folders, task, nullptr);
                    made->m_handOver = handOver;
                    transfers.push_back (made);
                    partTransfer = made.get();
                    queue (part, partTransfer);
                    registry[part->getLookupId()] = partTransfer;
                }

                partTransfer->addListener (transfer.get());
            }

            transfer->m_totalDataSize = total;

            if (itemMissing)
                queue (item, transfer.get());
            else
                present.add (item);
        }

        // A download is done once its file and its record are written: a file that an earlier download left
        // without its record (a database that could not be written) is recorded as if it had just arrived.
        for (auto* item : unrecordedAmong (present))
            arrivals.add (nullptr, item);

        task->setMessage ("Downloading....", VTIcomoonIcons::NONE);
        task->m_totalDataSize = byteTotal;

        if (startEarly)
        {
            // One writer at a time with the recorder, whose batches hold the same lock.
            const juce::ScopedLock syncLock (m_offlineSyncLock);
            m_db->addPackSoundMapping (mappings);
            mappingsStored = true;
        }

        // The engine runs on its own thread and the recorder on another; this one waits for both.
        engine.runAndWait();
        recorder.finish();
    }

    // Transfers that the engine ended as it went (after a cancel) have handed themselves over too.
    recordArrivals (arrivals.take());

    // Over what is on disk now, also after a cancel during the transfers; a file without its record is not
    // counted as downloaded by its packs.
    std::unordered_set<const VTMediaLibFile*> unrecorded;
    {
        const juce::ScopedLock sl (task->m_finishedLock);
        unrecorded = task->m_unrecordedFiles;
    }

    if (packsOfSounds.valid())
    {
        const auto answer = packsOfSounds.get();
        recordPacksAfterDownload (items, &answer, mappingsStored, unrecorded);
    }
    else
    {
        recordPacksAfterDownload (items, nullptr, mappingsStored, unrecorded);
    }
    transfers.clear();
}

void MediaLibManager::refuseDownloadTarget (VTMediaLibFile* item, MediaLibPullTask* task)
{
    // An item without a usable file name has no target at all: the alert names it by its title.
    const auto file = item->getItemAsFile();
    VTLogger::writeToLog ("MediaLibManager: refused a download target outside the user's folder: "
                              + (file == juce::File() ? "no file for \"" + item->m_title + "\"" : file.getFullPathName()),
                          LogLevel::Error);
    groupAlertMessages ("Failed to download file", file == juce::File() ? item->m_title : file.getFileName(), task->m_cancelId,
                        ErrorMessage::Download);
}

void MediaLibManager::reportUnrecordedDownloads (const juce::Array<VTMediaLibFile*>& items, MediaLibPullTask* task)
{
    // The files are on disk, but without their records the library does not know them: each download counts
    // as failed, and the alert says that it is the record that could not be saved. Asking again records them.
    for (auto* item : items)
    {
        VTLogger::writeToLog ("MediaLibManager: the record of a downloaded file could not be stored: "
                                  + item->getItemAsFile().getFullPathName(),
                              LogLevel::Error);
        groupAlertMessages ("Failed to record downloaded file", item->getItemAsFile().getFileName(), task->m_cancelId,
                            ErrorMessage::Unrecorded);
    }

    const juce::ScopedLock sl (task->m_finishedLock);

    for (auto* item : items)
        task->m_unrecordedFiles.insert (item);
}

juce::Array<VTMediaLibFile*> MediaLibManager::unrecordedAmong (const juce::Array<VTMediaLibFile*>& present)
{
    juce::Array<VTMediaLibFile*> unrecorded;
    std::vector<long long> ids;

    for (auto* item : present)
        if (item->m_mainType != MediaMainType::SoundSource && item->m_viewable)
            ids.push_back ((long long)item->getLookupId());

    // Records that cannot be read are taken as there: nothing is recorded again on a guess.
    const auto recorded = m_db->recordedDownloadIds (ids);

    if (!recorded.has_value())
        return unrecorded;

    for (auto* item : present)
    {
        if (item->m_mainType == MediaMainType::SoundSource)
        {
            if (!m_db->isSoundSourceExistByUuid (item->getSoundSource().fileName))
                unrecorded.addIfNotAlreadyThere (item);
        }
        else if (item->m_viewable && recorded->count ((long long)item->getLookupId()) == 0)
        {
            unrecorded.addIfNotAlreadyThere (item);
        }
    }

    return unrecorded;
}

void MediaLibManager::fileDownloaded (DownloadMediaFileTask* transfer, VTMediaLibFile* item, MediaLibPullTask* task,
                                      juce::Array<VTMediaLibFile*>& rows)
{
    // A failed transfer has changed nothing on disk, so nothing of it is recorded: its digest, its row and
    // its registration as a sound source stay as they were.
    if (transfer->m_failed)
    {
        if (!isStopped (task))
            groupAlertMessages ("Failed to download file", item->getItemAsFile().getFileName(), task->m_cancelId,
                                ErrorMessage::Download);

        return;
    }

    // The digest of the bytes that arrived, which the transfer has checked against the service's.
    recordFileInPlace (item, transfer->getReceivedDigest(), task, rows);
}

void MediaLibManager::recordFileInPlace (VTMediaLibFile* item, const juce::String& receivedDigest, MediaLibPullTask* task,
                                         juce::Array<VTMediaLibFile*>& rows)
{
    const bool isSoundSource = item->m_mainType == MediaMainType::SoundSource;

    if (!isSoundSource && !item->m_viewable)
        return;

    const auto file = item->getItemAsFile();
    auto digest = receivedDigest;

    if (digest.isEmpty())
        digest = LibraryFiles::sha256Of (file);

    // A preview of the item, list loads and other tasks read and copy it meanwhile: the new values are
    // written under its lock.
    const auto status = DownloadRules::fileStatus (file);
    item->updateFields (
        [&] (VTMediaLibFile::Data& d)
        {
            d.hash = digest;
            d.localHash = digest;
            d.localModifiedTime = VTTime (status.modifiedMs);
            d.localSize = status.size;
        });
    item->sizeAndNumOfLocalComponents (true);

    if (!isSoundSource)
    {
        {
            const juce::ScopedLock sl (m_downloadedLock);
            m_downloadedFiles.addIfNotAlreadyThere (item);
        }

        rows.add (item);
        return;
    }

    const auto soundSourceType = SoundFile::parseSoundSourceNameAndType (file).second;
    item->updateFields ([soundSourceType] (VTMediaLibFile::Data& d) { d.soundSourceType = soundSourceType; });

    {
        const juce::ScopedLock sl (m_downloadedLock);
        m_downloadedFiles.addIfNotAlreadyThere (item);
    }

    auto row = item->getSoundSource();

    if (m_db->insertSoundSource (row, DownloadRules::soundSourceComponentNames (file)))
        item->m_soundSourceRowId = row.offlineId;
    else
        reportUnrecordedDownloads ({ item }, task);

    juce::Array<VTMediaLibFile*> users;
    {
        const juce::ScopedWriteLock sl (m_soundsByComponent.getLock());
        const auto& map = m_soundsByComponent.getMap();

        if (const auto found = map.find (item); found != map.end())
            users = found->second;
    }

    for (auto* user : users)
    {
        user->sizeAndNumOfLocalComponents (true);
        user->m_listeners.callAsync (&VTMediaLibFile::Listener::VTMediaLibFileChanged, user);
    }

    m_listeners.call ([&users] (IMediaLibManager::Listener& l) { l.filesChanged (users); });
}

void MediaLibManager::recordPackFilesWithoutRecords (MediaLibPullTask* task)
{
    const auto userFolder = FoldersManager::getFolder (FoldersManager::FolderType::CURRENT_USER, false);

    if (userFolder == juce::File())
        return;

    // A pack's mappings are stored before its files arrive: those whose file lies in the user's folder name the
    // sounds that a download brought, also when their records could not be written then.
    struct Mapped
    {
        long long packId;
        std::string relativePath;
    };

    std::vector<long long> mapped;
    std::unordered_map<long long, Mapped> mappings;
    m_db->forEachPackSoundMapping (
        [&] (const PackSoundMapping& row)
        {
            if (row.level == 0 && row.fileId > 0 && mappings.emplace (row.fileId, Mapped { row.packId, row.relativePath }).second)
                mapped.push_back (row.fileId);
        });

    if (mapped.empty())
        return;

    const auto recorded = m_db->recordedDownloadIds (mapped);

    if (!recorded.has_value())
        return;

    // Without its record (the service's details make it), or recorded by a list that met it here but not counted
    // by its pack.
    juce::Array<VTMediaLibFile*> unrecorded, uncounted;
    auto* packsManager = SoundPacksManager::getInstance();

    for (const auto id : mapped)
    {
        if (isStopped (task))
            return;

        const auto& mapping = mappings[id];
        const bool isRecorded = recorded->count (id) != 0;

        if (isRecorded)
        {
            const auto pack = packsManager->getPackById (SoundPackId { mapping.packId, PackType::Pack });

            if (pack != nullptr)
            {
                const juce::ScopedReadLock sl (pack->downloadedItems.getLock());

                if (pack->downloadedItems.getMap().count (id) != 0)
                    continue;
            }
        }

        if (!DownloadRules::fileIsPresent (userFolder.getChildFile (juce::String::fromUTF8 (mapping.relativePath.c_str()))))
            continue;

        if (isRecorded)
        {
            if (auto* item = m_filesById.get (id, nullptr); item != nullptr && DownloadRules::fileIsPresent (item))
                uncounted.add (item);

            continue;
        }

        juce::var details;

        try
        {
            details = parseAnswer (VTAPI::call (VTAPI::getSoundDetail, { juce::String (id) }, {}, task))["results"];
        }
        catch (const VTHttp::HttpException&)
        {
            continue;
        }

        if (!details.isObject() || (juce::int64)details["id"] != id)
            continue;

        juce::Array<VTMediaLibFile*> collected;
        auto* item = mergeCloudResult (details, MediaType::Factory, collected);

        if (item != nullptr && !item->m_isFolder && DownloadRules::fileIsPresent (item))
            unrecorded.add (item);
    }

    if (!unrecorded.isEmpty())
    {
        VTLogger::writeToLog ("MediaLibManager: recording " + juce::String (unrecorded.size())
                                  + " downloaded file(s) whose records were missing",
                              LogLevel::Info);

        // Recorded as the download's recorder does, one writer at a time with it.
        const juce::ScopedLock syncLock (m_offlineSyncLock);
        juce::Array<VTMediaLibFile*> rows;

        for (auto* item : unrecorded)
            recordFileInPlace (item, {}, task, rows);

        if (!rows.isEmpty() && !m_db->addDownloadedSounds (rows))
            reportUnrecordedDownloads (rows, task);
    }

    std::unordered_set<const VTMediaLibFile*> failed;
    {
        const juce::ScopedLock sl (task->m_finishedLock);
        failed = task->m_unrecordedFiles;
    }

    uncounted.addArray (unrecorded);

    if (!uncounted.isEmpty())
        recordPacksAfterDownload (uncounted, nullptr, true, failed);
}

//==============================================================================
std::shared_ptr<MediaLibPullTask> MediaLibManager::downloadPackAsync (std::shared_ptr<VTSoundPack> pack,
                                                                      const juce::String& cancelId,
                                                                      VTMediaLibFile::Listener* listener)
{
    std::function<void (VTMediaLibFile&)> watchItem;

    if (listener != nullptr)
        watchItem = [listener] (VTMediaLibFile& item) { item.addListener (listener); };

    return downloadPackAsync (std::move (pack), cancelId, std::move (watchItem));
}

std::shared_ptr<MediaLibPullTask> MediaLibManager::downloadPackAsync (std::shared_ptr<VTSoundPack> pack,
                                                                      const juce::String& cancelId,
                                                                      std::function<void (VTMediaLibFile&)> watchItem)
{
    auto task = makePullTask ([this, pack, watchItem = std::move (watchItem)] (VTServerTask* t)
                              { return runPackDownload (pack, static_cast<MediaLibPullTask*> (t), watchItem); },
                              MediaLibPullTask::DOWNLOAD);

    {
        // An earlier registration under the same id stays; the new task is then not reachable by it.
        const juce::ScopedWriteLock sl (m_cancellableTasks.getLock());
        m_cancellableTasks.getMap().insert ({ cancelId, task });
    }

    addPullTask (task);
    return task;
}

bool MediaLibManager::runPackDownload (std::shared_ptr<VTSoundPack> pack, MediaLibPullTask* task,
                                       const std::function<void (VTMediaLibFile&)>& watchItem)
{
    pack->setProgress (0.0f, juce::sendNotificationAsync);
    task->addProgressListener (pack.get());

    const auto wireId = SoundPackId::keyOf (pack->id, pack->offline);

    auto filter
        = std::make_shared<MediaLibFilterModel> ("", juce::Array<std::shared_ptr<VTMediaLibTag>>(), 0, false, 0u, 40, 300, false);
    filter->ownerId = (int)wireId;
    filter->ownerType = pack->type == PackType::Pack ? 2 : 3;
    filter->all = true;
    filter->withComponents = false;
    filter->loadRemainingFilters = false;
    filter->mediaType = MediaType::Factory;

    // A pack's addresses do not depend on its listing: they are asked for while the listing is read.
    std::future<std::unordered_map<juce::int64, juce::String>> packAddresses;

    if (pack->type == PackType::Pack)
    {
        const auto ask = [wireId, task] { return askPackAddresses (wireId, task); };

        try
        {
            packAddresses = std::async (std::launch::async, ask);
        }
        catch (const std::system_error&)
        {
            packAddresses = std::async (std::launch::deferred, ask);
        }
    }

    juce::Array<VTMediaLibFile*> items;
    loadSounds (pack->getModel(), filter, items);

    // The user's folder looked up once for every item (as getItemAsFile() would for each).
    const auto userFolder = FoldersManager::getFolder (FoldersManager::FolderType::CURRENT_USER, false);

    // The sounds on disk are left out, except those whose record is missing: the pass records them.
    juce::Array<VTMediaLibFile*> present;

    for (auto* item : items)
        if (DownloadRules::fileExists (item->getItemAsFile (userFolder)))
            present.add (item);

    if (!present.isEmpty())
    {
        const auto unrecorded = unrecordedAmong (present);
        items.removeIf ([&] (VTMediaLibFile* item) { return present.contains (item) && !unrecorded.contains (item); });
    }

    for (auto* item : items)
    {
        if (watchItem)
            watchItem (*item);

        item->setProgress (0.0f, juce::sendNotificationAsync);
    }

    std::unordered_map<juce::int64, juce::String> addresses;

    if (packAddresses.valid())
        addresses = packAddresses.get();

    downloadFiles (items, task, addresses);

    // No transfer runs for these items any more (also after an abort): a progress of 0 would read as
    // "queued" and keep every row of the pack waiting.
    for (auto* item : items)
        item->setProgress (-1.0f, juce::sendNotificationAsync);

    pack->setProgress (-1.0f, juce::sendNotificationAsync);
    letGoOfItems (task);
    return true;
}

//==============================================================================
void MediaLibManager::loadSoundsRecursively (const juce::Array<VTMediaLibFile*>& inputs, juce::Array<VTMediaLibFile*>& downloads,
                                             juce::Array<VTMediaLibFile*>& components, VTServerTask* task)
{
    if (isStopped (task))
        return;

    VTAPI::Params params;

    for (auto* item : inputs)
    {
        const auto type = item->m_mainType;

        if (item->m_isFolder || type == MediaMainType::Instruments || type == MediaMainType::SoundSource)
            addParam (params, "id[]", juce::String (item->getLookupId()));

        if (item->m_viewable && !item->m_isFolder)
            downloads.add (item);
    }

    if (params.empty())
        return;

    addParam (params, "with_details", "1");
    addParam (params, "recursively", "1");

    juce::var answer;

    try
    {
        answer = VTJson::parse (VTAPI::call (VTAPI::getSoundsDetail, {}, params, task));
    }
    catch (const VTHttp::HttpException&)
    {
        return;
    }

    juce::Array<VTMediaLibFile*> nextLevel;

    if (const auto* results = answer["results"].getArray())
    {
        for (const auto& result : *results)
        {
            if (!result.isObject())
                continue;

            const auto id = (juce::int64)result["id"];
            VTMediaLibFile* item = nullptr;

            for (auto* input : inputs)
            {
                if (input->getLookupId() == id)
                {
                    item = input;
                    break;
                }
            }

            if (item == nullptr)
                continue;

            if (item->m_isFolder)
            {
                getSubSounds (result["sub"].getArray(), item, downloads);
                continue;
            }

            for (auto* component : setComponentsToSound (item, result["components"].getArray()))
            {
                components.add (component);

                if (component->m_mainType == MediaMainType::SoundSource)
                    nextLevel.add (component);
            }
        }
    }

    if (!nextLevel.isEmpty())
    {
        juce::Array<VTMediaLibFile*> scratch;
        loadSoundsRecursively (nextLevel, scratch, components, task);
    }
}

void MediaLibManager::getSubSounds (juce::Array<juce::var>* sub, VTMediaLibFile* folder, juce::Array<VTMediaLibFile*>& out)
{
    if (sub == nullptr)
        return;

    for (const auto& element : *sub)
    {
        auto details = element["details"];

        if (!details.isObject())
            continue;

        const auto id = (juce::int64)details["id"];
        const auto localPath = getLocalPath (id);
        // The service's answer never names a place on this machine; the path recorded here earlier does. It is
        // written with the answer: a scan looking for a folder's new files meanwhile must never find the item
        // without its file, or it would take the file for a new one and import it again.
        std::function<void (VTMediaLibFile::Data&)> recordedPlace;

        if (localPath.isNotEmpty())
            recordedPlace = [&localPath] (VTMediaLibFile::Data& d) { d.localFile = juce::File (localPath); };

        VTMediaLibFile* item = nullptr;

        {
            const juce::ScopedLock sl (m_loadLock);
            item = m_filesById.get (id, nullptr);

            if (item != nullptr)
            {
                if (VTTime (details["modified"].toString()) != item->m_modified)
                    item->setData (details, folder, VTMediaLibFile::DataOrigin::Service, recordedPlace);
                else if (recordedPlace)
                    item->updateFields (recordedPlace);
            }
            else
            {
                item = createMediaFile (details, folder, VTMediaLibFile::DataOrigin::Service);

                if (recordedPlace)
                    item->updateFields (recordedPlace);

                m_filesById.set (item->getLookupId(), item);
            }
        }

        out.add (item);

        if (item->m_isFolder)
        {
            getSubSounds (element["sub"].getArray(), item, out);
            continue;
        }

        for (auto* component : setComponentsToSound (item, details["components"].getArray()))
            out.add (component);
    }
}

//==============================================================================
void MediaLibManager::recordPacksAfterDownload (const juce::Array<VTMediaLibFile*>& items, const juce::var* packsOfSounds,
                                                bool mappingsStored, const std::unordered_set<const VTMediaLibFile*>& unrecorded)
{
    juce::Array<PackSoundMapping> mappings;
    juce::Array<juce::int64> requested;
    juce::Array<VTMediaLibFile*> arrived;

    // The user's folder looked up once for every item (as getItemAsFile() would for each).
    const auto userFolder = FoldersManager::getFolder (FoldersManager::FolderType::CURRENT_USER, false);

    for (auto* item : items)
    {
        if (!mappingsStored)
            processAndValidateDownloadedComponents (*item, 0, item->m_packId, mappings);

        if (DownloadRules::fileExists (item->getItemAsFile (userFolder)) && item->m_viewable && unrecorded.count (item) == 0)
        {
            requested.add (item->getLookupId());
            arrived.addIfNotAlreadyThere (item);
        }
    }

    if (!mappingsStored)
        m_db->addPackSoundMapping (mappings);

    const juce::var answer = packsOfSounds != nullptr ? *packsOfSounds : askPacksOfSounds (requested);

    std::map<juce::int64, juce::Array<std::shared_ptr<VTSoundPack>>> packsBySound;

    if (const auto* elements = answer.getArray())
    {
        auto& packsManager = *SoundPacksManager::getInstance();
        const juce::ScopedLock sl (packsManager.m_packListLock);

        // An answer asked for ahead also speaks of sounds that did not arrive: those are left alone.
        const std::set<juce::int64> wanted (requested.begin(), requested.end());

        // Made once: an identifier made from a text looks it up in the framework's string pool, under its lock.
        static const juce::Identifier soundIdKey ("soundId"), collectionPacksKey ("collection_packs"), typeKey ("type"),
            idKey ("id"), updatedAtKey ("updated_at");

        // The packs already met in this answer, by id, kind and "updated_at": every sound of a pack names it
        // alike, and the first of them has brought the pack up to that state.
        std::map<std::tuple<juce::int64, int, juce::String>, std::shared_ptr<VTSoundPack>> met;

        for (const auto& element : *elements)
        {
            const auto soundId = (juce::int64)element[soundIdKey];

            if (wanted.count (soundId) == 0)
                continue;

            juce::Array<std::shared_ptr<VTSoundPack>> packs;

            if (const auto* entries = element[collectionPacksKey].getArray())
            {
                for (auto entry : *entries)
                {
                    if (!entry.isObject())
                    {
                        if (entry.toString().equalsIgnoreCase ("empty"))
                            break;

                        continue; // no meaning in the answer's form: not a pack
                    }

                    const auto kind = DownloadRules::packTypeOf (entry[typeKey].toString());
                    entry.getDynamicObject()->setProperty (typeKey, (int)kind);
                    const auto id = (juce::int64)entry[idKey];
                    const auto updatedAt = entry[updatedAtKey].toString();
                    auto& pack = met[std::make_tuple (id, (int)kind, updatedAt)];

                    if (pack == nullptr)
                    {
                        pack = packsManager.getPackById (SoundPackId { id, kind });

                        if (pack != nullptr)
                        {
                            if (pack->snapshot().updatedAt < VTTime (updatedAt))
                                pack->refreshData (entry);
                        }
                        else
                        {
                            pack = std::make_shared<VTSoundPack> (entry);
                            packsManager.addPackById (pack);
                        }
                    }

                    packs.add (pack);
                }
            }

            packsBySound[soundId] = packs;
        }
    }

    juce::Array<std::shared_ptr<VTSoundPack>> remembered;
    std::map<int, juce::var> packRecords, collectionRecords;

    for (auto* item : arrived)
    {
        juce::Array<juce::int64> collections;
        const auto found = packsBySound.find (item->getLookupId());

        if (found != packsBySound.end())
        {
            for (auto& pack : found->second)
            {
                // Every item here was found on disk above.
                remembered.addIfNotAlreadyThere (pack);
                pack->addDownloadedItem (item);

                if (pack->type != PackType::Pack)
                    collections.add ((int)SoundPackId::keyOf (pack->id, pack->offline));
            }
        }

        item->setCollectionIds (collections);
    }

    // Each pack's record once, with all of its sounds of this pass.
    for (auto& pack : remembered)
    {
        const auto key = (int)SoundPackId::keyOf (pack->id, pack->offline);

        if (pack->type == PackType::Pack)
        {
            pack->getUiModel()->load (true);
            packRecords[key] = pack->getData();
        }
        else
        {
            collectionRecords[key] = pack->getData();
        }
    }

    for (auto& pack : remembered)
        pack->listeners.callAsync (&VTSoundPack::Listener::soundPackChanged, pack.get());

    m_db->addDownloadedPacks (packRecords);
    m_db->addDownloadedPacks (collectionRecords);
}
