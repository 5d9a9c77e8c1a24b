// Tasks that finish while the application quits, for the task's tests. The message loop has been told to
// stop, so it refuses new messages: a task whose owner lets go from taskFinished is released on a thread
// of its own instead of the message thread.
//
//     vt_task_release_helper
//
// Two tasks run: one that someone else still holds when the release thread lets go (that thread ends at
// once), and one that the release thread destroys. Prints "released: 2" and exits with 0 when both went as
// they should; exits with 1 when a task was released on its own thread, 2 when a release did not happen
// within 10 s.
#include "server/VTServerTask.h"

#include <atomic>
#include <cstdlib>
#include <iostream>
#include <mutex>

namespace
{
using TaskPtr = std::shared_ptr<VTServerTask>;

/** Drops the owner's pointer when the task finishes, as a task panel does. */
class OwnerThatLetsGo : public VTServerTask::Listener
{
public:
    explicit OwnerThatLetsGo (TaskPtr task) : m_owned (std::move (task)) { }

    void taskFinished (TaskPtr task) override
    {
        const std::lock_guard<std::mutex> lock (m_lock);
        task.reset();
        m_owned.reset();
    }

    void start()
    {
        const std::lock_guard<std::mutex> lock (m_lock);
        m_owned->start();
    }

private:
    std::mutex m_lock;
    TaskPtr m_owned;
};

/** Waits up to 10 s for the condition, checking every millisecond. */
template <typename Condition> bool waitFor (Condition condition)
{
    for (const auto deadline = juce::Time::getMillisecondCounter() + 10000; juce::Time::getMillisecondCounter() < deadline;)
    {
        if (condition())
            return true;

        juce::Thread::sleep (1);
    }

    return condition();
}

/** Where a task ran and where it was destroyed. */
struct Record
{
    std::atomic<juce::Thread::ThreadID> jobThread { nullptr };
    std::atomic<juce::Thread::ThreadID> destroyingThread { nullptr };
    std::atomic<bool> destroyed { false };

    bool destroyedOnTheJobsThread() const { return destroyed && destroyingThread.load() == jobThread.load(); }
};

TaskPtr makeTask (const juce::String& name, Record& record)
{
    return TaskPtr (new VTServerTask (
                        [&record] (VTServerTask*)
                        {
                            record.jobThread = juce::Thread::getCurrentThreadId();
                            return true;
                        },
                        name),
                    [&record] (VTServerTask* task)
                    {
                        record.destroyingThread = juce::Thread::getCurrentThreadId();
                        delete task;
                        record.destroyed = true;
                    });
}

[[noreturn]] void fail (const char* what, int code)
{
    std::cout << what << std::endl;
    std::_Exit (code);
}
} // namespace

int main()
{
    juce::MessageManager::getInstance()->stopDispatchLoop();

    // Held elsewhere as well: the release thread only lets go of its pointer and ends at once.
    {
        Record record;
        auto task = makeTask ("held elsewhere", record);
        auto elsewhere = task;
        const std::weak_ptr<VTServerTask> weakTask = task;
        OwnerThatLetsGo owner (std::move (task));
        elsewhere->addListener (&owner);
        owner.start();

        if (!waitFor ([&] { return weakTask.use_count() == 1 && !elsewhere->isThreadRunning(); }))
            fail ("the first task was not let go", 2);

        elsewhere->removeListener (&owner);
    }

    // Released by the release thread alone.
    {
        Record record;
        auto task = makeTask ("released", record);
        auto* listenedTo = task.get();
        OwnerThatLetsGo owner (std::move (task));
        listenedTo->addListener (&owner);
        owner.start();

        if (!waitFor ([&] { return record.destroyed.load(); }))
            fail ("the second task was not released", 2);

        if (record.destroyedOnTheJobsThread())
            fail ("the second task was released on its own thread", 1);
    }

    juce::MessageManager::deleteInstance();
    std::cout << "released: 2" << std::endl;
    return 0;
}
