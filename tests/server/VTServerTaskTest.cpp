/*
 * Exercises VTServerTask against the real message loop and real threads. Tests get their task from
 * the fixture's makeTask, hang a RecordingListener or RecordingProgressItem on it, act, and then
 * compare what was recorded: which notification came, on which thread, and with which task state.
 * Synchronous notifications can be checked straight after the call, while posted ones arrive once
 * the test runs the message loop, so a count taken before that shows that delivery was deferred.
 * Gate holds a job at a known point so that its state can be read mid-run. The fixture keeps weak
 * pointers and fails a test whose tasks are not all released at its end.
 */
#include "server/VTServerTask.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
using TaskPtr = std::shared_ptr<VTServerTask>;

/** One notification as a listener saw it. */
struct Event
{
    // Tag given by record(), such as "started" or "finished"; count(), first() and last() match on
    // it.
    juce::String what;
    juce::Thread::ThreadID thread;
    // Has to be taken while the callback runs, as it cannot be worked out from the thread id
    // afterwards.
    bool onMessageThread;
    // This and the fields below are copies made at delivery, so a posted notification shows the
    // task as it was when delivered, not when posted.
    juce::String message;
    juce::String filename;
    bool failed;
    bool aborted;
};

/** Records every notification with the thread it arrived on; removes itself from the tasks it
    listens to when it goes, so that notifications still queued find nobody. A task's own thread can still be
    inside a callback, or about to enter one (a listener removed while a notification is on its way may still
    be called), when the test's body ends: the destructor first waits (bounded) for those threads to end. */
class RecordingListener : public VTServerTask::Listener
{
public:
    ~RecordingListener() override
    {
        for (auto& weakTask : tasks)
        {
            // A task that is already gone has no thread to wait for and is skipped.
            if (auto task = weakTask.lock())
            {
                EXPECT_TRUE (task->waitForThreadToExit (10000)) << "a task's own thread outlives its listener";
            }
        }

        // Locked only after the waits: a task's thread inside record() needs this mutex, and
        // holding it while waiting for that thread would stall both until the wait timed out.
        const std::lock_guard<std::mutex> lock (mutex);

        for (auto& weakTask : tasks)
            if (auto task = weakTask.lock())
                task->removeListener (this);
    }

    // Stores the task weakly, so that listening does not prolong its life and upset the release
    // checks. A listener attached with addListener() directly is not removed by the destructor;
    // the test must do that itself.
    void listenTo (const TaskPtr& task)
    {
        tasks.push_back (task);
        task->addListener (this);
    }

    void taskMessageChanged (TaskPtr task) override { record ("message", task); }
    void taskPendingStateChanged (TaskPtr task) override { record ("pending", task); }
    void taskStarted (TaskPtr task) override { record ("started", task); }
    // The reaction is handed to record(), which runs it on the notifying thread once the event is
    // stored.
    void taskFinished (TaskPtr task) override { record ("finished", task, onFinished); }
    void taskAborted (TaskPtr task) override { record ("aborted", task); }

    // Returns a copy, so callers can search it without the lock while other threads go on
    // recording.
    std::vector<Event> events() const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return recorded;
    }

    // Can be polled from the test thread while a task's thread records, since it counts over a
    // snapshot.
    int count (const juce::String& what) const
    {
        int n = 0;
        for (auto& e : events())
            n += e.what == what ? 1 : 0;
        return n;
    }

    Event first (const juce::String& what) const { return find (what, true); }
    Event last (const juce::String& what) const { return find (what, false); }

    /** Called from taskFinished, after it has been recorded. */
    std::function<void (TaskPtr)> onFinished;

private:
    // Searches a snapshot for the first match, reversing it beforehand when the last is wanted:
    // with started, finished, started, finished, last ("finished") gives the fourth entry.
    Event find (const juce::String& what, bool fromTheStart) const
    {
        auto all = events();

        if (!fromTheStart)
            std::reverse (all.begin(), all.end());

        for (auto& e : all)
            if (e.what == what)
                return e;

        // Fails the test but still returns an empty event, so the caller's later expectations
        // compare against default values instead of crashing.
        ADD_FAILURE() << "no " << what << " notification";
        return {};
    }

    void record (const char* what, const TaskPtr& task, const std::function<void (TaskPtr)>& then = {})
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            // The task's fields are read on the delivering thread, inside the callback, so the
            // event matches what a real listener could have read there.
            recorded.push_back ({ what, juce::Thread::getCurrentThreadId(), juce::MessageManager::existsAndIsCurrentThread(),
                                  task->m_message.get(), task->m_filename.get(), task->m_failed, task->m_aborted });
        }

        // Outside the record lock: the reaction may take locks of its own.
        if (then)
            then (task);
    }

    // Guards recorded, which is written from task, pool, worker and message threads; mutable so
    // that the const readers can lock it.
    mutable std::mutex mutex;
    std::vector<Event> recorded;
    std::vector<std::weak_ptr<VTServerTask>> tasks;
};

/** A progress bar that records every fraction it is given. */
struct RecordingProgressItem : VTProgressItem
{
    // The order log is shared between several items and not owned; it must outlive them. With
    // null, just the values are recorded.
    explicit RecordingProgressItem (std::vector<juce::String>* orderLog = nullptr, juce::String nameToUse = {})
        : order (orderLog), name (std::move (nameToUse))
    {
    }

    void setProgress (float progress, juce::NotificationType notification) override
    {
        // Both vectors grow together, so values[i] and notifications[i] describe the same push.
        values.push_back (progress);
        notifications.push_back (notification);
        if (order != nullptr)
            order->push_back (name);
    }

    // Gives -1 before the first push, a value outside the 0 to 1 range of real progress.
    float getProgress() const override { return values.empty() ? -1.0f : values.back(); }

    std::vector<float> values;
    std::vector<juce::NotificationType> notifications;
    std::vector<juce::String>* order;
    juce::String name;
};

/** Makes tasks and, at the end of each test, checks that every one of them has been released. */
class VTServerTaskTest : public ::testing::Test
{
protected:
    // Tasks are created through make_shared because notifying needs a shared pointer to the task
    // itself. The fixture keeps a weak pointer, so the caller holds the one lasting reference. The
    // default job succeeds at once.
    TaskPtr makeTask (
        std::function<bool (VTServerTask*)> job = [] (VTServerTask*) { return true; }, const juce::String& name = "TestTask")
    {
        auto task = std::make_shared<VTServerTask> (std::move (job), name);
        made.push_back (task);
        return task;
    }

    // Runs after the test body's locals are gone. A task that something still holds keeps the
    // condition false until the loop's deadline, and the test fails.
    void TearDown() override
    {
        // Posted notifications keep their task alive until they are delivered.
        EXPECT_TRUE (vt::test::runMessageLoopUntil (
            [this]
            {
                for (auto& weakTask : made)
                    if (!weakTask.expired())
                        return false;
                return true;
            }));
    }

    enum class Delivery
    {
        // No notification at all, neither during the call nor from the loop later.
        none,
        // Called before the acting method returns, on the thread that called it.
        onTheCaller,
        // Queued, and delivered on the message thread when the loop runs.
        posted
    };

    struct NotificationCase
    {
        juce::NotificationType type;
        Delivery delivery;
    };

    /** Acts on a fresh task from a worker thread, so that "on the calling thread" and "on the message
        thread" differ, checks the task, then checks how the notification named `what` arrived. */
    void expectDelivery (const NotificationCase& c, const char* what,
                         const std::function<void (VTServerTask&, juce::NotificationType)>& act,
                         const std::function<void (VTServerTask&)>& checkTask)
    {
        SCOPED_TRACE ((int)c.type);
        RecordingListener listener;
        auto task = makeTask();
        listener.listenTo (task);

        // Written by the worker and read after join(), which makes the plain variable visible here
        // without an atomic.
        juce::Thread::ThreadID caller {};
        std::thread worker (
            [&]
            {
                caller = juce::Thread::getCurrentThreadId();
                act (*task, c.type);
            });
        worker.join();

        checkTask (*task);
        // The loop has not run since the act, so a posted notification must still count 0 here; 1
        // would mean that it was called directly.
        EXPECT_EQ (listener.count (what), c.delivery == Delivery::onTheCaller ? 1 : 0);

        if (c.delivery == Delivery::posted)
        {
            // ASSERT_TRUE leaves just this helper, not the calling test, which goes on with its
            // next case.
            ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return listener.count (what) == 1; }));
            EXPECT_TRUE (listener.first (what).onMessageThread);
            return;
        }

        vt::test::runMessageLoopFor (20); // nothing more arrives
        // Counted again after the loop has run, to catch a direct call that was also posted, which
        // would give 2.
        EXPECT_EQ (listener.count (what), c.delivery == Delivery::none ? 0 : 1);

        if (c.delivery == Delivery::onTheCaller)
        {
            // The worker's id differs from the message thread's, so this tells a direct call from
            // one moved to the message thread.
            EXPECT_EQ (listener.first (what).thread, caller);
        }
    }

    std::vector<std::weak_ptr<VTServerTask>> made;
};

/** A job that waits, with a deadline, until the test lets it go. */
struct Gate
{
    // Set by the job and awaited by the test, which then knows that the job is running.
    std::atomic<bool> entered { false };
    // Set by the test to let the job return.
    std::atomic<bool> open { false };

    // The result of the wait is dropped: if the test bails out without opening the gate, the job
    // still returns at the deadline instead of blocking the wait for its thread.
    void waitInside()
    {
        entered = true;
        vt::test::waitUntil ([this] { return open.load(); });
    }
};
} // namespace

//==============================================================================
TEST_F (VTServerTaskTest, StartsWithItsInitialState)
{
    auto task = makeTask();

    EXPECT_EQ (task->m_progress, 0.0);
    EXPECT_EQ (task->m_processedDataSize.load(), 0u);
    EXPECT_EQ (task->m_totalDataSize, 0u);
    EXPECT_EQ (task->m_numOfSubTasks, 0u);
    EXPECT_FALSE (task->m_pending);
    EXPECT_TRUE (task->m_shown);
    EXPECT_FALSE (task->m_failed);
    EXPECT_FALSE (task->m_aborted);
    EXPECT_TRUE (task->m_message.isEmpty());
    EXPECT_TRUE (task->m_filename.isEmpty());
    EXPECT_TRUE (task->m_errorText.isEmpty());
    EXPECT_TRUE (task->m_cancelId.isEmpty());
    EXPECT_FALSE (task->isThreadRunning());
    EXPECT_EQ (task->m_icon, VTIcomoonIcons::QUEUED);
    // Pins the number behind the constant, so renumbering the icons fails here even though the
    // comparison above would still hold.
    EXPECT_EQ ((int)VTIcomoonIcons::QUEUED, 0xE995);
    EXPECT_EQ (task->m_listeners.size(), 0);
    EXPECT_TRUE (task->m_progressItems.isEmpty());
    EXPECT_EQ (task->getJobName(), "TestTask");
    EXPECT_FALSE (task->shouldExit());
}

//==============================================================================
TEST_F (VTServerTaskTest, ProgressFromByteCounts)
{
    struct Case
    {
        // total goes into m_totalDataSize and added is passed to addProcessedDataSize(): 50 of 200
        // expects 0.25, and 250 of 100 expects 1.0 rather than 2.5.
        unsigned long long total, added;
        float expected;
    };

    const Case cases[] = {
        { 0, 500, 0.0f }, // no total yet: always 0
        { 200, 50, 0.25f },
        { 100, 100, 1.0f },
        { 100, 250, 1.0f }, // overshoot is capped
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.added) + " of " + juce::String (c.total));
        auto task = makeTask();
        // Two items, to show that one change reaches both and reaches each of them once.
        RecordingProgressItem a, b;
        task->addProgressListener (&a);
        task->addProgressListener (&b);
        task->m_totalDataSize = c.total;

        task->addProcessedDataSize (c.added, true);

        // The cap applies to the fraction alone: in the last case the byte count stays at 250
        // although the total is 100.
        EXPECT_EQ (task->m_processedDataSize.load(), c.added);
        EXPECT_FLOAT_EQ ((float)task->m_progress, c.expected);

        for (auto* item : { &a, &b })
        {
            ASSERT_EQ (item->values.size(), 1u);
            EXPECT_FLOAT_EQ (item->values[0], c.expected);
            EXPECT_EQ (item->notifications[0], juce::sendNotificationAsync);
        }
    }
}

TEST_F (VTServerTaskTest, ByteCountsWithoutNotifyPushNothing)
{
    auto task = makeTask();
    RecordingProgressItem item;
    task->addProgressListener (&item);
    task->m_totalDataSize = 100;

    // 40 - 10 leaves 30 of 100 bytes, yet the progress stays 0.0 instead of 0.3: without notify
    // the fraction is not even recomputed.
    task->addProcessedDataSize (40, false);
    task->removeProcessedDataSize (10, false);

    EXPECT_EQ (task->m_processedDataSize.load(), 30u);
    EXPECT_EQ (task->m_progress, 0.0);
    EXPECT_TRUE (item.values.empty());
}

TEST_F (VTServerTaskTest, ProgressIsPushedFromTheLastAddedItemToTheFirst)
{
    auto task = makeTask();
    std::vector<juce::String> order;
    RecordingProgressItem a (&order, "a"), b (&order, "b"), c (&order, "c");

    // a, b and c are kept in that order. The null and the second a are ignored, which leaves three
    // items; the repeated a does not move to the end either, or the order below would begin c, a.
    task->addProgressListener (&a);
    task->addProgressListener (&b);
    task->addProgressListener (nullptr);
    task->addProgressListener (&a);
    task->addProgressListener (&c);
    EXPECT_EQ (task->m_progressItems.size(), 3);

    // 5 of 10 is a known, non-zero amount, so it leads to a push; just the order of the calls
    // matters here.
    task->progressCallback (10, 5);

    EXPECT_EQ (order, (std::vector<juce::String> { "c", "b", "a" }));
}

TEST_F (VTServerTaskTest, TakingBackMoreBytesThanWereAddedStopsAtZero)
{
    auto task = makeTask();
    RecordingProgressItem item;
    task->addProgressListener (&item);
    task->m_totalDataSize = 100;

    task->addProcessedDataSize (10, true);
    // 10 - 25 on an unsigned count would wrap to a huge number, and the cap would turn that into
    // 1.0. The count is held at 0 instead, so the pushes are 0.1 and then 0.0.
    task->removeProcessedDataSize (25, true);

    // A wrapped count would read as a finished transfer (1.0).
    EXPECT_EQ (task->m_processedDataSize.load(), 0u);
    EXPECT_EQ (task->m_progress, 0.0);
    EXPECT_EQ (item.values, (std::vector<float> { 0.1f, 0.0f }));

    // The 15 bytes taken back in excess are not remembered as a debt: 5 new bytes count in full
    // and give 5 / 100 = 0.05.
    task->addProcessedDataSize (5, true);
    EXPECT_FLOAT_EQ ((float)task->m_progress, 0.05f);
}

// Four threads each add 3 and take back 7, so nearly every removal asks for more than is there and
// has to stop at zero while others change the count.
TEST_F (VTServerTaskTest, ConcurrentTakeBacksNeverWrap)
{
    auto task = makeTask();
    constexpr unsigned long long total = 1000000;
    task->m_totalDataSize = total;
    // Highest count seen by any thread; a wrap, however brief, would show as a number near the top
    // of the 64-bit range.
    std::atomic<unsigned long long> largestSeen { 0 };

    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back (
            [&]
            {
                for (int i = 0; i < 2000; ++i)
                {
                    task->addProcessedDataSize (3, false);
                    task->removeProcessedDataSize (7, false);
                    const auto now = task->m_processedDataSize.load();
                    auto seen = largestSeen.load();
                    // Atomic maximum: a failed exchange reloads seen, so the loop ends once this
                    // value is stored or another thread has stored one at least as large.
                    while (now > seen && !largestSeen.compare_exchange_weak (seen, now))
                    {
                    }
                }
            });

    for (auto& thread : threads)
        thread.join();

    // Each thread can have at most one addition of 3 not yet followed by its removal, so four
    // threads can reach 12 and no more.
    EXPECT_LE (largestSeen.load(), 4u * 3u);
    // The last operation of all is a removal with no other addition outstanding, so it leaves
    // exactly 0.
    EXPECT_EQ (task->m_processedDataSize.load(), 0u);
}

TEST_F (VTServerTaskTest, ProgressFromARequest)
{
    struct Case
    {
        double total, now;
        // Whether the call should change the progress and reach the item, or leave both alone.
        bool pushes;
        float expected;
    };

    // Zero on either side means no push. 50 of 200 gives 0.25 and 250 of 100 is capped at 1.0. A
    // total of -1 with 1 done does push, but expects 0.0 and not the -1.0 that a plain division
    // would give.
    const Case cases[] = {
        { 0, 50, false, 0 }, // nothing known yet
        { 100, 0, false, 0 },  { 200, 50, true, 0.25f }, { 100, 250, true, 1.0f }, // capped
        { -1, 1, true, 0.0f }, // a finished multipart post
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.now) + " of " + juce::String (c.total));
        auto task = makeTask();
        RecordingProgressItem item;
        task->addProgressListener (&item);
        // Differs from every expected value, so a call that should do nothing is told apart from
        // one that sets 0.
        task->m_progress = 0.5;

        task->progressCallback (c.total, c.now);

        if (c.pushes)
        {
            EXPECT_FLOAT_EQ ((float)task->m_progress, c.expected);
            EXPECT_EQ (item.values, (std::vector<float> { c.expected }));
        }
        else
        {
            EXPECT_EQ (task->m_progress, 0.5);
            EXPECT_TRUE (item.values.empty());
        }

        // The request's amounts never touch the byte counts.
        EXPECT_EQ (task->m_processedDataSize.load(), 0u);
    }
}

//==============================================================================
TEST_F (VTServerTaskTest, AbortWithEachNotificationType)
{
    // sendNotificationSync tells nobody here, unlike in setFilename(), where it calls the
    // listeners directly. The abort flag and the exit request are set with all four types.
    const NotificationCase cases[] = {
        { juce::dontSendNotification, Delivery::none },
        { juce::sendNotification, Delivery::onTheCaller },
        { juce::sendNotificationAsync, Delivery::posted },
        { juce::sendNotificationSync, Delivery::none },
    };

    for (const auto& c : cases)
        expectDelivery (
            c, "aborted", [] (VTServerTask& task, juce::NotificationType type) { task.abort (type); },
            [] (VTServerTask& task)
            {
                EXPECT_TRUE (task.m_aborted);
                EXPECT_TRUE (task.shouldExit());
            });
}

TEST_F (VTServerTaskTest, AbortAsksTheOwnThreadToExit)
{
    std::atomic<bool> sawCancel { false };
    auto task = makeTask (
        [&] (VTServerTask* t)
        {
            // What a request made with the task asks between two blocks.
            sawCancel = vt::test::waitUntil ([t] { return t->cancelCallback(); });
            return true;
        });
    RecordingListener listener;
    listener.listenTo (task);

    task->start();
    // There is no gate, so the abort may come before the job has been entered; the job must see
    // the request in either case.
    task->abort (juce::sendNotification);

    // taskFinished arrives on the task's own thread, so a plain wait is enough and the message
    // loop need not run.
    ASSERT_TRUE (vt::test::waitUntil ([&] { return listener.count ("finished") == 1; }));
    EXPECT_TRUE (sawCancel);

    // The job returned true after the abort.
    const auto finished = listener.first ("finished");
    // Failure follows the job's return value alone; aborting does not turn a successful result
    // into a failure.
    EXPECT_FALSE (finished.failed);
    EXPECT_TRUE (finished.aborted);
}

//==============================================================================
TEST_F (VTServerTaskTest, SetFilenameWithEachNotificationType)
{
    const NotificationCase cases[] = {
        { juce::dontSendNotification, Delivery::none },
        { juce::sendNotification, Delivery::onTheCaller },
        { juce::sendNotificationSync, Delivery::onTheCaller },
        { juce::sendNotificationAsync, Delivery::posted },
    };

    // The name must be stored with all four types, including the one that tells nobody.
    for (const auto& c : cases)
        expectDelivery (
            c, "message", [] (VTServerTask& task, juce::NotificationType type) { task.setFilename ("a.wav", type); },
            [] (VTServerTask& task) { EXPECT_EQ (task.m_filename, "a.wav"); });
}

TEST_F (VTServerTaskTest, ASilentFilenameShowsWithTheNextMessage)
{
    RecordingListener listener;
    auto task = makeTask();
    listener.listenTo (task);

    // Stores the name without telling anyone; the notification posted by setMessage() then carries
    // both, as listeners read the task at delivery.
    task->setFilename ("loop.wav", juce::dontSendNotification);
    task->setMessage ("Uploading", VTIcomoonIcons::NONE);

    EXPECT_EQ (listener.count ("message"), 0); // posted, not called
    EXPECT_EQ (task->m_message, "Uploading");
    EXPECT_EQ (task->m_icon, VTIcomoonIcons::NONE);

    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return listener.count ("message") == 1; }));
    const auto event = listener.first ("message");
    EXPECT_TRUE (event.onMessageThread);
    EXPECT_EQ (event.message, "Uploading");
    EXPECT_EQ (event.filename, "loop.wav");
}

TEST_F (VTServerTaskTest, SetPendingPostsToTheMessageThread)
{
    RecordingListener listener;
    auto task = makeTask();
    listener.listenTo (task);

    // Called from a worker, so that arriving on the message thread proves a change of thread.
    std::thread worker ([&] { task->setPending (true); });
    worker.join();

    EXPECT_TRUE (task->m_pending);
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return listener.count ("pending") == 1; }));
    EXPECT_TRUE (listener.first ("pending").onMessageThread);
}

TEST_F (VTServerTaskTest, APostedNotificationKeepsTheTaskAlive)
{
    RecordingListener listener;
    auto task = makeTask();
    listener.listenTo (task);
    // Watches the task without keeping it alive.
    std::weak_ptr<VTServerTask> weakTask = task;

    task->setMessage ("Still here", VTIcomoonIcons::QUEUED);
    // The listener and the fixture hold the task weakly, so from here the queued notification is
    // its sole owner.
    task.reset();

    EXPECT_FALSE (weakTask.expired());
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return listener.count ("message") == 1; }));
    EXPECT_EQ (listener.first ("message").message, "Still here");
}

TEST_F (VTServerTaskTest, ListenersAreAddedOnceAndCanBeRemoved)
{
    RecordingListener listener;
    auto task = makeTask();

    task->addListener (&listener);
    task->addListener (&listener);
    task->addListener (nullptr);
    EXPECT_EQ (task->m_listeners.size(), 1);

    // Called directly on this thread, so the count can be read without running the loop. 1 rather
    // than 2 shows that the second addListener() was ignored.
    task->abort (juce::sendNotification);
    EXPECT_EQ (listener.count ("aborted"), 1);

    task->removeListener (&listener);
    task->abort (juce::sendNotification);
    EXPECT_EQ (listener.count ("aborted"), 1);
}

//==============================================================================
TEST_F (VTServerTaskTest, JobResultAndAbortReachTaskFinished)
{
    struct Case
    {
        bool result;
        bool abortFirst;
    };

    // All four combinations, because the two flags must be independent: an aborted run whose job
    // returns true is aborted but not failed.
    for (const auto& c : { Case { true, false }, Case { false, false }, Case { true, true }, Case { false, true } })
    {
        SCOPED_TRACE (juce::String ("result ") + (c.result ? "true" : "false") + (c.abortFirst ? ", aborted" : ""));
        // Declared before the task and the listener, so it is destroyed after them; the job refers
        // to it until its thread has ended.
        Gate gate;
        auto task = makeTask (
            [&] (VTServerTask*)
            {
                gate.waitInside();
                return c.result;
            });
        RecordingListener listener;
        listener.listenTo (task);

        task->start();
        // The abort must land while the job is inside the gate, so that it concerns this run.
        ASSERT_TRUE (vt::test::waitUntil ([&] { return gate.entered.load(); }));

        // Silent, so the abort shows just through the flag that the finished event copies.
        if (c.abortFirst)
            task->abort (juce::dontSendNotification);

        gate.open = true;
        ASSERT_TRUE (vt::test::waitUntil ([&] { return listener.count ("finished") == 1; }));

        const auto finished = listener.first ("finished");
        EXPECT_EQ (finished.failed, !c.result);
        EXPECT_EQ (finished.aborted, c.abortFirst);
    }
}

TEST_F (VTServerTaskTest, StartAnnouncesOnTheCallerAndFinishesOnItsOwnThread)
{
    std::vector<juce::String> order;
    // "started" is noted on the test's thread and "job" on the task's, so the list needs a lock.
    std::mutex orderLock;
    const auto note = [&] (const juce::String& what)
    {
        const std::lock_guard<std::mutex> lock (orderLock);
        order.push_back (what);
    };

    juce::String jobThreadName;
    juce::Thread::ThreadID jobThread {};
    auto task = makeTask (
        [&] (VTServerTask*)
        {
            note ("job");
            jobThread = juce::Thread::getCurrentThreadId();
            jobThreadName = juce::Thread::getCurrentThread()->getThreadName();
            return true;
        },
        "Uploader");

    RecordingListener listener;
    listener.listenTo (task);
    // A listener of its own, as the recording one cannot show when taskStarted came relative to
    // the job. It does not unregister itself, hence the removal below.
    struct OrderListener : VTServerTask::Listener
    {
        std::function<void()> onStarted;
        void taskStarted (TaskPtr) override { onStarted(); }
    } orderListener;
    orderListener.onStarted = [&] { note ("started"); };
    task->addListener (&orderListener);

    task->start();

    // taskStarted has been called before start returned; the message is set but only posted.
    EXPECT_EQ (listener.count ("started"), 1);
    EXPECT_EQ (listener.first ("started").thread, juce::Thread::getCurrentThreadId());
    EXPECT_EQ (listener.first ("started").message, "Starting...");
    // The message loop has not run yet, so a 1 here would mean that the notification was called
    // directly.
    EXPECT_EQ (listener.count ("message"), 0);

    ASSERT_TRUE (vt::test::waitUntil ([&] { return listener.count ("finished") == 1; }));
    // The own thread goes on to the other listeners after the recording one: it ends before they go.
    ASSERT_TRUE (task->waitForThreadToExit (5000));
    // orderListener is a local that goes before the task does, so it must be taken off while it
    // still exists.
    task->removeListener (&orderListener);

    // Listeners hear of the start before the job is entered, even though the two happen on
    // different threads.
    EXPECT_EQ (order, (std::vector<juce::String> { "started", "job" }));
    EXPECT_EQ (jobThreadName, "Uploader");
    EXPECT_EQ (listener.first ("finished").thread, jobThread);
    EXPECT_FALSE (listener.first ("finished").onMessageThread);

    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return listener.count ("message") == 1; }));
    EXPECT_TRUE (listener.first ("message").onMessageThread);
    EXPECT_EQ (task->m_icon, VTIcomoonIcons::NONE);
}

TEST_F (VTServerTaskTest, RunsAsAThreadPoolJob)
{
    std::atomic<juce::ThreadPoolJob*> runningJob { nullptr };
    juce::Thread::ThreadID jobThread {};
    auto task = makeTask (
        [&] (VTServerTask*)
        {
            runningJob = juce::ThreadPoolJob::getCurrentThreadPoolJob();
            jobThread = juce::Thread::getCurrentThreadId();
            // Fails on purpose, to show that the result reaches m_failed through the pool as well.
            return false;
        });
    RecordingListener listener;
    listener.listenTo (task);

    {
        // The block ends the pool, and with it the worker thread, before the results are read
        // below.
        juce::ThreadPool pool (1);
        // false tells the pool not to delete the job when it ends; the shared pointer owns it.
        pool.addJob (task.get(), false);
        ASSERT_TRUE (pool.waitForJobToFinish (task.get(), 5000));
    }

    // The pool's current job is the task object itself, not a wrapper around it.
    EXPECT_EQ (runningJob.load(), task.get());
    EXPECT_TRUE (task->m_failed);
    EXPECT_EQ (task->m_message, "Starting...");

    const auto started = listener.first ("started");
    const auto finished = listener.first ("finished");
    // Unlike with start(), taskStarted comes on the pool's thread, because the whole run happens
    // there.
    EXPECT_EQ (started.thread, jobThread);
    EXPECT_EQ (finished.thread, jobThread);
    EXPECT_NE (jobThread, juce::Thread::getCurrentThreadId());
    EXPECT_FALSE (finished.onMessageThread);

    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return listener.count ("message") == 1; }));
    EXPECT_TRUE (listener.first ("message").onMessageThread);
}

TEST_F (VTServerTaskTest, AnAbortedPoolJobEndsWhenItChecksItsStopState)
{
    Gate gate;
    auto task = makeTask (
        [&] (VTServerTask* t)
        {
            gate.entered = true;
            // Returns true when the exit request is seen and false at the deadline, so the job
            // ends soon after the abort.
            return vt::test::waitUntil ([t] { return t->shouldExit(); });
        });
    RecordingListener listener;
    listener.listenTo (task);

    // Declared last so that it is destroyed first, while the task, the listener and the gate still
    // exist.
    juce::ThreadPool pool (1);
    pool.addJob (task.get(), false);
    ASSERT_TRUE (vt::test::waitUntil ([&] { return gate.entered.load(); }));

    task->abort (juce::sendNotificationAsync);

    ASSERT_TRUE (pool.waitForJobToFinish (task.get(), 5000));
    // Can be read at once: taskFinished is called within the run, before the pool regards the job
    // as finished.
    EXPECT_EQ (listener.count ("finished"), 1);
    EXPECT_TRUE (listener.first ("finished").aborted);
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return listener.count ("aborted") == 1; }));
    EXPECT_TRUE (listener.first ("aborted").onMessageThread);
}

//==============================================================================
TEST_F (VTServerTaskTest, ResetKeepsListenersAndIconAndDropsTheRest)
{
    RecordingListener listener;
    RecordingProgressItem item;
    int runs = 0;
    // Fails on the first run (1 > 1) and succeeds on the second (2 > 1), so m_failed is set before
    // the reset and must be clear after the rerun.
    auto task = makeTask ([&] (VTServerTask*) { return ++runs > 1; });
    listener.listenTo (task);
    task->addProgressListener (&item);

    task->start();
    ASSERT_TRUE (vt::test::waitUntil ([&] { return listener.count ("finished") == 1; }));
    // Delivers the message posted by start() now, so the count of 1 checked after the reset is
    // exact.
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return listener.count ("message") == 1; }));

    task->m_totalDataSize = 10;
    task->m_numOfSubTasks = 2;
    // 5 of 10 pushes 0.5, which must remain the one value the item receives.
    task->addProcessedDataSize (5, true);
    task->setFilename ("a.wav", juce::dontSendNotification);
    task->m_errorText = "Upload failed";
    task->m_cancelId = "12,13";
    // Set directly instead of through setPending(), which would post a notification and spoil the
    // count below.
    task->m_pending = true;
    task->m_shown = false;
    task->m_icon = VTIcomoonIcons::QUEUED;
    // Leaves an exit request behind after the run has ended; the reset has to clear it, or the
    // second run would be reported as aborted.
    task->abort (juce::dontSendNotification);

    task->reset();

    EXPECT_EQ (task->m_progress, 0.0);
    EXPECT_EQ (task->m_processedDataSize.load(), 0u);
    EXPECT_EQ (task->m_totalDataSize, 0u);
    EXPECT_EQ (task->m_numOfSubTasks, 0u);
    EXPECT_FALSE (task->m_failed);
    EXPECT_FALSE (task->m_aborted);
    EXPECT_FALSE (task->m_pending);
    EXPECT_TRUE (task->m_message.isEmpty());
    EXPECT_TRUE (task->m_filename.isEmpty());
    EXPECT_TRUE (task->m_errorText.isEmpty());
    EXPECT_TRUE (task->m_progressItems.isEmpty());
    EXPECT_EQ (task->m_cancelId, "12,13");
    EXPECT_FALSE (task->m_shown);
    EXPECT_EQ (task->m_icon, VTIcomoonIcons::QUEUED);
    EXPECT_EQ (task->m_listeners.size(), 1);
    vt::test::runMessageLoopFor (20);
    // The 1 is the message delivered before the reset.
    EXPECT_EQ (listener.count ("message") + listener.count ("pending"), 1); // reset told nobody

    // A finished task runs again, with the same job and listeners, and without the stale exit request.
    task->start();
    ASSERT_TRUE (vt::test::waitUntil ([&] { return listener.count ("finished") == 2; }));
    // last() is needed because the first finished event belongs to the failed run.
    EXPECT_FALSE (listener.last ("finished").failed);
    EXPECT_FALSE (listener.last ("finished").aborted);
    // The reset dropped the progress item, so the second run pushed nothing further to it.
    EXPECT_EQ (item.values, (std::vector<float> { 0.5f }));
}

//==============================================================================
TEST_F (VTServerTaskTest, ATaskThatIsNotSharedCannotNotify)
{
    // Lives on the stack with no shared_ptr owning it, so a shared pointer to itself cannot be
    // made and anything that has to pass one to listeners throws.
    VTServerTask task ([] (VTServerTask*) { return true; }, "Loose");

    EXPECT_THROW (task.setMessage ("x", VTIcomoonIcons::NONE), std::bad_weak_ptr);
    EXPECT_THROW (task.setPending (true), std::bad_weak_ptr);
    EXPECT_THROW (task.abort (juce::sendNotification), std::bad_weak_ptr);
    EXPECT_THROW (task.start(), std::bad_weak_ptr);
    EXPECT_THROW (task.run(), std::bad_weak_ptr);

    // Nothing to tell: these work.
    task.abort (juce::dontSendNotification);
    task.setFilename ("f", juce::dontSendNotification);
    EXPECT_TRUE (task.m_aborted);
    EXPECT_EQ (task.m_filename, "f");
}

TEST_F (VTServerTaskTest, DroppingTheLastPointerStopsAndWaitsForTheOwnThread)
{
    Gate gate;
    std::atomic<bool> jobEnded { false };
    auto task = makeTask (
        [&] (VTServerTask* t)
        {
            gate.entered = true;
            // Ends once the exit request arrives, which here can come just from the task's
            // destruction.
            vt::test::waitUntil ([t] { return t->cancelCallback(); });
            jobEnded = true;
            return true;
        });

    task->start();
    ASSERT_TRUE (vt::test::waitUntil ([&] { return gate.entered.load(); }));
    // The posted "Starting..." notification holds the task too.
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return task.use_count() == 1; }));

    // Drops the sole reference while the job is still running. The destructor runs on this thread,
    // asks the job to exit and waits for it, so jobEnded can be checked right after without
    // polling.
    task.reset();

    EXPECT_TRUE (jobEnded);
    EXPECT_TRUE (made.back().expired());
}

TEST_F (VTServerTaskTest, AListenerMayDropTheOwnersPointerWhenTheTaskFinishes)
{
    RecordingListener listener;
    auto owned = makeTask();
    std::weak_ptr<VTServerTask> weakTask = owned;
    listener.listenTo (owned);

    std::mutex ownerLock;
    // Runs on the task's own thread. Were this the last reference, the task would be destroyed
    // there and have to wait for the very thread it is on.
    listener.onFinished = [&] (TaskPtr)
    {
        const std::lock_guard<std::mutex> lock (ownerLock);
        owned.reset();
    };

    {
        // The default job can finish before start() returns; holding the lock keeps the callback
        // from resetting owned while it is still being used for the call.
        const std::lock_guard<std::mutex> lock (ownerLock);
        owned->start();
    }

    // Released on the message thread once its own thread has ended, not on that thread.
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return weakTask.expired(); }));
    EXPECT_EQ (listener.count ("finished"), 1);
}

TEST_F (VTServerTaskTest, WhileQuittingAFinishedTaskIsReleasedOnAThreadOfItsOwn)
{
    // Once the message loop is told to stop it refuses messages for good, so this runs in a process of its
    // own. Its error output is read too: a sanitizer report there fails the run.
    juce::ChildProcess child;
    ASSERT_TRUE (child.start (juce::StringArray { VT_TASK_RELEASE_HELPER },
                              juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));
    // Reads until the child closes its output, and does so before waiting for the exit, as a child
    // blocked on a full pipe would not end.
    const auto output = child.readAllProcessOutput();
    ASSERT_TRUE (child.waitForProcessToFinish (60000)) << output;
    EXPECT_EQ (child.getExitCode(), 0u) << output;
    // A zero exit code alone is not enough: the helper must also report this count.
    EXPECT_TRUE (output.contains ("released: 2")) << output;
}

//==============================================================================
TEST (VTAtomicString, ReadersAlwaysSeeAWholeText)
{
    VTAtomicString text;
    // The texts differ in both letter and length, so a mixture of the two, or one text with the
    // other's length, equals neither.
    const juce::String a = juce::String::repeatedString ("a", 500);
    const juce::String b = juce::String::repeatedString ("b", 700);
    // Set before the writer starts, or an early read could find the empty text and be counted as
    // torn.
    text = a;

    std::atomic<bool> stop { false };
    std::thread writer (
        [&]
        {
            for (int i = 0; !stop; ++i)
                text = (i % 2 == 0) ? b : a;
        });

    int torn = 0;
    for (int i = 0; i < 20000; ++i)
    {
        // Copied once per round, so that both comparisons look at the same text while the writer
        // keeps replacing it.
        const juce::String seen = text;
        torn += (seen == a || seen == b) ? 0 : 1;
    }

    stop = true;
    writer.join();
    EXPECT_EQ (torn, 0);

    text.clear();
    EXPECT_TRUE (text.isEmpty());
    EXPECT_NE (text, "x");
}

TEST_F (VTServerTaskTest, OutsideCallersSeeTheOwnThreadRunAndWaitForItsEnd)
{
    Gate gate;
    auto task = makeTask (
        [&] (VTServerTask*)
        {
            gate.waitInside();
            return true;
        });

    EXPECT_TRUE (task->waitForThreadToExit (0)); // never started
    task->start();
    ASSERT_TRUE (vt::test::waitUntil ([&] { return gate.entered.load(); }));

    EXPECT_TRUE (task->isThreadRunning());
    EXPECT_FALSE (task->isRunning()); // not a pool job
    // The gate is still closed, so the wait has to run out and report false without disturbing the
    // thread.
    EXPECT_FALSE (task->waitForThreadToExit (20));

    gate.open = true;
    EXPECT_TRUE (task->waitForThreadToExit (5000));
    EXPECT_FALSE (task->isThreadRunning());
}

TEST_F (VTServerTaskTest, TheEndOfARunIsReadableBeforeTaskFinishedAndANewRunClearsIt)
{
    Gate gate;
    // Holds what m_ended was at the moment taskFinished was called.
    std::atomic<bool> endedWhenTold { false };
    auto task = makeTask (
        [&] (VTServerTask*)
        {
            gate.waitInside();
            return true;
        });

    struct Listener : VTServerTask::Listener
    {
        std::atomic<bool>& seen;
        explicit Listener (std::atomic<bool>& s) : seen (s) { }
        void taskFinished (TaskPtr t) override { seen = t->m_ended.load(); }
    } listener (endedWhenTold);
    task->addListener (&listener);

    EXPECT_FALSE (task->m_ended);

    // Each run: not ended while the job runs, ended once it has returned; a second start tells of the new run.
    for (int run = 0; run < 2; ++run)
    {
        // Closed again before each start; the previous run's thread has ended by then, so nobody
        // is using the gate.
        gate.entered = false;
        gate.open = false;
        task->start();
        ASSERT_TRUE (vt::test::waitUntil ([&] { return gate.entered.load(); }));
        EXPECT_FALSE (task->m_ended);
        gate.open = true;
        // Waits for the thread and not just for m_ended, so that taskFinished has returned as well
        // and endedWhenTold is final.
        ASSERT_TRUE (task->waitForThreadToExit (5000));
        EXPECT_TRUE (task->m_ended);
        EXPECT_TRUE (endedWhenTold);
        // Cleared so that the second run has to set it anew.
        endedWhenTold = false;
    }

    task->reset();
    EXPECT_FALSE (task->m_ended);
    // The listener is destroyed before the task, so it has to be removed first.
    task->removeListener (&listener);
}
