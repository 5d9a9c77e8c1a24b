/*
 * Joins three events that may come in any order: the import making its items, its completion, and
 * the user's requests for an upload or a follow-up action. Each is recorded under m_lock, and
 * whichever comes later acts on what the earlier ones left.
 */
#include "model/PostImportTask.h"

void PostImportTask::taskCompleted (MediaLibPullTask* task)
{
    if (task == nullptr)
    {
        complete (nullptr);
        return;
    }

    const auto files = task->m_files;
    complete (&files);
}

void PostImportTask::taskCompleted (const juce::Array<VTMediaLibFile*>& files)
{
    complete (&files);
}

void PostImportTask::complete (const juce::Array<VTMediaLibFile*>* files)
{
    const juce::ScopedLock sl (m_lock);

    if (m_completed)
        return;

    m_completed = true;

    if (files != nullptr && files != &m_files)
        m_files = *files;

    // Without an earlier itemsCreated the completion's items stand in for it, and the list may be
    // empty. Unlike in the other two methods, the keeper runs with the lock held here.
    if (!m_itemsKnown)
    {
        m_itemsKnown = true;
        m_created = m_files;

        if (m_uploadKeeper)
            m_uploadKeeper (m_created);
    }

    if (m_postAction)
        m_postAction();

    m_listeners.callAsync (&Listener::taskCompleted);
}

void PostImportTask::itemsCreated (const juce::Array<VTMediaLibFile*>& files)
{
    UploadKeeper keeper;
    {
        const juce::ScopedLock sl (m_lock);

        if (m_itemsKnown)
            return;

        m_itemsKnown = true;
        m_created = files;
        // Copied under the lock and called after its release, so that the keeper's work does not
        // block the other callers.
        keeper = m_uploadKeeper;
    }

    if (keeper)
        keeper (files);
}

void PostImportTask::requestUpload (UploadKeeper keeper)
{
    juce::Array<VTMediaLibFile*> known;
    {
        const juce::ScopedLock sl (m_lock);
        m_uploadKeeper = keeper;

        if (!m_itemsKnown)
            return;

        known = m_created;
    }

    if (keeper)
        keeper (known);
}

void PostImportTask::setPostAction (const std::function<bool()>& action)
{
    const juce::ScopedLock sl (m_lock);
    m_postAction = action;

    if (m_completed && m_postAction)
        m_postAction();
}

void PostImportTask::addListener (Listener* listener)
{
    m_listeners.add (listener);
}

void PostImportTask::removeListener (Listener* listener)
{
    m_listeners.remove (listener);
}
