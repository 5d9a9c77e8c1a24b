#include "server/TaskQueue.h"

#include <atomic>

namespace
{
std::atomic<TaskQueue*> registeredQueue { nullptr };

/** The queue used while no other is registered; deleted with the framework's other singletons. */
class BuiltInTaskQueue : public SerialTaskQueue, private juce::DeletedAtShutdown
{
public:
    BuiltInTaskQueue() = default;
    ~BuiltInTaskQueue() override { clearSingletonInstance(); }

    JUCE_DECLARE_SINGLETON (BuiltInTaskQueue, false)
};

JUCE_IMPLEMENT_SINGLETON (BuiltInTaskQueue)
} // namespace

TaskQueue& TaskQueue::get()
{
    if (auto* queue = registeredQueue.load())
        return *queue;

    return *BuiltInTaskQueue::getInstance();
}

void TaskQueue::setInstance (TaskQueue* queue)
{
    registeredQueue = queue;
}

//==============================================================================
SerialTaskQueue::SerialTaskQueue() : m_pool (1)
{
}

SerialTaskQueue::~SerialTaskQueue()
{
    stopTimer();
    m_pool.removeAllJobs (true, -1);

    for (auto& task : m_listedTasks)
        task->removeListener (this);
}

bool SerialTaskQueue::addTask (std::shared_ptr<VTServerTask> task)
{
    if (task == nullptr)
        return false;

    {
        const juce::ScopedLock sl (m_listedTasks.getLock());

        if (m_listedTasks.contains (task))
            return false;

        m_listedTasks.add (task);
    }

    task->setPending (true);
    task->addListener (this);
    m_pool.addJob (task.get(), false);
    return true;
}

int SerialTaskQueue::getNumTasks() const
{
    return m_listedTasks.size();
}

juce::Array<std::shared_ptr<VTServerTask>> SerialTaskQueue::getListedTasks() const
{
    const juce::ScopedLock sl (m_listedTasks.getLock());
    juce::Array<std::shared_ptr<VTServerTask>> tasks;
    tasks.addArray (m_listedTasks);
    return tasks;
}

void SerialTaskQueue::taskFinished (std::shared_ptr<VTServerTask> task)
{
    markFinished (task);
}

void SerialTaskQueue::taskAborted (std::shared_ptr<VTServerTask> task)
{
    markFinished (task);
}

void SerialTaskQueue::markFinished (const std::shared_ptr<VTServerTask>& task)
{
    task->setPending (false);
    m_finishedTasks.addIfNotAlreadyThere (task);
    startTimer (10);
}

void SerialTaskQueue::timerCallback()
{
    const juce::ScopedLock sl (m_finishedTasks.getLock());

    for (int i = m_finishedTasks.size(); --i >= 0;)
    {
        auto task = m_finishedTasks[i];

        // The pool still uses the job after runJob returns; let it go only once it is no longer active.
        if (task->isThreadRunning() || task->isRunning())
            continue;

        // Takes a job out of the queue when it never started; false when the pool has just picked it up.
        if (!m_pool.removeJob (task.get(), true, 0))
            continue;

        task->removeListener (this);
        m_listedTasks.removeFirstMatchingValue (task);
        m_finishedTasks.remove (i);
    }

    if (m_finishedTasks.isEmpty())
        stopTimer();
}
