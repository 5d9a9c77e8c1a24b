#include "core/DelayRunner.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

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
    EXPECT_GE (calledAt - started, 390.0);
    EXPECT_FALSE (runner.isPending());

    vt::test::runMessageLoopFor (500);
    EXPECT_EQ (calls, 1);
}

TEST (DelayRunner, CancelBeforeTheDelayCallsNothing)
{
    DelayRunner runner (400);
    int calls = 0;

    runner.run ([&] { ++calls; });
    vt::test::runMessageLoopFor (100);
    runner.cancel();
    EXPECT_FALSE (runner.isPending());

    vt::test::runMessageLoopFor (600);
    EXPECT_EQ (calls, 0);
}

TEST (DelayRunner, RunAgainReplacesAndRestarts)
{
    DelayRunner runner (200);
    juce::StringArray calls;

    runner.run ([&] { calls.add ("first"); });
    vt::test::runMessageLoopFor (100);
    runner.run ([&] { calls.add ("second"); });

    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return !calls.isEmpty(); }));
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
