#pragma once

#include "audio/AudioStream.h"
#include "core/FoldersManager.h"

#include <juce_events/juce_events.h>

#include <deque>
#include <memory>
#include <string>
#include <unordered_map>

class DownloadManager;

/** Orders files by their last access, most recent first. */
struct FilesSorterByAccess
{
    static int compareElements (const juce::File& a, const juce::File& b);
};

/** The previews downloaded once, kept as files in the user's ".misc/PLAYERCACHE" folder under their cache
    key (no extension), and the live preview downloads (AudioStream) on an engine of their own with 16
    parallel transfers. When the files it knows of take more than highWaterMark bytes, an eviction pass deletes
    the least recently accessed ones until they take less than lowWaterMark.

    One per process, shared through juce::SharedResourcePointer<PlayerCache>.

    Locks: the stream lock guards the stream table, the stream queue and the retired streams; the file lock
    guards the cached files, the file list and the byte count. Lock order: file lock before stream lock (and
    the preview player's lock before either). */
class PlayerCache : private juce::Timer, private FoldersManager::Listener
{
public:
    static constexpr juce::int64 highWaterMark = 1000000000;
    static constexpr juce::int64 lowWaterMark = 500000000;
    /** Live streams beyond this many are cancelled, the oldest first. */
    static constexpr int maxLiveStreams = 4;
    /** How long the transfers' thread stays idle for the next preview before it ends. */
    static constexpr int idleLingerMs = 10000;

    PlayerCache();
    ~PlayerCache() override;

    /** True for a key that may name a cache file: 32 or 64 lower-case hexadecimal digits (an MD5 or a
        SHA-256), so that a name from the service can never reach outside the cache folder. */
    static bool isValidKey (const juce::String& key);

    /** The key of a preview, for playing and for fetching ahead alike: the service's preview hash when it is
        a valid key, otherwise the lower-case hexadecimal MD5 of the address's UTF-8 bytes. */
    static juce::String keyFor (const juce::String& hash, const juce::String& url);

    /** The cache folder of the signed-in user (made when missing); an empty file before sign-in. */
    static juce::File getFolder();

    /** The cache file of a valid key (it need not exist); an empty file for any other key or before sign-in. */
    static juce::File fileForKey (const juce::String& key);

    /** A stream for the address and key whose download is queued at once; not registered (see addStream). */
    std::shared_ptr<AudioStream> makeStream (const juce::String& url, const juce::String& key);

    /** Registers the stream as the one for the address and appends it to the queue; nothing for an empty
        address. */
    void addStream (const juce::String& url, std::shared_ptr<AudioStream> stream);

    /** The registered stream of the address, or none. */
    std::shared_ptr<AudioStream> findStream (const juce::String& url);

    /** The registered stream of the address unless its transfer failed or was cancelled; otherwise a new one,
        queued and registered (makeStream and addStream). */
    std::shared_ptr<AudioStream> streamFor (const juce::String& url, const juce::String& key);

    /** True when the cache's own record, read without waiting and without looking at the disk, has no file for
        the key; false when it has one or is being changed right now. For the message thread. */
    bool knowsNoFileFor (const juce::String& key) const;

    /** Keeps a finished download as the key's file unless that file exists; starts an eviction pass when
        the files take more than highWaterMark. Called on the download engine's thread. */
    void saveDataAsCache (const juce::MemoryBlock& data, const juce::String& key);

    /** The cached file of the key when it is known and exists, else an empty file. */
    juce::File getCachedFile (const juce::String& key);

    /** Cancels the oldest queued streams (never `keep`) until at most maxLiveStreams remain, moving them to
        the retired list; drops retired streams whose transfer has ended; pauses every other registered
        stream, each resumed after a delay that starts at 5 s and grows by 1 s per stream. */
    void limitLiveStreams (const std::shared_ptr<AudioStream>& keep);

    /** Drops the streams of cancelled, failed transfers from the table (keeping their entries) and erases the
        entries whose stream has finished or failed. */
    void tidyStreams();

    /** Rescans the folder (whatever the type). */
    void folderChanged (FoldersManager::FolderType type) override;

    /** The eviction pass; runs on the message thread, and may be called directly. */
    void timerCallback() override;

    juce::int64 getTotalBytes() const;
    int getNumFiles() const;
    int getNumStreams() const;
    int getNumQueuedStreams() const;
    int getNumRetiredStreams() const;

    /** The stream lock and the file lock, for callers that combine look-ups. */
    const juce::CriticalSection& getStreamLock() const noexcept { return m_streamLock; }
    const juce::CriticalSection& getFileLock() const noexcept { return m_fileLock; }

private:
    void startEvictionIfNeeded();

    juce::CriticalSection m_streamLock;
    juce::CriticalSection m_fileLock;
    std::unique_ptr<DownloadManager> m_downloads;
    std::unordered_map<std::string, std::shared_ptr<AudioStream>> m_streams;
    std::unordered_map<std::string, juce::File> m_cachedFiles;
    juce::Array<juce::File> m_files;
    juce::int64 m_totalBytes = 0;
    std::deque<std::shared_ptr<AudioStream>> m_queue;
    juce::Array<std::shared_ptr<AudioStream>> m_retired;

    JUCE_DECLARE_NON_COPYABLE (PlayerCache)
};
