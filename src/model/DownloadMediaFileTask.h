#pragma once

#include "core/Fingerprint.h"
#include "server/DownloadManager.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>

class VTMediaLibFile;
class VTServerTask;

/** The download of one item's file in the download engine.

    The body goes into a temporary sibling of the item's file, named after it with ".vtdown" added
    ("kick.wav.vtdown", or "kick.wav(2).vtdown" when that name is taken). The temporary file is created
    fresh when the transfer starts, never through a file or link already at its name. Only a transfer that
    ended without error, with a 2xx answer, with every byte written and with the bytes the service describes
    (its size and its SHA-256, each where the item has one) replaces the item's file, by one rename; anything
    else (an error, a cancellation, a failed write, other bytes, a failed rename) deletes the temporary file,
    leaves the item's file as it was and ends with m_failed set.

    A temporary name is reserved for the transfer from its choice until the transfer is destroyed. A temporary
    file that no transfer of this process has reserved is stale (a killed process left it): the target's stale
    ones go when a transfer for it is made, and removeStaleTemporaryFiles clears a whole folder tree.

    Byte progress goes to the parent task, to this task's listeners (the transfers of items made of this
    one) and to the item. A failed transfer takes back the bytes it had counted, so that the parent's sum
    stays what really arrived. */
class DownloadMediaFileTask : public DownloadFileTask, public DownloadFileTask::Listener
{
public:
    using FinishedFunction = std::function<void (DownloadMediaFileTask*, VTMediaLibFile*)>;

    /** What the transfers made one after another by one thread (a download pass) learn once about their folders:
        the temporary names ("*.vtdown") each folder held when the first of its transfers was made, and whether
        the folder is there. A transfer made with it looks for its target's stale temporary files among those
        names instead of asking the file system for every candidate name, and makes its folder only once. Used
        by one thread at a time. */
    class Folders
    {
    public:
        struct Folder
        {
            /** The entries named "*.vtdown" when the folder was read. */
            std::unordered_set<std::string> temporaryNames;
            /** The folder was found, or made by a transfer. */
            bool present = false;
        };

        /** The folder as it was when first asked for. */
        Folder& get (const juce::File& folder);

    private:
        std::unordered_map<std::string, Folder> m_folders;
    };

    /** Fetches url into the item's file (whose folder is made if missing); nothing else is created yet.
        parentTask and file are not owned and may be null. */
    DownloadMediaFileTask (const juce::String& url, VTMediaLibFile* file, VTServerTask* parentTask, FinishedFunction onFinished);

    /** The same for the item's file `target` (what getItemAsFile() gives), its folder and stale temporary files
        looked up through `folders`: the same names are chosen and removed as by the other constructor, for the
        temporary files that were in the folder when `folders` first read it. */
    DownloadMediaFileTask (const juce::String& url, VTMediaLibFile* file, const juce::File& target, Folders& folders,
                           VTServerTask* parentTask, FinishedFunction onFinished);

    /** Closes and deletes a temporary file left open, and gives its name up. */
    ~DownloadMediaFileTask() override;

    /** Removes the stale temporary files (regular files named "*.vtdown" that no transfer of this process has
        reserved) in the folder and its sub-folders, without following links or entering hidden folders.
        Returns how many went. */
    static int removeStaleTemporaryFiles (const juce::File& folder);

    /** Appends the bytes to the temporary file; false (ending the transfer as failed) when they cannot be
        written. */
    bool writeCallback (void* data, size_t size) override;

    /** True once the parent task is aborted or its pool job asked to stop. */
    bool cancelCallback() override;

    /** Counts the received bytes in steps of at least one whole percent. */
    void progressCallback (double total, double now) override;

    /** Creates the temporary file for this run. */
    void startCallback() override;

    /** Moves the temporary file over the item's file after a complete transfer, deletes it otherwise, then
        calls m_onFinished; with a hand-over set, closes the file and hands the rest to it. */
    void finishCallback() override;

    /** The end of a transfer that was handed over: the file's data synced to the disk, then the move (or the
        deletion) and m_onFinished, as finishCallback does without a hand-over. Called once, after the
        hand-over, on any one thread. */
    void completeOnDisk();

    /** Notes the HTTP status of each status line. */
    void headerCallback (char* data, size_t size) override;

    /** Bytes of a transfer this item is made of: counted for the item (not for the parent task, which the
        component's own transfer has told). Negative bytes take back what a failed component had given. */
    void progress (DownloadFileTask* task, long long bytes) override;

    /** The item's file, the target of the transfer. */
    const juce::File& getTargetFile() const noexcept { return m_targetFile; }

    /** The temporary sibling in use (or to be used by the next start). */
    const juce::File& getTemporaryFile() const noexcept { return m_tempFile; }

    /** The SHA-256 of the bytes the last run wrote, once it has ended; empty before. */
    const juce::String& getReceivedDigest() const noexcept { return m_receivedDigest; }

    //==============================================================================
    /** The last fraction, 0 to 1. */
    double m_progress = 0.0;

    /** The transfer position at the last counted step. */
    double m_lastReported = 0.0;

    /** Bytes counted for this item: its own and those of the transfers it listens to. */
    std::atomic<unsigned long long> m_processedDataSize { 0 };

    /** Bytes expected; the item's size unless the owner sets another figure before the transfer. */
    long long m_totalDataSize = 0;

    /** The composite task; not owned. */
    VTServerTask* m_parentTask = nullptr;

    /** The item; not owned. */
    VTMediaLibFile* m_file = nullptr;

    /** Called once the transfer has ended and the file is in place or discarded (on the engine's thread, or
        where completeOnDisk is called). */
    FinishedFunction m_onFinished;

    /** Empty: the transfer ends on the engine's thread, syncing and moving its file there. Set (before the
        transfer starts): the engine's thread only closes the file and hands the task to this function, whose
        owner calls completeOnDisk later on a thread of its own, so that the disk never holds back the other
        transfers of the engine. */
    std::function<void (DownloadMediaFileTask*)> m_handOver;

private:
    void readItem (VTMediaLibFile* file);
    void chooseTemporaryName (const std::unordered_set<std::string>* temporaryNamesPresent = nullptr);
    bool isTheServicesFile();
    void count (long long bytes, bool fromOwnTransfer);
    bool createTemporaryFile();
    void closeTemporaryFile (bool keepData, bool sync = true);
    void discardTemporaryFile();
    void takeBackCountedBytes();

    juce::File m_targetFile;
    juce::File m_tempFile;
    int m_fd = -1;
    bool m_created = false;
    bool m_writeFailed = false;
    bool m_transferred = false;
    bool m_syncPending = false;
    int m_lastStatus = 0;
    std::atomic<unsigned long long> m_ownBytes { 0 };
    /** What the service says of the file: its size (0: none) and its SHA-256 (empty: none). */
    juce::int64 m_expectedSize = 0;
    juce::String m_expectedHash;
    std::unique_ptr<Fingerprint::Builder> m_digest;
    unsigned long long m_bytesWritten = 0;
    juce::String m_receivedDigest;

    JUCE_DECLARE_NON_COPYABLE (DownloadMediaFileTask)
};
