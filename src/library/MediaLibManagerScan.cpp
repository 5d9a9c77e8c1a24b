// The library scan: keeps the items in memory and in the database in step with the files on disk.
#include "library/MediaLibManager.h"

#include "core/FileStatus.h"
#include "core/FoldersManager.h"
#include "core/HiddenFiles.h"
#include "core/MovedFileFinder.h"
#include "core/PathGuard.h"
#include "core/VTLogger.h"
#include "library/LibraryFiles.h"
#include "library/MediaLibEditRules.h"
#include "library/MediaLibScanRules.h"
#include "model/DownloadMediaFileTask.h"
#include "model/VTUser.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

namespace
{
bool stopRequested()
{
    return juce::Thread::currentThreadShouldExit();
}

juce::File folderOf (FoldersManager::FolderType type)
{
    return FoldersManager::getFolder (type, false);
}

void postChanged (VTMediaLibFile* item)
{
    item->m_listeners.callAsync (&VTMediaLibFile::Listener::VTMediaLibFileChanged, item);
}

/** The folder's visible files (not recursive) that really lie in it: a link that leads out of the folder, or
    back into one of its ancestors, is left out. */
juce::Array<juce::File> filesInside (const juce::File& folder)
{
    juce::Array<juce::File> files;

    if (!folder.isDirectory())
        return files;

    for (auto& file : HiddenFiles::listVisible (folder, true, false))
        if (PathGuard::isContentInside (file, folder))
            files.add (file);

    return files;
}

/** Drops the sub-folders among the entries that hold files the folder item already has: a folder imported
    without its sub-folder structure keeps their files itself, and importing the sub-folder would make second
    items of the same files. */
void removeSubFoldersWithKnownFiles (juce::Array<juce::File>& entries, VTMediaLibFile* folder)
{
    juce::Array<VTMediaLibFile*> below;

    for (int i = entries.size(); --i >= 0;)
    {
        const auto& entry = entries.getReference (i);

        if (!entry.isDirectory())
            continue;

        if (below.isEmpty())
            folder->flattenOfflineContent (below, false);

        for (auto* item : below)
        {
            if (item->getItemAsFile().isAChildOf (entry))
            {
                entries.remove (i);
                break;
            }
        }
    }
}

/** What one scan found, in the order the items were met. */
struct ScanLists
{
    juce::Array<VTMediaLibFile*> missingSoundSources, goneOffline, gonePermitted, goneOther, renamed, folders;
    /** Records to rewrite, not yet handed to the writer: downloaded items' rows, made as each item was taken,
        and local items. */
    std::vector<DBWrapper::DownloadedRow> downloadedToStore;
    juce::Array<VTMediaLibFile*> offlineToStore;
};

/** How many threads share the scan's file work: one per processor core, at most eight, never more than
    there are pieces of work. */
size_t workerCount (size_t pieces)
{
    const auto cores = static_cast<size_t> (std::max (1u, std::thread::hardware_concurrency()));
    return std::max (size_t { 1 }, std::min ({ cores, size_t { 8 }, pieces }));
}

/** Threads that are joined when it goes, whatever way the scope is left; a thread that cannot be started is
    left out (the work is shared by those that run, the calling thread among them). */
struct ThreadGroup
{
    ~ThreadGroup() { joinAll(); }

    template <typename Function> void tryStart (Function&& function)
    {
        try
        {
            threads.emplace_back (std::forward<Function> (function));
        }
        catch (const std::system_error&)
        {
        }
    }

    void joinAll()
    {
        for (auto& thread : threads)
            if (thread.joinable())
                thread.join();
    }

    size_t size() const { return threads.size(); }

    std::vector<std::thread> threads;
};

/** Writes batches of records on a thread of its own, in the order they were handed over, so that the thread
    that hands them over goes on with its work meanwhile; the batches that wait are written together.
    finish() (or the destructor) waits for the last one. */
class BatchWriter
{
public:
    /** The downloaded items' records and the local items whose records are written, of one batch. */
    using Batch = std::pair<std::vector<DBWrapper::DownloadedRow>, juce::Array<VTMediaLibFile*>>;

    explicit BatchWriter (std::function<void (const Batch&)> writeBatch) : m_write (std::move (writeBatch))
    {
        try
        {
            m_thread = std::thread ([this] { run(); });
        }
        catch (const std::system_error&)
        {
            // No thread of its own: each batch is written as it is handed over.
        }
    }

    ~BatchWriter() { finish(); }

    void submit (Batch batch)
    {
        if (!m_thread.joinable())
        {
            m_write (batch);
            return;
        }

        {
            const std::lock_guard<std::mutex> guard (m_lock);
            m_queue.push_back (std::move (batch));
        }

        m_wake.notify_one();
    }

    void finish()
    {
        {
            const std::lock_guard<std::mutex> guard (m_lock);
            m_ended = true;
        }

        m_wake.notify_one();

        if (m_thread.joinable())
            m_thread.join();
    }

private:
    void run()
    {
        for (;;)
        {
            Batch batch;

            {
                std::unique_lock<std::mutex> guard (m_lock);

                while (m_queue.empty() && !m_ended)
                    m_wake.wait_for (guard, std::chrono::milliseconds (50));

                if (m_queue.empty())
                    return;

                // Everything handed over while the last batch was written goes in one: each commit waits for
                // the disk, so the number of commits follows how long one takes.
                batch = std::move (m_queue.front());
                m_queue.pop_front();

                for (; !m_queue.empty(); m_queue.pop_front())
                {
                    auto& rows = m_queue.front().first;
                    batch.first.insert (batch.first.end(), std::make_move_iterator (rows.begin()),
                                        std::make_move_iterator (rows.end()));
                    batch.second.addArray (m_queue.front().second);
                }
            }

            m_write (batch);
        }
    }

    std::function<void (const Batch&)> m_write;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<Batch> m_queue;
    bool m_ended = false;
    std::thread m_thread; // started once the members above exist
};

/** Runs produce(i) for every i below count on a few threads (one per processor core, at most eight), while
    the calling thread runs consume(i) in the order of i, each as soon as produce(i) has ended: the calling
    thread's work runs beside the pool's rather than after it. consume returning false, or a stop request of the
    calling thread, ends the work early: what the pool made after that is dropped. */
void inOrderOnThreads (size_t count, const std::function<void (size_t)>& produce, const std::function<bool (size_t)>& consume)
{
    if (count == 0)
        return;

    const std::unique_ptr<std::atomic<bool>[]> done (new std::atomic<bool>[count]);

    for (size_t i = 0; i < count; ++i)
        done[i].store (false, std::memory_order_relaxed);

    std::atomic<size_t> next { 0 }, awaited { 0 };
    std::atomic<bool> stop { false };
    std::mutex lock;
    std::condition_variable arrived;

    auto work = [&]
    {
        for (size_t i = next++; i < count && !stop; i = next++)
        {
            produce (i);
            done[i].store (true);

            // Only the answer the calling thread waits for wakes it (it also looks again every few ms).
            if (awaited.load() == i)
            {
                const std::lock_guard<std::mutex> guard (lock);
                arrived.notify_one();
            }
        }
    };

    // Declared after what the helpers use, so that it is joined (on every way out) before that goes; a stop
    // set on the way out ends them early.
    struct StopOnExit
    {
        std::atomic<bool>& flag;
        ~StopOnExit() { flag = true; }
    };

    ThreadGroup helpers;
    const StopOnExit stopOnExit { stop };

    for (size_t t = 0, threads = workerCount (count); t < threads; ++t)
        helpers.tryStart (work);

    // No helper could be started: each answer is made here, just before it is taken.
    if (helpers.size() == 0)
    {
        for (size_t i = 0; i < count; ++i)
        {
            produce (i);

            if (!consume (i) || stopRequested())
                return;
        }

        return;
    }

    for (size_t i = 0; i < count; ++i)
    {
        awaited.store (i);

        if (!done[i].load())
        {
            std::unique_lock<std::mutex> guard (lock);

            while (!done[i].load())
                if (!arrived.wait_for (guard, std::chrono::milliseconds (5), [&] { return done[i].load(); }) && stopRequested())
                    return;
        }

        if (!consume (i) || stopRequested())
            return;
    }
}

} // namespace

void MediaLibManager::checkLocalFiles()
{
    const juce::ScopedLock syncLock (m_offlineSyncLock);

    juce::Array<VTMediaLibFile*> snapshot;

    {
        const juce::ScopedLock sl (m_offlineRoots.getLock());
        snapshot.addArray (m_offlineRoots);
    }

    {
        const juce::ScopedLock sl (m_downloadedLock);
        snapshot.addArray (m_downloadedFiles);
    }

    auto user = currentProfile();
    const bool checkContent = user != nullptr && user->permissions == 2;
    const auto userFolder = folderOf (FoldersManager::FolderType::CURRENT_USER);

    // Downloads write only inside the user's folder: the temporary files there that no transfer of this process
    // is writing were left by a process that was killed. That walk of the folder runs beside the items' pass
    // below (it touches no item, and no item is a temporary file), and ends before new files are looked for.
    auto sweepStale = [userFolder]
    {
        if (const auto removed = DownloadMediaFileTask::removeStaleTemporaryFiles (userFolder); removed > 0)
            VTLogger::writeToLog ("Library scan: removed " + juce::String (removed) + " stale download file(s)", LogLevel::Info);
    };
    ThreadGroup sweep;
    sweep.tryStart (sweepStale);

    if (sweep.size() == 0)
        sweepStale();

    juce::Array<juce::File> searchRoots { userFolder };

    {
        const juce::ScopedLock sl (m_offlineDirsLock);

        for (auto& dir : m_offlineDirs)
            if (juce::File::isAbsolutePath (dir))
                searchRoots.addIfNotAlreadyThere (juce::File (dir));
    }

    MovedFileFinder finder (searchRoots);
    ScanLists lists;

    // The downloaded items' records were made as the items were taken (with the identifiers the scan has just
    // read), so that this thread writes them only.
    auto writeRecords
        = [this] (const std::vector<DBWrapper::DownloadedRow>& downloaded, const juce::Array<VTMediaLibFile*>& offline)
    {
        if (!downloaded.empty())
            m_db->addDownloadedRows (downloaded);

        if (!offline.isEmpty())
            m_db->transaction (
                [&]
                {
                    for (auto* item : offline)
                        m_db->updateOfflineFile (item);
                    return true;
                });
    };

    auto store = [&] (VTMediaLibFile* item)
    {
        if (item->m_local)
            lists.offlineToStore.add (item);
        else if (auto row = DBWrapper::downloadedRowOf (item))
            lists.downloadedToStore.push_back (std::move (*row));
    };

    // What the pool finds for one item: its file's status (whether it exists, its time and size) and, for a
    // file whose time or size differs from its record, the change check with its fingerprint.
    struct ItemCheck
    {
        juce::File file;
        FileStatus status;
        bool checked = false;
        MediaLibScanRules::ChangeCheck change;
    };

    std::vector<ItemCheck> checks ((size_t)snapshot.size());

    // Made on the pool, in any order: reads the item and its file only (the item's values as the walk below
    // would read them: it changes an item only after its check was made here).
    auto checkItem = [&] (size_t i)
    {
        auto* item = snapshot.getUnchecked ((int)i);
        auto& check = checks[i];
        check.file = item->getItemAsFile (userFolder);

        if (check.file.getFullPathName().isEmpty())
            return;

        check.status = FileStatus::of (check.file);
        const auto& status = check.status;

        if (!checkContent || !status.exists || item->m_mainType == MediaMainType::SoundSource || item->m_localId == 0)
            return;

        const auto recordedTime = item->m_localModifiedTime.time;
        const auto recordedSize = item->m_localSize;

        if (status.modifiedMs == recordedTime && status.size == recordedSize)
            return;

        check.checked = true;
        check.change = MediaLibScanRules::checkForChange (check.file, recordedTime, recordedSize, item->m_hash);
    };

    // The records are written meanwhile on a thread of their own, in batches, each batch one transaction. An
    // item handed to the writer is not touched here again.
    constexpr size_t recordsPerBatch = 512;
    BatchWriter writer ([&writeRecords] (const BatchWriter::Batch& batch) { writeRecords (batch.first, batch.second); });

    auto handOver = [&]
    {
        if (lists.downloadedToStore.empty() && lists.offlineToStore.isEmpty())
            return;

        writer.submit ({ std::move (lists.downloadedToStore), lists.offlineToStore });
        lists.downloadedToStore.clear();
        lists.offlineToStore.clear();
    };

    // A changed file's new values: the log lines, the item's fields, its record.
    auto takeChange = [&] (VTMediaLibFile* item, const juce::File& file, const MediaLibScanRules::ChangeCheck& change)
    {
        if (!change.changed)
            return;

        // Both records of a file go out together (and are made only when they are written).
        if (VTLogger::isLogged (LogLevel::Info))
        {
            const auto& path = file.getFullPathName();
            const auto timeOrSize = "File modifiedTime or size changed  : " + path;

            if (change.differsFromHash)
                VTLogger::writeRecords ({ timeOrSize, "File modified : " + path }, LogLevel::Info);
            else
                VTLogger::writeRecords ({ timeOrSize }, LogLevel::Info);
        }

        // Transfers and list loads copy the item meanwhile: written under its lock.
        item->updateFields (
            [&change] (VTMediaLibFile::Data& d)
            {
                if (change.differsFromHash)
                    d.localHash = change.fingerprint;

                d.localModifiedTime = VTTime (change.modifiedMs);
                d.localSize = change.size;
            });

        // A file saved as a new one (written aside and renamed) has a new identity.
        if (change.inode != 0)
            item->m_localId = change.inode;

        store (item);
    };

    // One pass over every offline root and every downloaded item against its file: the pool queries the files'
    // status and hashes the changed ones, this thread takes the answers in the walk's order as they come.
    bool stopped = false;

    inOrderOnThreads ((size_t)snapshot.size(), checkItem,
                      [&] (size_t i)
                      {
                          auto* item = snapshot.getUnchecked ((int)i);
                          const auto& check = checks[i];
                          const auto& file = check.file;
                          const auto& status = check.status;
                          const bool exists = status.exists;

                          if (item->m_mainType == MediaMainType::SoundSource)
                          {
                              if (item->m_local && !exists)
                                  lists.missingSoundSources.add (item);
                          }
                          else if (exists)
                          {
                              if (item->m_localId == 0)
                              {
                                  item->m_localId = status.inode;
                                  store (item);
                              }
                              else if (check.checked)
                              {
                                  takeChange (item, file, check.change);
                              }
                          }
                          else
                          {
                              const auto moved = MediaLibScanRules::followMissingFile (file, item->m_localId, finder);

                              if (moved.getFullPathName().isNotEmpty())
                                  followMovedItem (item, moved, lists.renamed, store);
                              else
                                  markGoneItem (item, lists.goneOffline, lists.gonePermitted, lists.goneOther);
                          }

                          if (item->m_isFolder)
                              lists.folders.add (item);

                          if (lists.downloadedToStore.size() + (size_t)lists.offlineToStore.size() >= recordsPerBatch)
                              handOver();

                          stopped = stopRequested();
                          return !stopped;
                      });

    handOver();
    writer.finish();
    sweep.joinAll();

    if (stopped || stopRequested())
        return;

    // Removals: a child whose parent leaves too is covered by its parent.
    lists.gonePermitted = MediaLibEditRules::withoutCoveredChildren (lists.gonePermitted);
    lists.goneOffline = MediaLibEditRules::withoutCoveredChildren (lists.goneOffline);
    removeSoundSources (lists.missingSoundSources);
    forgetOfflineRoots (lists.missingSoundSources);
    markDeleted (lists.goneOffline);
    removeOfflineFiles (lists.goneOffline);
    forgetOfflineRoots (lists.goneOffline);
    removeDownloaded (lists.goneOther);

    if (stopRequested())
        return;

    importNewFolderEntries (lists.folders);
    takeOverSoundSources();
    takeOverInstrumentPresets();

    if (auto* watcher = FileSystemWatcher::getInstanceWithoutCreating())
        watcher->update();

    if (!lists.renamed.isEmpty())
        sendRenamedItems (lists.renamed);

    if (stopRequested())
        return;

    m_offlineSyncTimer.arm (200);

    if (!lists.gonePermitted.isEmpty())
        removeDownloaded (lists.gonePermitted);
}

void MediaLibManager::followMovedItem (VTMediaLibFile* item, const juce::File& newFile, juce::Array<VTMediaLibFile*>& renamed,
                                       const std::function<void (VTMediaLibFile*)>& store)
{
    // Views may be showing the item: its new place and name reach its fields on the message thread (before
    // the change is told), copies (the record stored below, the edit sent later) have them at once.
    const auto name = newFile.getFileName();
    bool newName = false;
    item->refreshFields (
        [&] (VTMediaLibFile::Data& d)
        {
            d.localFile = newFile;

            if (d.title != name)
            {
                // The edit sends the file name as the item's name: both follow the file, or the new name never
                // reaches the service.
                d.title = name;
                d.fileName = name;
                newName = true;
            }
        });

    if (newName && !item->m_local)
        renamed.add (item);

    postChanged (item);
    store (item);

    if (item->m_local)
    {
        const juce::ScopedLock sl (m_offlineDirsLock);
        m_offlineDirs.addIfNotAlreadyThere (newFile.getParentDirectory().getFullPathName());
    }
    else
    {
        addToLocalPath (item->getLookupId(), newFile);
    }
}

void MediaLibManager::markGoneItem (VTMediaLibFile* item, juce::Array<VTMediaLibFile*>& goneOffline,
                                    juce::Array<VTMediaLibFile*>& gonePermitted, juce::Array<VTMediaLibFile*>& goneOther)
{
    if (item->m_local)
        goneOffline.add (item);
    else if (checkCreatorFilePermissions (item))
        gonePermitted.add (item);
    else
        goneOther.add (item);

    postChanged (item);
}

juce::Array<VTMediaLibFile*> MediaLibManager::importNewFolderEntries (const juce::Array<VTMediaLibFile*>& roots)
{
    juce::Array<VTMediaLibFile*> created;
    std::unordered_map<long long, MediaLibScanRules::UntrackedFile> untracked;

    {
        const juce::ScopedLock sl (m_untrackedLock);

        for (const auto& [inode, file] : m_untrackedFiles)
            untracked.emplace (inode, MediaLibScanRules::UntrackedFile::of (file));
    }

    juce::Array<VTMediaLibFile*> folders (roots);
    std::unordered_set<VTMediaLibFile*> walked;

    for (int i = 0; i < folders.size(); ++i)
    {
        auto* folder = folders.getUnchecked (i);

        if (!walked.insert (folder).second || !folder->m_isFolder || m_deletedFiles.contains (folder))
            continue;

        const auto directory = folder->getItemAsFile();

        if (directory.getFullPathName().isEmpty() || !directory.isDirectory())
            continue;

        // The local sub-folders it has now are walked after it (those made below are complete).
        {
            const juce::ScopedLock sl (folder->m_contentLock);

            for (auto* child : folder->m_content)
                if (child != nullptr && child->m_isFolder && child->m_local)
                    folders.add (child);
        }

        std::unordered_set<unsigned long long> known;
        getSubFilesLocalIds (folder, known);

        auto entries = MediaLibScanRules::newEntries (directory, known, untracked, stopRequested);

        if (stopRequested())
            return created;

        // Links are followed only to what lies in the folder itself: never out of the tree, never back up
        // into it (which would be a cycle).
        entries.removeIf ([&] (const juce::File& entry) { return !PathGuard::isContentInside (entry, directory); });

        removeSubFoldersWithKnownFiles (entries, folder);

        if (!entries.isEmpty())
            created.addArray (importIntoFolder (entries, folder));
    }

    return created;
}

void MediaLibManager::takeOverSoundSources()
{
    const bool autoImport = m_featureManager->checkFeature (Feature::autoImport, FeatureState::enabled);
    juce::StringArray knownToDatabase;
    juce::Array<juce::File> newFiles;

    for (auto& file : filesInside (folderOf (FoldersManager::FolderType::FACTORY_SOURCES)))
    {
        const auto name = file.getFileName();

        if (findFileByName (name) == nullptr)
        {
            if (m_db->isSoundSourceExistByUuid (name.toStdString()))
                knownToDatabase.add (name);
            else
                newFiles.add (file);
        }

        if (stopRequested())
            return;
    }

    for (auto& name : knownToDatabase)
    {
        const auto rows = m_db->getSoundSourcesByUuid (name.toStdString());

        if (rows.empty())
            continue;

        auto* item = createMediaFile (rows.front());
        m_soundSourcesFolder->addContentFile (item, false);

        if (item->m_local)
        {
            m_offlineRoots.add (item);
        }
        else
        {
            m_filesById.set (item->m_id, item);
            const juce::ScopedLock sl (m_downloadedLock);
            m_downloadedFiles.add (item);
        }
    }

    if (!knownToDatabase.isEmpty())
        m_soundSourcesFolder->getContentModel()->notifyModelChanged (true);

    if (!newFiles.isEmpty() && autoImport)
    {
        VTLogger::writeToLog ("New sound sources to add : " + juce::String (newFiles.size()), LogLevel::Debug);
        addSoundSources (newFiles, currentProfile());
    }
}

void MediaLibManager::takeOverInstrumentPresets()
{
    const bool autoImport = m_featureManager->checkFeature (Feature::autoImport, FeatureState::enabled);
    juce::Array<juce::var> records;
    juce::Array<juce::File> newFiles;

    for (auto& file : filesInside (folderOf (FoldersManager::FolderType::USER_PRESETS_INSTRUMENTS)))
    {
        if (findFileByName (file.getFileName()) == nullptr)
        {
            const auto record = m_db->getOfflineFileByPath (LibraryFiles::getPathInUserFolder (file));

            if (record.isObject())
                records.add (record);
            else
                newFiles.add (file);
        }

        if (stopRequested())
            return;
    }

    if (!records.isEmpty())
    {
        juce::Array<VTMediaLibFile*> items;
        loadOfflineContent (records, items);

        for (auto* item : items)
        {
            m_offlineRoots.addIfNotAlreadyThere (item);
            m_userFolder->addContentFile (item, false);
        }

        m_userFolder->getContentModel()->notifyModelChanged (true);
    }

    if (newFiles.isEmpty() || !autoImport)
        return;

    VTLogger::writeToLog ("New instruments to add : " + juce::String (newFiles.size()), LogLevel::Debug);
    auto user = currentProfile();
    juce::Array<VTMediaLibFile*> imported;

    for (auto& file : newFiles)
    {
        juce::Array<juce::String> components;
        juce::String error;
        auto* item = importAndCreateInstrumentFile (file, m_userFolder, user, components, error);

        if (item == nullptr)
            continue;

        const auto id = m_db->addOfflineFile (item, m_userFolder, components);

        if (id <= 0)
            continue;

        item->m_id = id;
        m_offlineFilesById.set (id, item);
        m_offlineRoots.add (item);
        m_userFolder->addContentFile (item, false);
        item->setFileState (MediaFileState::Local, false);
        imported.add (item);
    }

    filesImported (imported);

    if (!imported.isEmpty())
        m_userFolder->getContentModel()->notifyModelChanged (true);
}

juce::Array<VTMediaLibFile*> MediaLibManager::importIntoFolder (juce::Array<juce::File>& entries, VTMediaLibFile* folder)
{
    double progress = 0.0;
    return addFilesOffline (entries, folder, {}, ImportFolderOption::KeepSubFolders, progress);
}

void MediaLibManager::sendRenamedItems (juce::Array<VTMediaLibFile*> items)
{
    editFilesAsync (items);
}
