#include "core/VTTimer.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace
{
struct FlagCase
{
    bool stopEnabled;
    bool stopOnSuccess;
    int answersFalseBeforeTrue;
    int expectedCalls;
    bool runningAfter;
};
} // namespace

// Every combination of the two flags against a function that answers false twice and then true.
TEST (VTTimer, FlagsDecideWhenItStops)
{
    const FlagCase cases[] = {
        { true, true, 2, 3, false }, // repeats until true
        { true, false, 2, 1, false }, // one shot
        { false, true, 2, -1, true }, // keeps ticking
        { false, false, 2, -1, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("stopEnabled ") + (c.stopEnabled ? "on" : "off") + ", stopOnSuccess "
                      + (c.stopOnSuccess ? "on" : "off"));
        VTTimer timer (false, c.stopOnSuccess);
        int calls = 0;
        timer.setFunction ([&] { return ++calls > c.answersFalseBeforeTrue; });
        timer.setStopEnabled (c.stopEnabled);
        timer.startTimer (10);

        if (c.expectedCalls > 0)
        {
            ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return !timer.isTimerRunning(); }));
            vt::test::runMessageLoopFor (60);
            EXPECT_EQ (calls, c.expectedCalls);
        }
        else
        {
            ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return calls > 5; }));
            EXPECT_TRUE (timer.isTimerRunning());
        }
        timer.stopTimer();
    }
}

TEST (VTTimer, ArmSetsStopEnabledAndRestartsTheInterval)
{
    VTTimer timer;
    int calls = 0;
    double calledAt = 0;
    timer.setFunction (
        [&]
        {
            ++calls;
            calledAt = juce::Time::getMillisecondCounterHiRes();
            return true;
        });

    EXPECT_FALSE (timer.isStopEnabled());
    timer.arm (300);
    EXPECT_TRUE (timer.isStopEnabled());
    vt::test::runMessageLoopFor (150);
    const auto rearmedAt = juce::Time::getMillisecondCounterHiRes();
    timer.arm (300); // a burst of requests leads to one call, one interval after the last

    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return calls > 0; }));
    // Without the restart it would have fired about 150 ms after the second arm (JUCE timers are coarse).
    EXPECT_GE (calledAt - rearmedAt, 200.0);
    vt::test::runMessageLoopFor (400);
    EXPECT_EQ (calls, 1);
    EXPECT_FALSE (timer.isTimerRunning());
}

TEST (VTTimer, RearmingAfterItStoppedRunsItAgain)
{
    VTTimer timer;
    int calls = 0;
    timer.setFunction ([&] { return ++calls % 2 == 0; }); // false, true, false, true
    timer.arm (10);
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return calls == 2 && !timer.isTimerRunning(); }));

    timer.arm (10);
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return calls == 4 && !timer.isTimerRunning(); }));
    vt::test::runMessageLoopFor (60);
    EXPECT_EQ (calls, 4);
}

TEST (VTTimer, DestroyedWhileRunningCallsNothingMore)
{
    int calls = 0;
    {
        auto timer = std::make_unique<VTTimer>();
        timer->setFunction ([&] { return ++calls < 0; });
        timer->arm (20);
        ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return calls > 0; }));
    }
    const int before = calls;
    vt::test::runMessageLoopFor (100);
    EXPECT_EQ (calls, before);
}

TEST (VTTimer, ArmedFromAnotherThreadTicksOnTheMessageThread)
{
    VTTimer timer;
    bool onMessageThread = false;
    int calls = 0;
    timer.setFunction (
        [&]
        {
            onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
            ++calls;
            return true;
        });

    std::thread ([&] { timer.arm (10); }).join();
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return calls > 0; }));
    EXPECT_TRUE (onMessageThread);
}

// The library's timers are armed by task threads while the message thread asks whether they run. Each time the
// thread arms right after the question, told so through a relaxed flag, which orders nothing for the thread
// checker; a lock that only this thread takes makes the question later than the arming thread's start for it.
TEST (VTTimer, WhetherItRunsMayBeAskedWhileAnotherThreadArmsIt)
{
    VTTimer timer (true, false);
    std::atomic<int> calls { 0 };
    timer.setFunction (
        [&]
        {
            ++calls;
            return true;
        });

    for (int round = 0; round < 20; ++round)
    {
        std::atomic<bool> asked { false };
        std::thread arming (
            [&]
            {
                while (!asked.load (std::memory_order_relaxed))
                    std::this_thread::yield();
                timer.arm (60000);
            });

        {
            juce::CriticalSection ownLock;
            const juce::ScopedLock sl (ownLock);
        }
        EXPECT_FALSE (timer.isTimerRunning());
        asked.store (true, std::memory_order_relaxed);
        arming.join();

        EXPECT_TRUE (timer.isTimerRunning());
        timer.stopTimer();
    }

    timer.arm (10);
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return calls > 0 && !timer.isTimerRunning(); }));
    EXPECT_EQ (calls, 1);
}

// The library's task threads start and stop its timers while the message thread asks whether they run: each
// answer is read in order with the other thread's start or stop (the thread checker sees no race, and the answer
// is one the other thread left).
TEST (VTTimer, ItsStateIsReadInOrderWithAStartOrStopOnAnotherThread)
{
    VTTimer timer (true, false);
    timer.setFunction ([] { return true; });
    std::atomic<bool> done { false };

    std::thread other (
        [&]
        {
            for (int round = 0; round < 2000; ++round)
            {
                timer.startTimer (60000 + round % 2);
                timer.stopTimer();
            }
            done = true;
        });

    while (!done)
    {
        const int interval = timer.getTimerInterval();
        EXPECT_TRUE (interval == 0 || interval == 60000 || interval == 60001) << interval;
        (void)timer.isTimerRunning();
    }

    other.join();
    EXPECT_FALSE (timer.isTimerRunning());
}

TEST (VTTimer, ATickWithoutAFunctionIsTheHoldersMistake)
{
    VTTimer timer (true, false);
    EXPECT_THROW (timer.timerCallback(), std::bad_function_call);
    EXPECT_FALSE (timer.isTimerRunning());
}
