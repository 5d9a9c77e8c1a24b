// The OpenGL check. The probe itself runs in an application process of its own under the test display
// (Mesa answers there) with a working driver, with a driver that cannot be loaded (the time-out answers),
// and under a display without OpenGL.
#include "core/OpenGLChecker.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
struct RecordingListener : OpenGLChecker::Listener
{
    RecordingListener (juce::StringArray& calls, juce::String name) : log (calls), id (std::move (name)) { }

    void checkingOpenGLFinished (bool works) override
    {
        EXPECT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());
        answers.push_back (works);
        log.add (id);

        if (removeItself != nullptr)
            removeItself->removeListener (this);
    }

    juce::StringArray& log;
    juce::String id;
    std::vector<bool> answers;
    OpenGLChecker* removeItself = nullptr;
};

/** What the helper printed: "name: value" lines. */
struct HelperRun
{
    bool ended = false;
    int exitCode = -1;
    juce::StringPairArray values;
    juce::String output;

    int operator[] (const char* name) const { return values.containsKey (name) ? values[name].getIntValue() : -1; }
};

/** A time-out of the check far beyond any run: an answer that comes at all came without it. */
constexpr const char* beyondAnyRun = "600000";

/** Runs the helper after the prefix (an environment set by "env", or a display of its own), for as long as it works:
    a helper that stands still (waiting for a time-out it should not need) is ended and counts as not ended. */
HelperRun runHelper (const juce::StringArray& prefix, const juce::StringArray& arguments)
{
    juce::StringArray command (prefix);
    command.add (VT_OPENGL_CHECK_HELPER);
    command.addArray (arguments);

    HelperRun run;
    juce::ChildProcess child;

    if (!child.start (command, juce::ChildProcess::wantStdOut))
        return run;

    std::atomic<bool> read { false };
    juce::String output;
    std::thread reader (
        [&]
        {
            output = child.readAllProcessOutput();
            read = true;
        });
    run.ended = vt::test::waitWhileProgressing ([&] { return read.load() && !child.isRunning(); },
                                                [] { return juce::String (vt::test::processorTicksOfDescendants()); });

    if (!run.ended)
        child.kill();

    reader.join();
    run.output = output;

    if (!run.ended)
        return run;

    run.exitCode = (int)child.getExitCode();

    for (const auto& line : juce::StringArray::fromLines (run.output))
        if (line.contains (": "))
            run.values.set (line.upToFirstOccurrenceOf (": ", false, false), line.fromFirstOccurrenceOf (": ", false, false));

    return run;
}
} // namespace

TEST (OpenGLChecker, AnswersUnderTheTestDisplayOnceWithTheWindowGoneFirst)
{
    // The test display's OpenGL is Mesa's software renderer: accepted here, so that the answer is yes.
    const auto run = runHelper ({ "env" }, { "check", beyondAnyRun, "software" });
    ASSERT_TRUE (run.ended) << run.output;
    EXPECT_EQ (run.exitCode, 0) << run.output;

    EXPECT_EQ (run["works"], 1) << run.output;
    EXPECT_EQ (run["software"], 1) << run.output;
    EXPECT_EQ (run["told"], 1);
    EXPECT_EQ (run["windows-during"], run["windows-before"] + 1);
    EXPECT_EQ (run["windows-when-told"], run["windows-before"]);
    EXPECT_EQ (run["attached-when-told"], 0);
}

TEST (OpenGLChecker, ADisplayWithoutDirectRenderingAnswersNoWithoutLoadingADriver)
{
    // The test display has no direct rendering: OpenGL there could only draw on the processor. The answer comes
    // without a test window and without an OpenGL driver in the process.
    const auto run = runHelper ({ "env" }, { "check", beyondAnyRun });
    ASSERT_TRUE (run.ended) << run.output;
    EXPECT_EQ (run.exitCode, 0) << run.output;
    EXPECT_EQ (run["told"], 1);
    EXPECT_EQ (run["works"], 0) << run.output;
    EXPECT_EQ (run["driver-loaded"], 0) << run.output;
    EXPECT_EQ (run["windows-during"], run["windows-before"]);
    EXPECT_EQ (run["windows-when-told"], run["windows-before"]);
}

TEST (OpenGLChecker, RendererNamesThatDrawOnTheProcessor)
{
    const std::pair<const char*, bool> cases[] = {
        { "llvmpipe (LLVM 15.0.6, 256 bits)", true },
        { "softpipe", true },
        { "Software Rasterizer", true },
        { "Mesa X11 swrast", true },
        { "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false },
        { "AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false },
        { "NVIDIA GeForce GTX 1060/PCIe/SSE2", false },
        { "", false },
    };

    for (const auto& [name, software] : cases)
        EXPECT_EQ (OpenGLChecker::isSoftwareRenderer (name), software) << name;
}

TEST (OpenGLChecker, ADriverThatCannotMakeAContextAnswersNoAtTheTimeOut)
{
    // The display offers frame buffers, but the OpenGL driver cannot be loaded: no context is ever made. (The
    // software renderer is accepted, so that the check goes as far as making a context.)
    const int timeoutMs = 1500;
    const auto run = runHelper ({ "env", "LIBGL_DRIVERS_PATH=/nonexistent", "LIBGL_ALWAYS_SOFTWARE=1" },
                                { "check", juce::String (timeoutMs), "software" });
    ASSERT_TRUE (run.ended) << run.output;
    EXPECT_EQ (run.exitCode, 0) << run.output;

    EXPECT_EQ (run["works"], 0) << run.output;
    EXPECT_EQ (run["told"], 1);
    // At the time-out, and not waiting on past it (a helper that stands still does not count as ended).
    EXPECT_GE (run["elapsed"], timeoutMs - 100) << run.output;
    EXPECT_EQ (run["windows-when-told"], run["windows-before"]);
}

TEST (OpenGLChecker, ADisplayWithoutOpenGLAnswersNoAtOnce)
{
    // A display of its own without the OpenGL extension: the context is never attached there.
    const auto run
        = runHelper ({ "xvfb-run", "-a", "-s", "-screen 0 640x480x24 -extension GLX" }, { "check", beyondAnyRun, "software" });
    ASSERT_TRUE (run.ended) << run.output;
    EXPECT_EQ (run.exitCode, 0) << run.output;

    EXPECT_EQ (run["works"], 0) << run.output;
    EXPECT_EQ (run["told"], 1);
    EXPECT_EQ (run["windows-during"], run["windows-before"]);
}

TEST (OpenGLChecker, DestroyedBeforeTheAnswerTellsNobodyAndLeavesNoWindow)
{
    const auto run = runHelper ({ "env" }, { "destroy" });
    ASSERT_TRUE (run.ended) << run.output;
    EXPECT_EQ (run.exitCode, 0) << run.output;
    EXPECT_EQ (run["told"], 0) << run.output;
}

TEST (OpenGLChecker, ListenersAreToldOnceLastFirstAndMayLeaveWhileTold)
{
    // Without a context there is nothing to probe: the answer is no, told on the message thread.
    juce::StringArray calls;
    RecordingListener first (calls, "first"), second (calls, "second"), third (calls, "third");

    OpenGLChecker checker (nullptr);
    checker.addListener (&first);
    checker.addListener (&second);
    checker.addListener (&third);
    checker.addListener (&second);
    third.removeItself = &checker;
    second.removeItself = &checker;

    checker.startCheck();
    EXPECT_FALSE (checker.hasFinished());
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return checker.hasFinished(); }));

    checker.startCheck();
    vt::test::runMessageLoopFor (100);

    EXPECT_FALSE (checker.isOpenGLWorking());
    EXPECT_EQ (calls, juce::StringArray ("third", "second", "first"));

    for (const auto* listener : { &first, &second, &third })
        EXPECT_EQ (listener->answers, std::vector<bool> { false });
}
