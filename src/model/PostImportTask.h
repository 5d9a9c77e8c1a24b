#pragma once

#include "core/VTMap.h"
#include "model/MediaLibPullTask.h"

#include <atomic>
#include <functional>

/** The follow-up of an import (or of a download): keeps the imported items, runs a follow-up action once,
    and tells the import dialog on the message thread.

    The action runs exactly once, whichever comes first: the completion (then it runs at once if it is
    already set) or setPostAction on a completed task. */
class PostImportTask : public MediaLibPullTask::PostTaskAction
{
public:
    /** Hears that the import has completed; called on the message thread. */
    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** The import has completed. */
        virtual void taskCompleted() = 0;
    };

    PostImportTask() = default;

    /** The first completion only: keeps a copy of the pull task's items, runs the action if set and posts
        taskCompleted() to the listeners. */
    void taskCompleted (MediaLibPullTask* task) override;

    /** The same with items known before the pull task ends. */
    void taskCompleted (const juce::Array<VTMediaLibFile*>& files);

    /** Replaces the action; on a completed task it runs at once. */
    void setPostAction (const std::function<bool()>& action);

    /** Adds a listener once; null is ignored. */
    void addListener (Listener* listener);

    /** Removes a listener. */
    void removeListener (Listener* listener);

    //==============================================================================
    /** Set by the first completion. */
    bool m_completed = false;

    /** Serialises completion and setPostAction; the action runs with it held. */
    juce::CriticalSection m_lock;

    /** The follow-up action; empty until set. */
    std::function<bool()> m_postAction;

    /** The completed items. */
    juce::Array<VTMediaLibFile*> m_files;

    /** Told taskCompleted() on the message thread. */
    AsyncListenerList<Listener> m_listeners;

    /** The number of files to import, set by the creator and shown by the import dialog. */
    int m_numOfFiles = 0;

    /** The name of the one folder the user dropped, else empty; suggested as a folder or pack name. */
    juce::String m_folderName;

    /** Set when the import dialog follows the import: the upload then waits for the user's choice there
        instead of starting with the import. Atomic: set on the message thread, read by the import's worker. */
    std::atomic<bool> m_uploadOnRequest { false };

private:
    void complete (const juce::Array<VTMediaLibFile*>* files);

    JUCE_DECLARE_NON_COPYABLE (PostImportTask)
};
