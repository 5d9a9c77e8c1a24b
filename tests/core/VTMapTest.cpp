/*
 * Tests the locked maps and the listener list that can call at once or post to the message thread.
 * The listener tests share one pattern: TestListener adds its name to a log owned by the test, so
 * the log shows who was called and in what order, and its onChanged hook lets a test act in the
 * middle of a walk. Posted calls arrive only while the test runs the message loop. The locking
 * tests use a second thread and atomic flags to show whether it had to wait.
 */
#include "core/VTMap.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST (VTMap, GetSetRemove)
{
    VTMap<int, juce::String> map;
    EXPECT_EQ (map.get (1, "d"), "d");

    map.set (1, "a");
    EXPECT_EQ (map.get (1, "d"), "a");

    {
        // setWithoutLock leaves the locking to its caller, so the write lock is held around it and
        // released before the next get.
        const juce::ScopedWriteLock sl (map.getLock());
        map.setWithoutLock (1, "b");
    }
    EXPECT_EQ (map.get (1, "d"), "b");
    EXPECT_EQ (map.getMap().size(), 1u);

    map.remove (1);
    // Removing a key that is not there has no effect.
    map.remove (42);
    EXPECT_EQ (map.get (1, "d"), "d");
}

TEST (VTUnorderedMap, ConcurrentWritersAndReaders)
{
    VTUnorderedMap<int, int> map;
    std::vector<std::thread> threads;

    // Each thread has its own range of keys, for example 2000 to 2999 for t = 2, so a thread must
    // read back just what it wrote, and 4000 entries remain.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back (
            [&map, t]
            {
                for (int i = 0; i < 1000; ++i)
                {
                    map.set (t * 1000 + i, i);
                    EXPECT_EQ (map.get (t * 1000 + i, -1), i);
                }
            });

    for (auto& thread : threads)
        thread.join();

    // getMap hands out the map itself, so its lock is held while it is read.
    const juce::ScopedReadLock sl (map.getLock());
    EXPECT_EQ (map.getMap().size(), 4000u);
}

namespace
{
struct Recorder
{
    // One callback without an argument and one with, since the list walks differently for the two.
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void changed() = 0;
        virtual void valueChanged (int value) = 0;
    };
};

// Keeps a reference to the log, which must therefore be declared before the listener and outlive
// it.
struct TestListener : Recorder::Listener
{
    TestListener (juce::StringArray& logRef, juce::String nameToUse) : log (logRef), name (std::move (nameToUse)) { }

    void changed() override
    {
        log.add (name);
        // The hook runs after the entry is logged, so a listener that removes itself here is still
        // on record.
        if (onChanged)
            onChanged();
    }

    void valueChanged (int value) override
    {
        log.add (name + juce::String (value));
        if (onChanged)
            onChanged();
    }

    juce::StringArray& log;
    juce::String name;
    std::function<void()> onChanged;
};
} // namespace

TEST (AsyncListenerList, NotifiesLastAddedFirstWithoutDuplicates)
{
    juce::StringArray log;
    TestListener a (log, "A"), b (log, "B"), c (log, "C");
    AsyncListenerList<Recorder::Listener> list;

    list.add (&a);
    list.add (&b);
    list.add (&c);
    // Adding a again must not move it: the expected order still has A last.
    list.add (&a);
    list.add (nullptr);
    EXPECT_EQ (list.size(), 3);

    list.call (&Recorder::Listener::changed);
    EXPECT_EQ (log.joinIntoString (","), "C,B,A");
}

TEST (AsyncListenerList, ListenerRemovingItselfDoesNotSkipOthers)
{
    for (bool withArgument : { false, true })
    {
        juce::StringArray log;
        TestListener a (log, "A"), b (log, "B"), c (log, "C");
        AsyncListenerList<Recorder::Listener> list;
        list.add (&a);
        list.add (&b);
        list.add (&c);
        // c was added last and is called first, so it drops out while the other two are still to
        // come.
        c.onChanged = [&] { list.remove (&c); };

        if (withArgument)
            list.call (&Recorder::Listener::valueChanged, 1);
        else
            list.call (&Recorder::Listener::changed);

        EXPECT_EQ (log.size(), 3);
        // Only the first letter is compared, as valueChanged logs "B1" where changed logs "B".
        EXPECT_EQ (log[1].substring (0, 1), "B");
        EXPECT_EQ (log[2].substring (0, 1), "A");
    }
}

TEST (AsyncListenerList, PostedNotificationCopiesArgumentsAndArrivesOnMessageThread)
{
    juce::StringArray log;
    TestListener a (log, "A");
    AsyncListenerList<Recorder::Listener> list;
    list.add (&a);

    int value = 7;
    list.callAsync (&Recorder::Listener::valueChanged, value);
    // Changed after posting: the log must read A7, since the call keeps the value it was posted
    // with.
    value = 8;
    EXPECT_TRUE (log.isEmpty());

    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return log.size() == 1; }));
    EXPECT_EQ (log[0], "A7");
}

TEST (AsyncListenerList, PostedNotificationIsDroppedWhenListIsGone)
{
    juce::StringArray log;
    TestListener a (log, "A");
    {
        // The list is gone before the message loop runs, while a still exists, so a call that was
        // delivered anyway would show in the log.
        AsyncListenerList<Recorder::Listener> list;
        list.add (&a);
        list.callAsync (&Recorder::Listener::changed);
    }

    vt::test::runMessageLoopFor (50);
    EXPECT_TRUE (log.isEmpty());
}

TEST (AsyncListenerList, ZeroArgumentCallHoldsLockForWholeWalk)
{
    juce::StringArray log;
    TestListener a (log, "A");
    AsyncListenerList<Recorder::Listener> list;
    list.add (&a);

    std::atomic<bool> inCallback { false }, added { false }, release { false };
    TestListener other (log, "O");

    a.onChanged = [&]
    {
        inCallback = true;
        // Another thread's add must wait while a zero-argument walk runs.
        EXPECT_FALSE (vt::test::waitUntil ([&] { return added.load(); }, 100));
        release = true;
    };

    std::thread adder (
        [&]
        {
            // Waits for the callback to begin, so that the add falls in the middle of the walk.
            vt::test::waitUntil ([&] { return inCallback.load(); });
            list.add (&other);
            added = true;
        });

    list.call (&Recorder::Listener::changed);
    // The add can finish only after the walk has released the lock, so the thread is joined after
    // the call.
    adder.join();
    EXPECT_TRUE (added.load());

    // A one-argument walk does not hold the lock during the call.
    added = false;
    inCallback = false;
    TestListener third (log, "T");
    a.onChanged = [&]
    {
        inCallback = true;
        // Now the add must finish while this callback is still running; with the lock held, the
        // wait would time out.
        EXPECT_TRUE (vt::test::waitUntil ([&] { return added.load(); }, 5000));
    };
    other.onChanged = {};
    std::thread adder2 (
        [&]
        {
            vt::test::waitUntil ([&] { return inCallback.load(); });
            list.add (&third);
            added = true;
        });
    list.call (&Recorder::Listener::valueChanged, 3);
    adder2.join();
}

TEST (AsyncListenerList, ClearRemovesEveryListenerAndDropsPostedCalls)
{
    juce::StringArray log;
    TestListener a (log, "A"), b (log, "B");
    AsyncListenerList<Recorder::Listener> list;
    list.add (&a);
    list.add (&b);

    // Posted before the clear but due after it, so it must be dropped along with the listeners.
    list.callAsync (&Recorder::Listener::changed);
    list.clear();
    EXPECT_EQ (list.size(), 0);

    list.call (&Recorder::Listener::changed);
    vt::test::runMessageLoopFor (50);
    EXPECT_TRUE (log.isEmpty());

    // The list stays usable.
    list.add (&a);
    list.call (&Recorder::Listener::changed);
    EXPECT_EQ (log.joinIntoString (","), "A");
}

TEST (AsyncListenerList, ClearWaitsForTheListsLock)
{
    juce::StringArray log;
    TestListener a (log, "A");
    AsyncListenerList<Recorder::Listener> list;
    list.add (&a);

    std::atomic<bool> cleared { false };
    // Declared outside the block, because joining while the lock is held would wait forever for a
    // clear that needs it.
    std::thread clearer;
    {
        const juce::ScopedLock sl (list.getLock());
        clearer = std::thread (
            [&]
            {
                list.clear();
                cleared = true;
            });
        EXPECT_FALSE (vt::test::waitUntil ([&] { return cleared.load(); }, 100));
        // This thread holds the lock and may still ask for the size; the listener is there because
        // the clear has not got through.
        EXPECT_EQ (list.size(), 1);
    }
    clearer.join();
    EXPECT_TRUE (cleared.load());
    EXPECT_EQ (list.size(), 0);
}
