#include "ui/widgets/TaskPanel.h"

#include "core/DetachedJob.h"
#include "core/VTLogger.h"
#include "ui/lookandfeel/VTSoundLibLookAndFeel.h"


namespace
{
const double noProgress = 0.0;

/** Lets a pool whose job would not stop in time end on its own: the job and its task are kept until then. */
void leavePoolToFinish (std::shared_ptr<juce::ThreadPool> pool, juce::Array<std::shared_ptr<VTServerTask>> tasks)
{
    VTLogger::writeToLog ("TaskPanel: a running task did not stop in time; it is left to end on its own", Error);

    // Shared, so that we still hold them if no thread can be started.
    auto held = std::make_shared<std::pair<std::shared_ptr<juce::ThreadPool>, juce::Array<std::shared_ptr<VTServerTask>>>> (
        std::move (pool), std::move (tasks));

    const bool started = DetachedJob::start (
        [held]
        {
            held->first->removeAllJobs (true, -1);
            held->first.reset();
            held->second.clear();
        });

    // No thread to wait on: keep the pool and its tasks for the rest of the run rather than block here.
    if (!started)
        new std::shared_ptr<std::pair<std::shared_ptr<juce::ThreadPool>, juce::Array<std::shared_ptr<VTServerTask>>>> (held);
}
} // namespace

JUCE_IMPLEMENT_SINGLETON (TaskPanel)

TaskPanel::TaskPanel()
    : m_tasksListLookAndFeel (std::make_unique<VTSoundLibHeaderBarLookAndFeel>()),
      m_pool (std::make_shared<juce::ThreadPool> (1)),
      m_tasksList (std::make_unique<TasksListComponent>())
{
    m_tasksList->setLookAndFeel (m_tasksListLookAndFeel.get());
    TaskQueue::setInstance (this);
}

TaskPanel::~TaskPanel()
{
    TaskQueue::setInstance (nullptr);
    stopTimer();
    m_progressRefresher.stopTimer();

    {
        // From here on a task's callback that is still on its way finds the panel closed.
        const juce::ScopedLock sl (m_callbackLock);
        m_closing = true;
    }

    juce::Array<std::shared_ptr<VTServerTask>> held;
    {
        const juce::ScopedLock sl (m_listedTasks.getLock());
        held.addArray (m_listedTasks);
    }
    {
        const juce::ScopedLock sl (m_pendingTasks.getLock());
        held.addArray (m_pendingTasks);
        m_pendingTasks.clear();
    }
    m_finishedTasks.clear();

    for (auto& task : held)
        task->removeListener (this);

    // A job that waits for the message thread would wait for us forever: the wait is bounded.
    if (! m_pool->removeAllJobs (true, deleteWaitMs))
        leavePoolToFinish (std::move (m_pool), held);

    m_pool.reset();

    m_tasksList->setLookAndFeel (nullptr);
    m_tasksList.reset();
    m_taskComponents.clear();
    {
        const juce::ScopedLock sl (m_listedTasks.getLock());
        m_listedTasks.clear();
        m_listedSet.clear();
    }

    // Listeners that still point at a row's progress go back to their own zero.
    m_listeners.call (&Listener::taskPanelUpdated);
    m_listeners.clear();
    clearSingletonInstance();
}

bool TaskPanel::addTask (std::shared_ptr<VTServerTask> task)
{
    if (task == nullptr)
        return false;

    {
        const juce::ScopedLock sl (m_listedTasks.getLock());
        if (m_listedSet.count (task.get()) != 0)
            return false;
    }
    {
        const juce::ScopedLock sl (m_pendingTasks.getLock());
        if (m_pendingTasks.contains (task))
            return false;
        m_pendingTasks.add (task);
    }

    task->setPending (true);
    startTimer (tickMs);
    return true;
}

void TaskPanel::taskFinished (std::shared_ptr<VTServerTask> task)
{
    markFinished (task);
}

void TaskPanel::taskAborted (std::shared_ptr<VTServerTask> task)
{
    markFinished (task);
}

void TaskPanel::markFinished (const std::shared_ptr<VTServerTask>& task)
{
    const juce::ScopedLock sl (m_callbackLock);

    if (m_closing)
        return;

    task->setPending (false);
    m_finishedTasks.addIfNotAlreadyThere (task);
    startTimer (tickMs);
}

int TaskPanel::getNumTasks() const
{
    const juce::ScopedLock sl (m_listedTasks.getLock());
    return m_listedTasks.size();
}

const double& TaskPanel::getCurrentProgress() const
{
    const juce::ScopedLock sl (m_taskComponents.getLock());
    auto* first = m_taskComponents.getFirst();
    return first != nullptr ? first->getProgress() : noProgress;
}

void TaskPanel::refreshProgress()
{
    for (auto* row : m_taskComponents)
        row->refreshProgress();
}

void TaskPanel::timerCallback()
{
    // One layout of the list for all the rows this tick adds and removes.
    auto batch = std::make_unique<TasksListComponent::Batch> (*m_tasksList);

    // Take-over pass.
    {
        const juce::ScopedLock pendingLock (m_pendingTasks.getLock());

        for (const auto& task : m_pendingTasks)
        {
            {
                const juce::ScopedLock sl (m_listedTasks.getLock());
                if (! m_listedSet.insert (task.get()).second)
                    continue;
                m_listedTasks.add (task);
            }

            auto* row = new VTTaskComponent (task);
            m_tasksList->addTaskComponent (row);
            {
                const juce::ScopedLock sl (m_taskComponents.getLock());
                m_taskComponents.add (row);
            }

            if (task->m_message.isEmpty())
                task->setMessage ("Queued...", VTIcomoonIcons::QUEUED);

            task->addListener (this);
            m_pool->addJob (task.get(), false);
        }

        m_pendingTasks.clear();
    }

    // Removal pass.
    {
        const juce::ScopedLock finishedLock (m_finishedTasks.getLock());
        juce::Array<int> handled;

        for (int i = 0; i < m_finishedTasks.size(); ++i)
        {
            const auto task = m_finishedTasks.getUnchecked (i);

            if (task->isThreadRunning() || task->isRunning())
                continue;

            // Takes a job out of the queue when it never started; false when the worker has just picked it
            // up (it then ends at once: an aborted task does not run its job).
            if (! m_pool->removeJob (task.get(), true, 0))
                continue;

            VTTaskComponent* row = nullptr;
            for (auto* r : m_taskComponents)
                if (r->getTask() == task)
                {
                    row = r;
                    break;
                }

            if (row != nullptr)
            {
                m_tasksList->removeTaskComponent (row);
                const juce::ScopedLock sl (m_taskComponents.getLock());
                m_taskComponents.removeObject (row);
            }

            task->removeListener (this);
            {
                const juce::ScopedLock sl (m_listedTasks.getLock());
                m_listedTasks.removeFirstMatchingValue (task);
                m_listedSet.erase (task.get());
            }
            handled.add (i);
        }

        for (int i = handled.size(); --i >= 0;)
            m_finishedTasks.remove (handled.getUnchecked (i));
    }

    batch.reset();

    bool moreWork;
    {
        const juce::ScopedLock sl (m_finishedTasks.getLock());
        moreWork = ! m_finishedTasks.isEmpty();
    }
    {
        const juce::ScopedLock sl (m_pendingTasks.getLock());
        moreWork = moreWork || ! m_pendingTasks.isEmpty();
    }

    if (moreWork)
        startTimer (tickMs);
    else
        stopTimer();

    refreshProgress();

    if (m_taskComponents.isEmpty())
        m_progressRefresher.stopTimer();
    else if (! m_progressRefresher.isTimerRunning())
        m_progressRefresher.startTimer (progressRefreshMs);

    m_listeners.call (&Listener::taskPanelUpdated);
}
