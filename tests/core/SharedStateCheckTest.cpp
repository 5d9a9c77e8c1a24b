// The test main's check of shared process state: a test that leaves such state changed fails, and the
// state is put back before the next test. The leaking tests are disabled; this suite runs them in a child
// process of the same test program.
#include "core/FoldersManager.h"
#include "core/VTLogger.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

TEST (SharedStateCheck, DISABLED_LeavesTheLogLevelChanged)
{
    VTLogger::currentLogLevel = LogLevel::Error;
}

TEST (SharedStateCheck, DISABLED_LeavesASingletonAlive)
{
    FoldersManager::getInstance();
}

TEST (SharedStateCheck, DISABLED_FindsEverythingAsItWas)
{
    EXPECT_EQ (VTLogger::currentLogLevel.load(), LogLevel::Debug);
    EXPECT_EQ (FoldersManager::getInstanceWithoutCreating(), nullptr);
}

TEST (SharedStateCheck, FailsTheTestThatLeavesStateChangedAndPutsItBack)
{
    const auto program = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    juce::ChildProcess child;
    ASSERT_TRUE (child.start (
        juce::StringArray { program, "--gtest_also_run_disabled_tests", "--gtest_filter=SharedStateCheck.DISABLED_*" }));
    const auto output = child.readAllProcessOutput();
    ASSERT_TRUE (child.waitForProcessToFinish (60000));

    EXPECT_NE (child.getExitCode(), 0u) << output;
    EXPECT_TRUE (output.contains ("[  FAILED  ] SharedStateCheck.DISABLED_LeavesTheLogLevelChanged")) << output;
    EXPECT_TRUE (output.contains ("left the log level (VTLogger::currentLogLevel) changed: it was \"Debug\", now \"Error\""))
        << output;
    EXPECT_TRUE (output.contains ("[  FAILED  ] SharedStateCheck.DISABLED_LeavesASingletonAlive")) << output;
    EXPECT_TRUE (output.contains ("left the FoldersManager singleton changed: it was \"none\", now \"alive\"")) << output;
    EXPECT_TRUE (output.contains ("[       OK ] SharedStateCheck.DISABLED_FindsEverythingAsItWas")) << output;
}
