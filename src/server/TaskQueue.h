#pragma once

#include "server/VTServerTask.h"

#include <juce_events/juce_events.h>

#include <memory>

/** Where user-visible background tasks wait and then run one at a time, in the order they were handed over.

    The task panel of the user interface registers itself here while it exists. Until then, and in programs
    without a user interface, the built-in SerialTaskQueue takes the tasks: the same queue without rows. */
class TaskQueue
{
public:
    virtual ~TaskQueue() = default;

    /** Hands a task over; false, and nothing else, when that task object is already waiting or listed.
        Callable from any thread. */
    virtual bool addTask (std::shared_ptr<VTServerTask> task) = 0;

    /** The registered queue, or the built-in serial queue (made on first use). */
    static TaskQueue& get();

    /** Registers a queue (null returns to the built-in one). The caller unregisters before it goes. */
    static void setInstance (TaskQueue* queue);
};

/** Runs handed-over tasks one after another on one worker thread of its own.

    A task is pending (its m_pending set) from addTask until it has finished or was aborted; the queue keeps
    a shared pointer to it until its job has ended and the pool has let it go, which a 10 ms timer on the
    message thread checks while there is anything to check. */
class SerialTaskQueue : public TaskQueue, private VTServerTask::Listener, private juce::Timer
{
public:
    SerialTaskQueue();

    /** Asks a running job to stop and waits for it without a time limit; queued jobs never run. */
    ~SerialTaskQueue() override;

    bool addTask (std::shared_ptr<VTServerTask> task) override;

    /** The tasks handed over and not yet let go. */
    int getNumTasks() const;

    /** Those tasks, in the order they were handed over. */
    juce::Array<std::shared_ptr<VTServerTask>> getListedTasks() const;

private:
    void taskFinished (std::shared_ptr<VTServerTask> task) override;
    void taskAborted (std::shared_ptr<VTServerTask> task) override;
    void timerCallback() override;
    void markFinished (const std::shared_ptr<VTServerTask>& task);

    juce::ThreadPool m_pool;
    juce::Array<std::shared_ptr<VTServerTask>, juce::CriticalSection> m_listedTasks;
    juce::Array<std::shared_ptr<VTServerTask>, juce::CriticalSection> m_finishedTasks;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SerialTaskQueue)
};
