/*
 * Turns inotify events into batches of file changes for the listeners. A Stream owns the inotify
 * instance and a thread that first watches every folder below the roots it can, then collects
 * events until a deadline and posts them to the message thread, where handleBatch filters them and
 * calls the listeners. Two things tie the halves together: a weak reference, so a batch may
 * outlive the watcher, and a generation number, so a batch from a replaced stream is dropped.
 * Watches are per folder, so the stream keeps a map from watch number to path and updates it as
 * folders appear, move or vanish.
 */
#include "core/NativeFileSystemWatcher.h"

#include "core/VTLogger.h"
#include "core/VTStringUtils.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <dirent.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <unordered_map>
#include <unordered_set>

namespace
{
// Shared by all streams and read on their threads, hence atomic; 0 means no limit besides the
// system's own.
std::atomic<int> watchLimit { 0 };

// IN_ONLYDIR makes adding a watch fail for a path that is no longer a folder, so a file that took
// its place is not watched.
constexpr uint32_t watchMask
    = IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

/** A name starting with a dot is hidden. */
bool isHidden (const juce::String& path)
{
    // Just the last part of the path counts: /m/.a is hidden, /m/.a/b is not.
    return path.fromLastOccurrenceOf ("/", false, false).startsWithChar ('.');
}

juce::String systemWatchLimit()
{
    const auto text = juce::File ("/proc/sys/fs/inotify/max_user_watches").loadFileAsString().trim();
    return text.isNotEmpty() ? text : juce::String ("unknown");
}
} // namespace

//==============================================================================
/** One inotify instance over a list of folders, read on its own thread. */
class NativeFileSystemWatcher::Stream : private juce::Thread
{
public:
    Stream (const juce::StringArray& roots, int generation, juce::WeakReference<NativeFileSystemWatcher> owner)
        : juce::Thread ("FileSystemWatcher"), m_roots (roots), m_generation (generation), m_owner (std::move (owner))
    {
        // Non-blocking, because run reads until nothing is left; a blocking read would hang there,
        // out of reach of the wake descriptor.
        m_inotify = ::inotify_init1 (IN_NONBLOCK | IN_CLOEXEC);
        m_wake = ::eventfd (0, EFD_NONBLOCK | EFD_CLOEXEC);

        if (m_inotify < 0 || m_wake < 0)
        {
            VTLogger::writeToLog ("Folder watching could not start: " + juce::String (std::strerror (errno))
                                      + (errno == EMFILE ? " (the system's limit of inotify instances is reached)" : ""),
                                  LogLevel::Error);
            // Without a thread m_ready stays false, and the destructor closes whichever descriptor
            // was opened.
            return;
        }

        startThread();
    }

    ~Stream() override
    {
        // The order matters: the exit flag is set before the write wakes poll, so the woken thread
        // sees it, and the descriptors are closed after the thread has ended, since it uses them
        // until then.
        signalThreadShouldExit();

        if (m_wake >= 0)
        {
            const uint64_t one = 1;
            [[maybe_unused]] const auto written = ::write (m_wake, &one, sizeof (one));
        }

        stopThread (-1);

        if (m_inotify >= 0)
            ::close (m_inotify);
        if (m_wake >= 0)
            ::close (m_wake);
    }

    bool isReady() const { return m_ready.load(); }
    int getNumWatches() const { return m_numWatches.load(); }

private:
    struct PendingMove
    {
        // Position in m_batch of the entry made for the first half of the move. It holds because
        // the batch only grows until deliver, which clears the pending moves along with it.
        size_t index;
        bool isFolder;
    };

    void run() override
    {
        for (const auto& root : m_roots)
        {
            if (threadShouldExit())
                return;

            // Nothing is reported for what the roots already contain. Changes made during this
            // walk in folders already watched wait in the inotify queue for the loop below.
            addTree (root, true, nullptr);
        }

        m_ready = true;

        alignas (inotify_event) char buffer[64 * 1024];
        double deadline = 0;

        while (!threadShouldExit())
        {
            int timeout = -1;

            // An empty batch waits without end. Otherwise the remaining time is rounded up, 12.3
            // ms to 13, so that poll does not return just short of the deadline and spin.
            if (!m_batch.empty())
                timeout = juce::jmax (0, (int)std::ceil (deadline - juce::Time::getMillisecondCounterHiRes()));

            pollfd fds[2] = { { m_inotify, POLLIN, 0 }, { m_wake, POLLIN, 0 } };
            const int ready = ::poll (fds, 2, timeout);

            if (threadShouldExit())
                return;

            if (ready > 0 && (fds[0].revents & POLLIN) != 0)
            {
                const bool wasEmpty = m_batch.empty();

                for (;;)
                {
                    const auto length = ::read (m_inotify, buffer, sizeof (buffer));

                    if (length <= 0)
                        break;

                    for (ssize_t offset = 0; offset < length;)
                    {
                        const auto* event = reinterpret_cast<const inotify_event*> (buffer + offset);
                        handleEvent (*event);
                        // Records differ in length: a 16-byte header, then len bytes of name with
                        // its padding. With len 16 the next record starts 32 bytes on.
                        offset += (ssize_t)(sizeof (inotify_event) + event->len);
                    }
                }

                // The deadline is set by the first events of a batch and not moved by later ones,
                // so a steady stream of changes cannot put off delivery for ever.
                if (wasEmpty && !m_batch.empty())
                    deadline = juce::Time::getMillisecondCounterHiRes() + latencyMs;
            }

            if (!m_batch.empty() && juce::Time::getMillisecondCounterHiRes() >= deadline)
                deliver();
        }
    }

    /** Watches the folder and every folder below it (symbolic links are not followed). When `report` is
        given, every item found below the folder is added to it as created: it may have appeared before the
        watch was in place. */
    void addTree (const juce::String& top, bool isRoot, std::vector<juce::String>* report)
    {
        std::vector<juce::String> folders { top };

        while (!folders.empty() && !threadShouldExit())
        {
            const auto folder = folders.back();
            folders.pop_back();

            // The watch comes before the listing. An item created in between is then listed, or
            // reported as an event, or both; listing first would leave a gap in which it is
            // missed. A folder that cannot be watched is not listed, so its subfolders are left
            // out too.
            if (!addWatch (folder, isRoot && folder == top))
                continue;

            auto* directory = ::opendir (folder.toRawUTF8());

            if (directory == nullptr)
                continue;

            while (auto* entry = ::readdir (directory))
            {
                const char* name = entry->d_name;

                // A name that is not well-formed UTF-8 is no entry of the library (see HiddenFiles::listVisible).
                if (std::strcmp (name, ".") == 0 || std::strcmp (name, "..") == 0
                    || !VTStringUtils::isValidUTF8 (name, std::strlen (name)))
                    continue;

                const auto path = folder + "/" + juce::String::fromUTF8 (name);
                bool isFolder = entry->d_type == DT_DIR;

                if (entry->d_type == DT_UNKNOWN)
                {
                    struct stat info
                    {
                    };
                    // lstat, so that a link to a folder does not count as a folder and is not
                    // entered.
                    isFolder = ::lstat (path.toRawUTF8(), &info) == 0 && S_ISDIR (info.st_mode);
                }

                if (report != nullptr)
                    report->push_back (path);

                if (isFolder)
                    folders.push_back (path);
            }

            ::closedir (directory);
        }
    }

    /** True when the folder is watched (now or already). */
    bool addWatch (const juce::String& folder, bool isRoot)
    {
        const int limit = watchLimit.load();

        if (limit > 0 && m_numWatches.load() >= limit)
        {
            reportLimit();
            return false;
        }

        // Roots may be links to the folder to watch; below them links are not followed.
        const int wd = ::inotify_add_watch (m_inotify, folder.toRawUTF8(), watchMask | (isRoot ? 0 : IN_DONT_FOLLOW));

        if (wd < 0)
        {
            // ENOSPC is the system's watch limit. Other failures, such as a folder that vanished
            // meanwhile, pass without a message.
            if (errno == ENOSPC)
                reportLimit();

            return false;
        }

        // inotify returns the same number for a folder it already watches, so only a new number
        // raises the count, while the path below is brought up to date either way.
        if (m_folders.find (wd) == m_folders.end())
            ++m_numWatches;

        m_folders[wd] = folder;

        if (isRoot)
            m_rootWatches.insert (wd);

        return true;
    }

    void reportLimit()
    {
        // Once per stream; otherwise every further folder of a large tree would log the same
        // message.
        if (m_limitReported)
            return;

        m_limitReported = true;
        VTLogger::writeToLog (
            "Folder watching reached the system's limit of watched folders (fs.inotify.max_user_watches = " + systemWatchLimit()
                + ") after " + juce::String (m_numWatches.load())
                + " folders: changes in the folders beyond it are not noticed. Raise the limit to watch them all.",
            LogLevel::Error);
    }

    // Appends a change unless the same kind and path is already in this batch: two MODIFIED of one
    // file become one, while CREATED and MODIFIED both stay. Renames bypass the check.
    void add (const juce::String& path, const juce::String& oldPath, FileEvent kind)
    {
        // Repeats are dropped here already, so that a long burst of writes keeps the batch small.
        if (kind != FileEvent::RENAMED && !m_seen.insert (juce::String ((int)kind) + ":" + path).second)
            return;

        m_batch.push_back ({ path, oldPath, kind });
    }

    void handleEvent (const inotify_event& event)
    {
        // Tested before the folder is looked up, because an overflow event carries watch number
        // -1, which the map does not hold.
        if ((event.mask & IN_Q_OVERFLOW) != 0)
        {
            // Changes were lost: a change of the first folder makes sure a scan looks at everything.
            VTLogger::writeToLog ("Folder watching lost changes: the system's queue of file events overflowed", LogLevel::Error);

            if (!m_roots.isEmpty())
                add (m_roots[0], m_roots[0], FileEvent::MODIFIED);

            return;
        }

        const auto found = m_folders.find (event.wd);

        // Events of a folder that forgetFolders dropped may still be queued, including the
        // IN_IGNORED its removal causes. They end here, so the count is not lowered twice.
        if (found == m_folders.end())
            return;

        const auto folder = found->second;

        // The kernel has ended this watch, for instance after the folder was deleted, so the
        // number must leave both tables.
        if ((event.mask & IN_IGNORED) != 0)
        {
            m_folders.erase (found);
            m_rootWatches.erase (event.wd);
            --m_numWatches;
            return;
        }

        const bool isFolder = (event.mask & IN_ISDIR) != 0;
        const bool isRoot = m_rootWatches.count (event.wd) != 0;

        // A folder's own removal or move is reported by its parent, unless the parent is not watched.
        if ((event.mask & (IN_DELETE_SELF | IN_MOVE_SELF)) != 0)
        {
            if (isRoot)
                add (folder, folder, (event.mask & IN_DELETE_SELF) != 0 ? FileEvent::REMOVED : FileEvent::RENAMED);

            return;
        }

        if (event.len > 0 && !VTStringUtils::isValidUTF8 (event.name, std::strlen (event.name)))
            return; // no entry of the library (see HiddenFiles::listVisible)

        // An event without a name concerns the watched folder itself, such as a change of its
        // attributes.
        const auto path = event.len > 0 ? folder + "/" + juce::String::fromUTF8 (event.name) : folder;

        if ((event.mask & IN_MOVED_FROM) != 0)
        {
            // A move within the watched folders arrives as two events with one cookie. For /m/a to
            // /m/b/a this half stores /m/a as both paths, and IN_MOVED_TO later sets path to
            // /m/b/a. If no second half comes before delivery, both paths stay /m/a.
            m_pendingMoves[event.cookie] = { m_batch.size(), isFolder };
            m_batch.push_back ({ path, path, FileEvent::RENAMED });
            return;
        }

        if ((event.mask & IN_MOVED_TO) != 0)
        {
            // No match also occurs when the first half went out with an earlier batch. Its watches
            // were dropped then, and addTree sets them anew.
            const auto pending = m_pendingMoves.find (event.cookie);

            if (pending == m_pendingMoves.end())
            {
                // Moved in from outside.
                if (isFolder)
                    addTree (path, false, nullptr);

                add (path, path, FileEvent::RENAMED);
                return;
            }

            auto& moved = m_batch[pending->second.index];
            const auto oldPath = moved.oldPath;
            moved.path = path;

            // Done at once, so that later events from below the folder are given their new path.
            if (pending->second.isFolder)
                renameFolders (oldPath, path);

            m_pendingMoves.erase (pending);
            return;
        }

        if ((event.mask & IN_CREATE) != 0)
        {
            // Added before its contents, so listeners hear of the folder first.
            add (path, path, FileEvent::CREATED);

            if (isFolder)
            {
                std::vector<juce::String> found;
                // Items made before the watch was in place produced no event, as when nested
                // folders are created in quick succession. Those that come up both ways are
                // dropped by add.
                addTree (path, false, &found);

                for (const auto& item : found)
                    add (item, item, FileEvent::CREATED);
            }

            return;
        }

        if ((event.mask & (IN_MODIFY | IN_ATTRIB)) != 0)
            add (path, path, FileEvent::MODIFIED);
        else if ((event.mask & IN_DELETE) != 0)
            add (path, path, FileEvent::REMOVED);
        else
            add (path, path, FileEvent::OTHER);
    }

    /** A watched folder was renamed within the watched folders: its watches follow it. */
    void renameFolders (const juce::String& oldPath, const juce::String& newPath)
    {
        // The watches stay on the folders themselves, so only the stored paths change: for /m/a to
        // /m/c, /m/a/x becomes /m/c/x. The added slash keeps /m/ab out of it.
        for (auto& [wd, folder] : m_folders)
            if (folder == oldPath || folder.startsWith (oldPath + "/"))
                folder = newPath + folder.substring (oldPath.length());
    }

    /** A folder moved away to where it is not watched: its watches go. */
    void forgetFolders (const juce::String& path)
    {
        // A watch follows its folder wherever it moves, so without this, changes there would be
        // reported under the old path. Roots keep their watches.
        for (auto it = m_folders.begin(); it != m_folders.end();)
        {
            if (m_rootWatches.count (it->first) == 0 && (it->second == path || it->second.startsWith (path + "/")))
            {
                ::inotify_rm_watch (m_inotify, it->first);
                it = m_folders.erase (it);
                --m_numWatches;
            }
            else
            {
                ++it;
            }
        }
    }

    void deliver()
    {
        // What is still pending here had no second half in this batch and counts as moved away.
        // This must run before the batch is moved out below, since the old paths are read from it.
        for (const auto& [cookie, move] : m_pendingMoves)
            if (move.isFolder)
                forgetFolders (m_batch[move.index].oldPath);

        m_pendingMoves.clear();
        // A new batch starts with no memory, so a file that goes on changing is reported again in
        // each one.
        m_seen.clear();

        juce::MessageManager::callAsync (
            [owner = m_owner, generation = m_generation, events = std::move (m_batch)]
            {
                if (auto* watcher = owner.get())
                    watcher->handleBatch (generation, events);
            });

        // A moved-from vector has no guaranteed content; clearing it makes sure the next batch
        // starts empty, which run relies on to set a new deadline.
        m_batch.clear();
    }

    const juce::StringArray m_roots;
    const int m_generation;
    const juce::WeakReference<NativeFileSystemWatcher> m_owner;
    int m_inotify = -1;
    int m_wake = -1;
    std::atomic<bool> m_ready { false };
    std::atomic<int> m_numWatches { 0 };
    bool m_limitReported = false;

    // Only the stream's thread touches these.
    std::unordered_map<int, juce::String> m_folders;
    std::unordered_set<int> m_rootWatches;
    std::vector<RawEvent> m_batch;
    std::unordered_set<juce::String> m_seen;
    std::unordered_map<uint32_t, PendingMove> m_pendingMoves;
};

//==============================================================================
JUCE_IMPLEMENT_SINGLETON (NativeFileSystemWatcher)

NativeFileSystemWatcher::NativeFileSystemWatcher()
{
    // Handed to each Stream, whose posted batches check it before they call back.
    m_self = this;
}

NativeFileSystemWatcher::~NativeFileSystemWatcher()
{
    const juce::ScopedLock sl (lock);
    stopWatching();
    clearSingletonInstance();
}

// A negative number counts as 0. A running stream applies the new limit from the next folder it
// adds; watches already in place stay.
void NativeFileSystemWatcher::setWatchLimit (int maxFolders)
{
    watchLimit = juce::jmax (0, maxFolders);
}

void NativeFileSystemWatcher::stopWatching()
{
    // Raising the number makes handleBatch drop batches already posted. Destroying the stream then
    // waits for its thread to end.
    ++m_generation;
    stream = nullptr;
    m_paths.clear();
}

void NativeFileSystemWatcher::startWatchingForDirectory (const juce::StringArray& paths)
{
    // The old thread has ended before the new stream starts, so two streams never run side by
    // side.
    stream = nullptr;

    juce::StringArray folders;

    // Relative paths are skipped. Going through juce::File gives the others one spelling, without
    // a trailing slash, which the path comparisons in Stream depend on.
    for (const auto& path : paths)
        if (juce::File::isAbsolutePath (path))
            folders.add (juce::File (path).getFullPathName());

    m_paths = folders;

    if (folders.isEmpty())
        return;

    stream = std::make_unique<Stream> (folders, ++m_generation, m_self);
}

juce::StringArray NativeFileSystemWatcher::getWatchedPaths() const
{
    return m_paths;
}

bool NativeFileSystemWatcher::isWatching() const
{
    // Stays false during the first walk over the roots, when part of the tree may not be watched
    // yet.
    return stream != nullptr && stream->isReady();
}

int NativeFileSystemWatcher::getNumWatchedFolders() const
{
    return stream != nullptr ? stream->getNumWatches() : 0;
}

void NativeFileSystemWatcher::handleBatch (int generation, const std::vector<RawEvent>& events)
{
    // A batch of a stream that has been replaced since is not handed on.
    if (generation != m_generation)
        return;

    // Points into events, which outlives the calls below, so no paths are copied.
    std::vector<const RawEvent*> changes;

    for (const auto& event : events)
    {
        // A rename counts as hidden only when both of its names are.
        if (isHidden (event.path) && isHidden (event.oldPath))
            continue;

        // This catches repeated renames, which the stream lets through. The old path is not
        // compared, so of two renames that end at the same path the first is kept.
        const bool repeated
            = std::any_of (changes.begin(), changes.end(),
                           [&] (const RawEvent* earlier) { return earlier->kind == event.kind && earlier->path == event.path; });

        if (!repeated)
            changes.push_back (&event);
    }

    // Counts each batch of the current generation, even when the filter leaves nothing to report.
    ++m_batchesDelivered;

    for (const auto* change : changes)
        callListeners (change->path, change->oldPath, change->kind);
}
