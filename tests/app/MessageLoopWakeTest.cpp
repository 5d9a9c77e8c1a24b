// The wake of the message loop after a quit: a quit made in a message whose own nested loop ended on a look that
// found nothing (as an alert's modal loop or a wait for the database does) ends the main loop. The main loop runs in
// a process of its own (a death test): once it has seen a quit it takes no messages any more.
#include "app/MessageLoopWake.h"

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdlib>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace juce
{
// The framework's look at the system's queue, as its loops make it: with true, it answers false when it found
// nothing to do (and then leaves the record of what the look ran empty).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
/** Whether the thread of this process sleeps in poll (waits for an event), rather than running or waiting for
    something else (a lock). */
bool sleepsInPoll (pid_t thread)
{
    const auto task = juce::File ("/proc/self/task/" + juce::String (thread));
    const auto stat = task.getChildFile ("stat").loadFileAsString();
    const auto nameEnd = stat.lastIndexOfChar (')');

    if (nameEnd < 0 || stat.substring (nameEnd + 1).trimStart()[0] != 'S')
        return false;

    // The system call it sleeps in, by number: poll or ppoll.
    const auto call = task.getChildFile ("syscall").loadFileAsString().upToFirstOccurrenceOf (" ", false, false);
    return call == juce::String (SYS_poll) || call == juce::String (SYS_ppoll);
}

/** Runs the main loop with a message that quits after a nested loop; ends the process with 0 once the main loop has
    ended, with 3 once the main loop waits with the quit taken (it would wait for good: nothing else comes). */
[[noreturn]] void quitAfterANestedLoop()
{
    const auto loopThread = (pid_t)::syscall (SYS_gettid);
    std::atomic<bool> quitMade { false }, loopEnded { false };

    // Looks at the loop's thread once the quit is made: asleep in poll, it waits with nothing to come.
    std::thread watch (
        [&]
        {
            while (!quitMade || !sleepsInPoll (loopThread))
            {
                if (loopEnded)
                    return;

                std::this_thread::yield();
            }

            if (!loopEnded)
                std::_Exit (3);
        });
    watch.detach();

    MessageLoopWake wake;
    juce::MessageManager::callAsync (
        [&]
        {
            // The nested loop runs until a look finds nothing to do, as a modal loop's last look does.
            while (juce::dispatchNextMessageOnSystemQueue (true))
            {
            }

            wake.quit();
            quitMade = true;
        });

    juce::MessageManager::getInstance()->runDispatchLoop();
    loopEnded = true;
    std::_Exit (0);
}
} // namespace

TEST (MessageLoopWake, AQuitAfterANestedLoopEndsTheMainLoop)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (quitAfterANestedLoop(), ::testing::ExitedWithCode (0), "");
}
