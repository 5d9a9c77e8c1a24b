#pragma once

#include <juce_core/juce_core.h>

/** The kind of a change in a watched folder. */
enum class FileEvent : int
{
    /** None of the kinds below. */
    OTHER = 0,
    /** The content or the metadata of the item changed. */
    MODIFIED = 1,
    /** The item was created. */
    CREATED = 2,
    /** The item was renamed or moved. */
    RENAMED = 3,
    /** The item was removed. */
    REMOVED = 4
};

/** The platform half of folder watching as its listeners see it. */
class INativeFileSystemWatcher
{
public:
    /** Receives the changes, one call per change, on the message thread. */
    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** The item at path changed; oldPath is its former path when it was renamed within the watched
            folders, else the same text as path. */
        virtual void FileChanged (const juce::String& path, const juce::String& oldPath, FileEvent event) = 0;
    };

    /** Appends a listener unless it is there already. */
    void addListener (Listener* listener);

    /** Drops the listener's entry. */
    void removeListener (Listener* listener);

    /** The registered listeners. */
    juce::Array<Listener*> listeners;

protected:
    /** Calls every listener, last to first, reading the count again after each call, so that listeners may
        leave while they are told. */
    void callListeners (const juce::String& path, const juce::String& oldPath, FileEvent event);

    /** Guards listeners: the list changes where watchers are made and deleted, which need not be the
        message thread, while the message thread walks it. No call is made under it. */
    juce::CriticalSection listenersLock;
};
