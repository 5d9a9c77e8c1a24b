/*
 * Drives AsyncTask through start, completion and destruction, with the job on a worker thread and
 * the completion on the message thread. The test bodies pump the message loop themselves, so a
 * posted result waits until they call runMessageLoopUntil or runMessageLoopFor. What a job writes
 * is atomic; the completions' results are plain variables, as the loop runs on the test's own
 * thread.
 */
#include "core/AsyncTask.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>

TEST (AsyncTask, RunsTheJobOffTheMessageThreadAndCompletesOnIt)
{
    AsyncTask task;
    // Starts as true, so the check for false passes only if the job ran and stored its answer.
    std::atomic<bool> jobOnMessageThread { true };
    int completions = 0;
    bool result = false;
    bool completionOnMessageThread = false;

    task.start (
        [&]
        {
            jobOnMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
            return true;
        },
        [&] (bool success)
        {
            ++completions;
            result = success;
            completionOnMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
        });

    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return completions > 0; }));
    EXPECT_FALSE (jobOnMessageThread.load());
    EXPECT_TRUE (completionOnMessageThread);
    EXPECT_TRUE (result);
    EXPECT_EQ (task.getThreadName(), "SamplerMainEditor::Task");

    // Once idle it can run again, and a failing job reports false.
    ASSERT_TRUE (vt::test::waitUntil ([&] { return !task.isThreadRunning(); }));
    // A start during a run is ignored, and a completion can arrive before the thread has ended,
    // hence the wait for the idle thread first.
    task.start ([] { return false; },
                [&] (bool success)
                {
                    ++completions;
                    result = success;
                });
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return completions == 2; }));
    EXPECT_FALSE (result);
}

TEST (AsyncTask, StartWhileRunningIsIgnored)
{
    AsyncTask task;
    juce::WaitableEvent release;
    std::atomic<int> jobsRun { 0 };
    juce::StringArray completions;

    task.start (
        [&]
        {
            ++jobsRun;
            release.wait (5000);
            return true;
        },
        [&] (bool) { completions.add ("first"); });

    // The first job must be inside its wait before the second start, or that start might not meet
    // a running task.
    ASSERT_TRUE (vt::test::waitUntil ([&] { return jobsRun == 1; }));
    task.start (
        [&]
        {
            ++jobsRun;
            return true;
        },
        [&] (bool) { completions.add ("second"); });

    release.signal();
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return !completions.isEmpty(); }));
    // Leaves time for a second completion to show up, had the ignored start been queued.
    vt::test::runMessageLoopFor (100);

    EXPECT_EQ (completions, juce::StringArray ("first"));
    EXPECT_EQ (jobsRun.load(), 1);
}

TEST (AsyncTask, DestroyedBeforeDeliveryNeverCompletes)
{
    int completions = 0;
    {
        AsyncTask task;
        task.start ([] { return true; }, [&] (bool) { ++completions; });

        // The job has returned and posted its result, but the message loop has not delivered it.
        ASSERT_TRUE (vt::test::waitUntil ([&] { return !task.isThreadRunning(); }));
    }

    vt::test::runMessageLoopFor (100);
    EXPECT_EQ (completions, 0);
}

TEST (AsyncTask, DestructionWaitsForAJobThatOverruns)
{
    std::atomic<bool> finished { false };
    int completions = 0;
    {
        AsyncTask task;
        task.start (
            [&]
            {
                juce::Thread::sleep (1300);
                finished = true;
                return true;
            },
            [&] (bool) { ++completions; });
        // Destruction has to meet a running job; finished is set only after the sleep, so it
        // proves that the destructor waited.
        ASSERT_TRUE (vt::test::waitUntil ([&] { return task.isThreadRunning(); }));
    }

    EXPECT_TRUE (finished.load());
    vt::test::runMessageLoopFor (100);
    EXPECT_EQ (completions, 0);
}
