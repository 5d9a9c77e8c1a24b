/*
 * Tests the serial task queue and the process-wide queue slot with jobs whose start a test can
 * hold back. The jobs add their names to a shared log as they run. The tests queue them, signal
 * the log's release event, pump the message loop until the queue's task count falls, and then
 * compare the log with the expected order.
 */
#include "server/TaskQueue.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
using TaskPtr = std::shared_ptr<VTServerTask>;

/** Jobs that record when they run and may be held at their start until released. */
struct JobLog
{
    std::mutex mutex;
    std::vector<juce::String> order;
    std::atomic<int> running { 0 };
    std::atomic<int> mostAtOnce { 0 };
    // Manual-reset: once signalled it stays so, and a held task that runs a second time passes
    // straight through.
    juce::WaitableEvent release { true };

    // The job keeps a bare pointer to this log, so the log must still exist whenever the job runs.
    TaskPtr make (const juce::String& name, bool hold = false)
    {
        return std::make_shared<VTServerTask> (
            [this, name, hold] (VTServerTask*)
            {
                const int now = ++running;
                // Raises the maximum unless a higher one is stored; a failed exchange reloads most
                // and the loop checks again. With now = 2, a stored 1 becomes 2 and a stored 3
                // ends the loop.
                for (int most = mostAtOnce; now > most && !mostAtOnce.compare_exchange_weak (most, now);)
                    ;
                // The five-second limit frees the worker even when a test fails before it signals.
                if (hold)
                    release.wait (5000);
                {
                    // Recorded after the hold, so a held job is missing from ran() until it is
                    // released.
                    const std::lock_guard<std::mutex> lock (mutex);
                    order.push_back (name);
                }
                --running;
                return true;
            },
            name);
    }

    std::vector<juce::String> ran()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return order;
    }
};
} // namespace

TEST (TaskQueue, RunsTasksOneAtATimeInOrder)
{
    SerialTaskQueue queue;
    JobLog log;
    auto first = log.make ("first", true);
    auto second = log.make ("second");
    auto third = log.make ("third");

    EXPECT_TRUE (queue.addTask (first));
    EXPECT_TRUE (queue.addTask (second));
    EXPECT_TRUE (queue.addTask (third));
    EXPECT_TRUE (second->m_pending);

    vt::test::runMessageLoopFor (50);
    EXPECT_TRUE (log.ran().empty()); // the first holds the only worker
    log.release.signal();

    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return queue.getNumTasks() == 0; }));
    EXPECT_EQ (log.ran(), (std::vector<juce::String> { "first", "second", "third" }));
    EXPECT_EQ (log.mostAtOnce.load(), 1);
    EXPECT_FALSE (third->m_pending);
}

TEST (TaskQueue, TheSameTaskIsQueuedOnceUntilLetGo)
{
    SerialTaskQueue queue;
    JobLog log;
    auto task = log.make ("task", true);

    EXPECT_TRUE (queue.addTask (task));
    EXPECT_FALSE (queue.addTask (task)); // pending
    vt::test::runMessageLoopFor (30);
    EXPECT_FALSE (queue.addTask (task)); // running
    log.release.signal();
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return queue.getNumTasks() == 0; }));

    // Let go: it may be handed over again and runs again.
    task->reset();
    EXPECT_TRUE (queue.addTask (task));
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return queue.getNumTasks() == 0; }));
    EXPECT_EQ (log.ran(), (std::vector<juce::String> { "task", "task" }));
    EXPECT_FALSE (queue.addTask (nullptr));
}

TEST (TaskQueue, ATaskAbortedWhileWaitingNeverRuns)
{
    SerialTaskQueue queue;
    JobLog log;
    auto blocker = log.make ("blocker", true);
    auto waiting = log.make ("waiting");

    queue.addTask (blocker);
    queue.addTask (waiting);
    waiting->abort (juce::sendNotification);
    EXPECT_FALSE (waiting->m_pending);

    // The blocker is still held, so the one task left is the blocker: the aborted one leaves the
    // count without waiting for the worker.
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return queue.getNumTasks() == 1; }));
    log.release.signal();
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return queue.getNumTasks() == 0; }));
    EXPECT_EQ (log.ran(), (std::vector<juce::String> { "blocker" }));
}

TEST (TaskQueue, DestroyingWaitsForTheRunningJob)
{
    JobLog log;
    auto task = log.make ("task", true);
    // Declared outside the queue's scope, because it must signal while the queue's destructor is
    // waiting and be joined afterwards.
    std::thread releaser;
    {
        SerialTaskQueue queue;
        queue.addTask (task);
        // The destructor has to meet a job that is running, not one still waiting.
        ASSERT_TRUE (vt::test::waitUntil ([&] { return log.running > 0; }));
        releaser = std::thread (
            [&]
            {
                juce::Thread::sleep (50);
                log.release.signal();
            });
    }
    releaser.join();
    EXPECT_EQ (log.running.load(), 0);
    EXPECT_EQ (log.ran().size(), 1u);
}

TEST (TaskQueue, ARegisteredQueueTakesTheTasks)
{
    struct Recording : TaskQueue
    {
        std::vector<TaskPtr> tasks;
        bool addTask (TaskPtr task) override
        {
            tasks.push_back (task);
            return true;
        }
    } recording;

    EXPECT_NE (dynamic_cast<SerialTaskQueue*> (&TaskQueue::get()), nullptr);
    TaskQueue::setInstance (&recording);
    JobLog log;
    EXPECT_TRUE (TaskQueue::get().addTask (log.make ("task")));
    // The recording queue is a local, so it is unregistered before it goes out of scope.
    TaskQueue::setInstance (nullptr);
    EXPECT_EQ (recording.tasks.size(), 1u);
    EXPECT_NE (&TaskQueue::get(), &recording);
}
