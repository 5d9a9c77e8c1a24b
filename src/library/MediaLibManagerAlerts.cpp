// Grouped failure alerts and the end of pull tasks.
#include "library/MediaLibManager.h"

void MediaLibManager::groupAlertMessages (const juce::String& errorText, const juce::String& fileName,
                                          const juce::String& cancelId, ErrorMessage::Type type)
{
    m_alerts.group (errorText, fileName, cancelId, type);
}

void MediaLibManager::groupAlertMessages (const ErrorMessage& message)
{
    m_alerts.group (message);
}

void MediaLibManager::showAlertMessages (const juce::String& title, const juce::Array<ErrorMessage>& records)
{
    m_alerts.show (title, records);
}

void MediaLibManager::closeGroupedAlertFor (const juce::StringArray& previousCancelIds)
{
    m_alerts.closeAlertsFor (previousCancelIds);
}

// A null task removes nothing but still recounts the uploads for the alerts. The by-value pointer
// keeps the task alive, so dropping it from both containers cannot run its destructor under the
// locks taken here.
void MediaLibManager::removeTask (std::shared_ptr<MediaLibPullTask> task)
{
    const juce::ScopedLock sl (m_alerts.getLock());

    if (task != nullptr)
        m_pullTasks.removeFirstMatchingValue (task);

    // Counted after the removal, so the ending task is left out: with two uploads and one download
    // listed, ending an upload gives 1.
    int importsOrUploads = 0;

    for (const auto& pullTask : m_pullTasks)
        if (pullTask->m_taskType == MediaLibPullTask::UPLOAD)
            ++importsOrUploads;

    m_alerts.release (importsOrUploads);

    if (task == nullptr)
        return;

    const juce::ScopedWriteLock wl (m_cancellableTasks.getLock());
    auto& entries = m_cancellableTasks.getMap();

    for (auto it = entries.begin(); it != entries.end(); ++it)
    {
        // Matched by task, not by cancel id: a later download may have replaced the entry under
        // the same id, and that one must stay.
        if (it->second == task)
        {
            entries.erase (it);
            break;
        }
    }
}
