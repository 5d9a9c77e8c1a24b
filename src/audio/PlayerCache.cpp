/*
 * Keeps finished previews as files named by a hexadecimal key and runs the live downloads, which
 * are looked up by address instead. streamFor queues a transfer and registers its stream;
 * saveDataAsCache stores finished data, and timerCallback trims the folder once the total grows
 * too large. m_cachedFiles, m_files and m_totalBytes form one record under the file lock, rebuilt
 * by folderChanged, while m_streams, m_queue and m_retired share the stream lock.
 */
#include "audio/PlayerCache.h"

#include "server/DownloadManager.h"

#include <juce_cryptography/juce_cryptography.h>

#include <algorithm>
#include <vector>

// Compares the times instead of returning their difference, which as a 64-bit value need not fit
// in the int result.
int FilesSorterByAccess::compareElements (const juce::File& a, const juce::File& b)
{
    const auto ta = a.getLastAccessTime().toMilliseconds();
    const auto tb = b.getLastAccessTime().toMilliseconds();
    return ta > tb ? -1 : (ta < tb ? 1 : 0);
}

PlayerCache::PlayerCache() : m_downloads (std::make_unique<DownloadManager> (std::function<bool()>(), 16))
{
    // Previews are auditioned one after another: the engine's thread waits a while for the next one rather
    // than be started anew for each.
    m_downloads->setIdleLinger (idleLingerMs);
    FoldersManager::getInstance()->addListener (this);
    // The files of earlier sessions count against the limit from the start, not only after a folder change.
    folderChanged (FoldersManager::FolderType::PLAYER_CACHE);
}

PlayerCache::~PlayerCache()
{
    FoldersManager::removeListenerWithoutCreating (this);
    stopTimer();
    // The engine first: it ends the transfers that remain (as failures, so nothing is stored), and no
    // stream is released while the engine may still call it.
    m_downloads.reset();

    // Taken only now: saveDataAsCache needs the file lock on the engine's thread, so holding it
    // while the engine ends could block both.
    const juce::ScopedLock fl (m_fileLock);
    const juce::ScopedLock sl (m_streamLock);
    m_streams.clear();
    m_cachedFiles.clear();
    m_retired.clear();
    m_queue.clear();
}

bool PlayerCache::isValidKey (const juce::String& key)
{
    // The length test also keeps out the empty string, which containsOnly accepts.
    if (key.length() != 32 && key.length() != 64)
        return false;

    return key.containsOnly ("0123456789abcdef");
}

juce::String PlayerCache::keyFor (const juce::String& hash, const juce::String& url)
{
    if (isValidKey (hash))
        return hash;

    return juce::MD5 (url.toRawUTF8(), url.getNumBytesAsUTF8()).toHexString();
}

juce::File PlayerCache::getFolder()
{
    return FoldersManager::getFolder (FoldersManager::FolderType::PLAYER_CACHE, true);
}

juce::File PlayerCache::fileForKey (const juce::String& key)
{
    if (!isValidKey (key))
        return {};

    const auto folder = getFolder();

    if (folder == juce::File())
        return {};

    return folder.getChildFile (key);
}

std::shared_ptr<AudioStream> PlayerCache::makeStream (const juce::String& url, const juce::String& key)
{
    auto stream = std::make_shared<AudioStream> (this, url, key);
    // The engine gets a bare pointer, so the shared one must be held until the transfer ends; for
    // registered streams m_queue and then m_retired do that.
    m_downloads->addToQueue (stream.get(), true);
    return stream;
}

void PlayerCache::addStream (const juce::String& url, std::shared_ptr<AudioStream> stream)
{
    if (url.isEmpty())
        return;

    const juce::ScopedLock sl (m_streamLock);
    // A newer stream takes over the table's entry, but the older one stays in m_queue, where
    // limitLiveStreams can still cancel it.
    m_streams[url.toStdString()] = stream;
    m_queue.push_back (std::move (stream));
}

std::shared_ptr<AudioStream> PlayerCache::findStream (const juce::String& url)
{
    const juce::ScopedLock sl (m_streamLock);
    const auto found = m_streams.find (url.toStdString());
    return found != m_streams.end() ? found->second : nullptr;
}

std::shared_ptr<AudioStream> PlayerCache::streamFor (const juce::String& url, const juce::String& key)
{
    auto stream = findStream (url);

    // The pointer is also null for an entry that tidyStreams emptied, so such an address gets a
    // new transfer.
    if (stream == nullptr || stream->hasFailed() || stream->isCancelled())
    {
        stream = makeStream (url, key);
        addStream (url, stream);
    }

    return stream;
}

bool PlayerCache::knowsNoFileFor (const juce::String& key) const
{
    // A file is written under this lock: the message thread does not wait for it.
    const juce::ScopedTryLock fl (m_fileLock);
    // False also stands for not knowing, when another thread holds the lock; only true is a
    // definite answer.
    return fl.isLocked() && m_cachedFiles.find (key.toStdString()) == m_cachedFiles.end();
}

void PlayerCache::saveDataAsCache (const juce::MemoryBlock& data, const juce::String& key)
{
    if (data.isEmpty())
        return;

    const auto target = fileForKey (key);

    if (target == juce::File())
        return;

    const juce::ScopedLock fl (m_fileLock);
    const auto known = m_cachedFiles.find (key.toStdString());

    // Eviction deletes files without touching m_cachedFiles, so a known key may have no file any
    // more; asking the disk lets it be stored again.
    if ((known != m_cachedFiles.end() && known->second.existsAsFile()) || target.exists())
        return;

    target.getParentDirectory().createDirectory();

    // Written under a temporary name and moved into place: a reader never finds half a preview.
    const auto partial = target.getSiblingFile (key + ".part");
    bool written = false;
    {
        juce::FileOutputStream out (partial, 32768);

        // The stream opens at the end of an existing file, so leftovers of an earlier partial
        // write are cut off first. The flush comes before the status check so that errors in the
        // buffered part count too.
        if (out.openedOk() && out.setPosition (0) && out.truncate().wasOk())
            written = out.write (data.getData(), data.getSize()) && (out.flush(), out.getStatus().wasOk());
    }

    if (written && partial.moveFileTo (target))
    {
        m_cachedFiles[key.toStdString()] = target;
        m_totalBytes += (juce::int64)data.getSize();
        m_files.add (target);
    }
    else
    {
        partial.deleteFile();
    }

    startEvictionIfNeeded();
}

juce::File PlayerCache::getCachedFile (const juce::String& key)
{
    const juce::ScopedLock fl (m_fileLock);
    const auto known = m_cachedFiles.find (key.toStdString());
    return known != m_cachedFiles.end() && known->second.existsAsFile() ? known->second : juce::File();
}

void PlayerCache::startEvictionIfNeeded()
{
    // Both callers hold the file lock, which guards the total. Calling again before the tick only
    // restarts the timer, so one pass can cover several saves.
    if (m_totalBytes > highWaterMark)
        startTimer (1); // the pass runs at the next tick on the message thread
}

void PlayerCache::timerCallback()
{
    stopTimer();
    const juce::ScopedLock fl (m_fileLock);

    if (m_totalBytes <= highWaterMark)
        return;

    // Most recently accessed first; each file's time and size are read once.
    struct Entry
    {
        juce::File file;
        juce::int64 accessed;
        juce::int64 size;
    };
    std::vector<Entry> entries;
    entries.reserve ((size_t)m_files.size());

    for (const auto& file : m_files)
        entries.push_back ({ file, file.getLastAccessTime().toMilliseconds(), file.getSize() });

    std::stable_sort (entries.begin(), entries.end(), [] (const Entry& a, const Entry& b) { return a.accessed > b.accessed; });

    juce::int64 tally = m_totalBytes;
    size_t boundary = entries.size();

    // Walks back from the oldest entry. With 300, 300, 300 and 200 MB, newest first, the tally
    // goes 1100, 900, 600, 300: it falls below 500 MB after three files, so boundary is 1 and only
    // the newest stays.
    while (tally >= lowWaterMark && boundary > 0)
    {
        tally -= entries[boundary - 1].size;
        --boundary;
    }

    if (boundary == 0 && !entries.empty())
    {
        // The most recently accessed file stays whatever its size, and so it keeps counting.
        boundary = 1;
        tally += entries[0].size;
    }

    std::vector<Entry> kept (entries.begin(), entries.begin() + (long)boundary);

    for (size_t i = entries.size(); i > boundary; --i)
    {
        auto& entry = entries[i - 1];

        if (!entry.file.existsAsFile() || entry.file.deleteFile())
            continue;

        tally += entry.size; // could not be deleted: it stays and counts
        kept.push_back (entry);
    }

    m_files.clearQuick();

    for (const auto& entry : kept)
        m_files.add (entry.file);

    // Sizes are read afresh during the pass while the total is a running sum, so the result could
    // drop below zero if files have grown.
    m_totalBytes = juce::jmax ((juce::int64)0, tally);
}

void PlayerCache::folderChanged (FoldersManager::FolderType)
{
    const juce::ScopedLock fl (m_fileLock);
    m_cachedFiles.clear();
    m_totalBytes = 0;
    m_files.clearQuick();

    const auto folder = getFolder();

    if (folder != juce::File())
    {
        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
        {
            const auto file = entry.getFile();
            // Cache files have no extension, so the name is the key. Other files in the folder,
            // such as a leftover partial one, are counted as well and can be evicted.
            m_cachedFiles[file.getFileName().toStdString()] = file;
            m_totalBytes += entry.getFileSize();
            m_files.add (file);
        }
    }

    startEvictionIfNeeded();
}

void PlayerCache::limitLiveStreams (const std::shared_ptr<AudioStream>& keep)
{
    const juce::ScopedLock sl (m_streamLock);

    while ((int)m_queue.size() > maxLiveStreams)
    {
        auto oldest = m_queue.front();
        m_queue.pop_front();
        m_retired.add (oldest);

        // With A to E queued and A, the oldest, to be kept, A goes to the back; five are still
        // there, so B is cancelled and C, D, E, A remain.
        if (oldest == keep)
            m_queue.push_back (oldest);
        else if (oldest != nullptr)
            oldest->cancel();
    }

    // A retired stream leaves only once the engine has finished with its transfer.
    for (int i = m_retired.size(); --i >= 0;)
        if (m_retired.getReference (i) == nullptr || m_retired.getReference (i)->isFinished())
            m_retired.remove (i);

    // Staggers the restarts: three other streams resume after 5, 6 and 7 seconds. The table has no
    // order, so which of them comes first is arbitrary.
    int delayMs = 5000;

    for (auto& [url, stream] : m_streams)
    {
        if (stream == nullptr || stream == keep)
            continue;

        if (!stream->isPaused())
            stream->setPaused (true);

        stream->resumeAfter (delayMs);
        delayMs += 1000;
    }
}

void PlayerCache::tidyStreams()
{
    const juce::ScopedLock sl (m_streamLock);

    for (auto it = m_streams.begin(); it != m_streams.end();)
    {
        auto& stream = it->second;

        // Tested before isFinished, which would erase the entry if it holds for failed transfers
        // too. An emptied entry makes findStream return none.
        if (stream != nullptr && stream->isCancelled() && stream->hasFailed())
        {
            stream.reset();
            ++it;
        }
        else if (stream != nullptr && stream->isFinished())
        {
            it = m_streams.erase (it);
        }
        else
        {
            ++it;
        }
    }
}

juce::int64 PlayerCache::getTotalBytes() const
{
    // Waits while a preview is being written, since saveDataAsCache holds this lock during the
    // write.
    const juce::ScopedLock fl (m_fileLock);
    return m_totalBytes;
}

int PlayerCache::getNumFiles() const
{
    const juce::ScopedLock fl (m_fileLock);
    return m_files.size();
}

int PlayerCache::getNumStreams() const
{
    const juce::ScopedLock sl (m_streamLock);
    // Entries that tidyStreams emptied are counted as well.
    return (int)m_streams.size();
}

int PlayerCache::getNumQueuedStreams() const
{
    const juce::ScopedLock sl (m_streamLock);
    return (int)m_queue.size();
}

int PlayerCache::getNumRetiredStreams() const
{
    const juce::ScopedLock sl (m_streamLock);
    return m_retired.size();
}
