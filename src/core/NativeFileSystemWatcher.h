#pragma once

#include "core/INativeFileSystemWatcher.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>
#include <vector>

/** Watches a list of folders, and everything below them, through the kernel's file-system notifications
    (inotify). Folders created or moved in later are watched too. Changes are gathered for one second from
    the first one, repeated (path, kind) pairs and names starting with a dot are dropped, and the rest is
    handed to the listeners on the message thread.

    One instance per process, made on first use and deleted at shutdown. The stream is replaced on the
    message thread only, holding `lock`. */
class NativeFileSystemWatcher : public juce::DeletedAtShutdown, public INativeFileSystemWatcher
{
public:
    /** One change as the kernel reported it, before the message thread filters the batch. */
    struct RawEvent
    {
        juce::String path;
        juce::String oldPath;
        FileEvent kind = FileEvent::OTHER;
    };

    /** How long changes are gathered, from the first one, before they are handed on. */
    static constexpr int latencyMs = 1000;

    ~NativeFileSystemWatcher() override;

    /** Starts a stream over the folders (from now on; nothing earlier is replayed). The caller has stopped
        the previous stream and holds `lock`. An empty list watches nothing. */
    void startWatchingForDirectory (const juce::StringArray& paths);

    /** Stops and releases the current stream, if there is one; its batches not yet handed on are dropped.
        The caller holds `lock`. */
    void stopWatching();

    /** The folders the current stream was started on; empty when there is none. */
    juce::StringArray getWatchedPaths() const;

    /** Whether the current stream has placed its watches on every folder it could, so that changes from
        now on are seen. */
    bool isWatching() const;

    /** The number of folders the current stream watches. */
    int getNumWatchedFolders() const;

    /** How many batches have been handed to the listeners so far. */
    int getNumBatchesDelivered() const { return m_batchesDelivered.load(); }

    /** Caps the number of watched folders below the system's own limit (0: no cap of ours). For tests of
        what happens at the limit; takes effect with the next stream. */
    static void setWatchLimit (int maxFolders);

    /** Held while the stream is replaced. */
    juce::CriticalSection lock;

    JUCE_DECLARE_SINGLETON (NativeFileSystemWatcher, false)
    JUCE_DECLARE_NON_COPYABLE (NativeFileSystemWatcher)

private:
    class Stream;

    NativeFileSystemWatcher();

    /** The batch callback, on the message thread: drops hidden items and repeated pairs, then tells the
        listeners of each change in order. */
    void handleBatch (int generation, const std::vector<RawEvent>& events);

    std::unique_ptr<Stream> stream;
    int m_generation = 0;
    juce::StringArray m_paths;
    std::atomic<int> m_batchesDelivered { 0 };
    juce::WeakReference<NativeFileSystemWatcher> m_self;

    JUCE_DECLARE_WEAK_REFERENCEABLE (NativeFileSystemWatcher)
};
