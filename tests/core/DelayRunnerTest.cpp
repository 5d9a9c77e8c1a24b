#include "core/DelayRunner.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
// JUCE's timer thread counts a timer's period from its own last wake-up, which comes at least every 100 ms:
// a call can come up to that much before the full delay has passed since run(). The lower bounds below
// allow for that step and a little scheduling on a loaded machine.
constexpr double timerStepMs = 100.0 + 50.0;
} // namespace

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
    EXPECT_GE (calledAt - started, 400.0 - timerStepMs);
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

    // Without the restart the call would come about 100 ms from now.
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return !calls.isEmpty(); }));
    EXPECT_GE (calledAt - restarted, 400.0 - timerStepMs);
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
