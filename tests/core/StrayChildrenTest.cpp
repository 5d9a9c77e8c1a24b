// Children that their starter stopped waiting for: taken over, each waited for once it ends, and ended and waited
// for when the taker goes.
#include "core/StrayChildren.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
/** A program named "vt-stray-probe" that opens a pipe and ends when the pipe's writer lets it go, started the way
    the framework starts its desktop probes and let go unanswered (a child that nobody waits for). */
class Probes
{
public:
    Probes()
    {
        folder.createDirectory();
        juce::File ("/usr/bin/head").createSymbolicLink (program, true);
        ::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600);
    }

    ~Probes()
    {
        release();
        ::close (writer);
        folder.deleteRecursively();
    }

    /** Starts one, which blocks on the pipe until released, and lets it go. */
    void startAndLetGo()
    {
        juce::ChildProcess child;
        ASSERT_TRUE (child.start (juce::StringArray { program.getFullPathName(), "-c", "0", pipe.getFullPathName() }, 0));
        EXPECT_FALSE (child.waitForProcessToFinish (0));
    }

    /** Every probe blocked on the pipe goes on and ends, and so does every later one. */
    void release()
    {
        if (writer < 0)
            writer = ::open (pipe.getFullPathName().toRawUTF8(), O_RDWR | O_NONBLOCK);
    }

    static std::vector<pid_t> children() { return StrayChildren::childrenOf (::getpid(), { name }); }

    static constexpr const char* name = "vt-stray-probe";

private:
    const juce::File folder { juce::File::createTempFile ("stray") };
    const juce::File program { folder.getChildFile (name) };
    const juce::File pipe { folder.getChildFile ("pipe") };
    int writer = -1;
};

/** Whether the process is there at all, running or a zombie. */
bool exists (pid_t pid)
{
    return juce::File ("/proc/" + juce::String (pid)).isDirectory();
}
} // namespace

TEST (StrayChildren, EachIsWaitedForOnceItEndsAndThoseStillRunningEndWithTheTaker)
{
    struct Case
    {
        const char* name;
        bool endsBeforeCollect, endsWhileTaken;
    };

    for (const auto& c : { Case { "ended before it is taken", true, false }, Case { "ends while it is taken", false, true },
                           Case { "still running when the taker goes", false, false } })
    {
        SCOPED_TRACE (c.name);
        Probes probes;
        probes.startAndLetGo();
        probes.startAndLetGo();
        ASSERT_TRUE (vt::test::waitUntil ([] { return Probes::children().size() == 2; }, 20000));
        const auto started = Probes::children();

        {
            StrayChildren taker ({ Probes::name });

            if (c.endsBeforeCollect)
            {
                probes.release();
                // Zombies, which only a wait takes away.
                ASSERT_TRUE (vt::test::waitUntil (
                    [&]
                    {
                        for (auto pid : started)
                            if (!juce::File ("/proc/" + juce::String (pid) + "/stat").loadFileAsString().contains (") Z "))
                                return false;
                        return true;
                    },
                    20000));
            }

            taker.collect();

            if (c.endsBeforeCollect)
                EXPECT_EQ (taker.numWaiting(), 0u);

            if (c.endsWhileTaken)
            {
                EXPECT_EQ (taker.numWaiting(), 2u);
                probes.release();
                EXPECT_TRUE (vt::test::waitUntil ([&] { return taker.numWaiting() == 0; }, 20000));
            }
        }

        for (auto pid : started)
            EXPECT_FALSE (exists (pid)) << pid;

        EXPECT_TRUE (Probes::children().empty());
    }
}

TEST (StrayChildren, ChildrenOfOtherProgramsAreLeftToTheirStarter)
{
    juce::ChildProcess other;
    ASSERT_TRUE (other.start (juce::StringArray { "/bin/sh", "-c", "exit 3" }, 0));

    {
        StrayChildren taker ({ Probes::name });
        taker.collect();
        EXPECT_EQ (taker.numWaiting(), 0u);
    }

    // Its starter still finds it and its exit code.
    EXPECT_TRUE (other.waitForProcessToFinish (20000));
    EXPECT_EQ (other.getExitCode(), 3u);
}
