#include "core/DelayRunner.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
/** A timer that fires every 10 ms and does nothing: it keeps JUCE's timer thread posting callbacks. */
struct BusyTimer : juce::Timer
{
    void timerCallback() override { }
};
} // namespace

// JUCE's timer thread counts a timer's period from its own last pass, which can lie well before run(); the
// runner waits for the rest, so every call below comes no earlier than the whole delay after run().

TEST (DelayRunner, CallsOnceAfterTheDelay)
{
    DelayRunner runner (400);
    int calls = 0;
    double calledAt = 0;

    const auto started = juce::Time::getMillisecondCounterHiRes();
    runner.run (
        [&]
        {
            ++calls;
            calledAt = juce::Time::getMillisecondCounterHiRes();
        });
    EXPECT_TRUE (runner.isPending());

    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return calls > 0; }));
    EXPECT_GE (calledAt - started, 400.0);
    EXPECT_FALSE (runner.isPending());

    vt::test::runMessageLoopFor (500);
    EXPECT_EQ (calls, 1);
}

// The timer's call can only arrive while the message loop runs: waiting with the loop idle keeps a slow
// machine from delivering it before the test acts, however long the wait takes.

TEST (DelayRunner, CancelBeforeTheDelayCallsNothing)
{
    DelayRunner runner (400);
    int calls = 0;

    runner.run ([&] { ++calls; });
    juce::Thread::sleep (100);
    runner.cancel();
    EXPECT_FALSE (runner.isPending());

    vt::test::runMessageLoopFor (600);
    EXPECT_EQ (calls, 0);
}

TEST (DelayRunner, RunAgainReplacesAndRestarts)
{
    DelayRunner runner (400);
    juce::StringArray calls;
    double calledAt = 0;

    runner.run ([&] { calls.add ("first"); });
    juce::Thread::sleep (300);
    const auto restarted = juce::Time::getMillisecondCounterHiRes();
    runner.run (
        [&]
        {
            calls.add ("second");
            calledAt = juce::Time::getMillisecondCounterHiRes();
        });

    // Without the restart the call would come about 100 ms from now; it comes the whole delay after the restart.
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return !calls.isEmpty(); }));
    EXPECT_GE (calledAt - restarted, 400.0);
    vt::test::runMessageLoopFor (300);
    EXPECT_EQ (calls, juce::StringArray ("second"));
}

TEST (DelayRunner, DestroyedWhilePendingCallsNothing)
{
    int calls = 0;
    {
        DelayRunner runner (50);
        runner.run ([&] { ++calls; });
    }

    vt::test::runMessageLoopFor (200);
    EXPECT_EQ (calls, 0);
}

TEST (DelayRunner, ACallNeverComesEarlyWhileTheTimerThreadWasHeldUp)
{
    // Another timer's callback waits for the message thread, which is busy: the timer thread waits for it too,
    // and its last pass is 250 ms old when the runner starts. It would take those 250 ms off the delay.
    BusyTimer busy;
    busy.startTimer (10);
    vt::test::runMessageLoopFor (50);

    DelayRunner runner (400);
    int calls = 0;
    double calledAt = 0;
    juce::Thread::sleep (250); // the message thread at work

    const auto started = juce::Time::getMillisecondCounterHiRes();
    runner.run (
        [&]
        {
            ++calls;
            calledAt = juce::Time::getMillisecondCounterHiRes();
        });

    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return calls > 0; }));
    EXPECT_GE (calledAt - started, 400.0);
    busy.stopTimer();
}
