#pragma once

#include "core/VTMap.h"
#include "model/MediaLibPullTask.h"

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

    /** What keeps an upload request with the items it concerns (so that it outlives the application's run). */
    using UploadKeeper = std::function<void (const juce::Array<VTMediaLibFile*>&)>;

    /** The import has made its items and has not uploaded them yet: an upload asked for already is kept with
        them now. Called by the import, on its thread. */
    void itemsCreated (const juce::Array<VTMediaLibFile*>& files);

    /** The user asks for the imported items to be uploaded: the keeper is given them at once when they exist,
        else as soon as the import has made them. It may be given the same items twice (a request and the
        import's items arriving together), and must take that as one request. */
    void requestUpload (UploadKeeper keeper);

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

private:
    void complete (const juce::Array<VTMediaLibFile*>* files);

    /** The items made so far (itemsCreated or the completion) and whether there are any yet; under m_lock. */
    juce::Array<VTMediaLibFile*> m_created;
    bool m_itemsKnown = false;

    /** Set by requestUpload; under m_lock. */
    UploadKeeper m_uploadKeeper;

    JUCE_DECLARE_NON_COPYABLE (PostImportTask)
};
