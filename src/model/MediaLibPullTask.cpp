#include "model/MediaLibPullTask.h"

#include "core/VTLogger.h"
#include "model/VTMediaLibFile.h"

MediaLibPullTask::MediaLibPullTask (std::function<bool (VTServerTask*)> job, MediaTaskType type)
    : VTServerTask (std::move (job), "MediaLibPullTask"), m_taskType (type)
{
}

MediaLibPullTask::~MediaLibPullTask()
{
    // The job may still run on the task's own thread and use the pool: stop it first, so that it does
    // not refill the pool while the pool is emptied. Sub-tasks see the stop through cancelCallback.
    signalJobShouldExit();

    if (juce::Thread::getCurrentThread() != static_cast<juce::Thread*> (this))
        stopThread (-1);

    stopPool();

    if (m_postTaskAction != nullptr)
        m_postTaskAction->taskCompleted (this);

    for (auto* file : m_files)
        updateFileProgress (file);

    // A notification that a sub-task posted may still be on its way; it must not find us.
    for (auto& subTask : m_subTasks)
        subTask->removeListener (this);

    for (auto& subTask : m_finishedSubTasks)
        subTask->removeListener (this);
}

void MediaLibPullTask::stopPool()
{
    if (m_threadPool != nullptr)
        m_threadPool->removeAllJobs (true, -1);
}

//==============================================================================
void MediaLibPullTask::startSubTasks()
{
    const juce::ScopedLock sl (m_subTasksLock);

    if (m_subTasks.isEmpty())
        return;

    if (m_threadPool == nullptr)
    {
        const int threads = juce::jlimit (1, m_subTasks.size(), juce::SystemStats::getNumPhysicalCpus());
        m_threadPool = std::make_unique<juce::ThreadPool> (threads);
    }

    for (auto& subTask : m_subTasks)
        if (!m_threadPool->contains (subTask.get()))
            m_threadPool->addJob (subTask.get(), false);
}

//==============================================================================
void MediaLibPullTask::taskStarted (std::shared_ptr<VTServerTask> subTask)
{
    if (subTask == nullptr)
        return;

    const juce::ScopedLock sl (m_finishedLock);
    m_currentFileNames.add (subTask->m_filename.get());
    setFilename (m_currentFileNames.joinIntoString (","), juce::sendNotificationAsync);
}

void MediaLibPullTask::taskFinished (std::shared_ptr<VTServerTask> subTask)
{
    settle (subTask);
}

void MediaLibPullTask::taskAborted (std::shared_ptr<VTServerTask> subTask)
{
    settle (subTask);
}

void MediaLibPullTask::settle (const std::shared_ptr<VTServerTask>& subTask)
{
    if (subTask == nullptr)
        return;

    const juce::ScopedLock sl (m_finishedLock);

    m_currentFileNames.removeString (subTask->m_filename.get());
    setFilename (m_currentFileNames.joinIntoString (","), juce::sendNotificationAsync);

    // An aborted sub-task is reported twice (by abort, and when its job returns): its bytes are settled
    // the first time only, or they would be taken back twice.
    if (m_finishedSubTasks.contains (subTask))
        return;

    m_finishedSubTasks.add (subTask);

    if (!subTask->m_failed && !subTask->m_aborted && !subTask->shouldExit())
    {
        if (subTask->m_processedDataSize.load() == 0)
            addProcessedDataSize (subTask->m_totalDataSize, true);
    }
    else
    {
        removeProcessedDataSize (subTask->m_processedDataSize.load(), true);
    }
}

int MediaLibPullTask::getNumOfFailedSubTasks()
{
    const juce::ScopedLock sl (m_finishedLock);
    int failed = 0;

    for (auto& subTask : m_finishedSubTasks)
        failed += subTask->m_failed ? 1 : 0;

    return failed;
}

void MediaLibPullTask::resetFailedSubTasks()
{
    const juce::ScopedLock sl (m_finishedLock);

    for (int i = m_finishedSubTasks.size(); --i >= 0;)
    {
        auto subTask = m_finishedSubTasks.getUnchecked (i);

        if (!subTask->m_failed)
            continue;

        // The pool lets a job go just after its listeners heard taskFinished; wait for that moment
        // (bounded) so that the job can be added again.
        if (m_threadPool != nullptr)
        {
            const auto deadline = juce::Time::getMillisecondCounter() + 5000;

            while (m_threadPool->contains (subTask.get()) && juce::Time::getMillisecondCounter() < deadline)
                juce::Thread::sleep (1);

            if (m_threadPool->contains (subTask.get()))
            {
                VTLogger::writeToLog ("MediaLibPullTask: a failed sub-task is still in the pool; not retried", LogLevel::Error);
                continue;
            }
        }

        m_finishedSubTasks.remove (i);
        subTask->m_failed = false;
        subTask->m_errorText.clear();

        // Its bytes were taken back when it failed; the new run counts from 0.
        subTask->m_processedDataSize = 0;
        subTask->m_progress = 0.0;

        if (m_threadPool != nullptr)
            m_threadPool->addJob (subTask.get(), false);
    }
}

//==============================================================================
void updateFileProgress (VTMediaLibFile* file)
{
    if (file == nullptr)
        return;

    file->setProgress (-1.0f, juce::sendNotificationAsync);

    if (!file->m_isFolder)
        return;

    juce::Array<VTMediaLibFile*> content;
    {
        const juce::ScopedLock sl (file->m_contentLock);
        content = file->m_content;
    }

    for (auto* child : content)
        updateFileProgress (child);
}
