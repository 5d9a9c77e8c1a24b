// The desktop services with no session bus at all: a child process of the test binary runs with a bus
// address that leads nowhere, so that the parent's own bus connection is not disturbed.
#include "core/PasswordManager.h"
#include "core/VTNotificationCenter.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
// Set to "1" in the child's environment. Both tests read it to find out in which of the two
// processes they run.
const char* const childMarker = "VT_TEST_WITHOUT_SESSION_BUS";
const char* const childSecret = "child-secret-7c1e5a";

bool isChild()
{
    return juce::SystemStats::getEnvironmentVariable (childMarker, {}) == "1";
}
} // namespace

TEST (WithoutSessionBus, ChildProcessChecks)
{
    if (!isChild())
        GTEST_SKIP() << "runs in the child process of WithoutSessionBus.ServicesAnswerQuicklyAndStoreNothing";

    const auto started = juce::Time::getMillisecondCounterHiRes();

    // A failed lookup must leave the caller's string as it was, which a value set beforehand makes
    // visible.
    juce::String password = "untouched";
    EXPECT_FALSE (PasswordManager::GetPassword (PasswordManager::ClientService, "jo.doe@a.b", password));
    EXPECT_EQ (password, "untouched");
    EXPECT_FALSE (PasswordManager::AddPassword (PasswordManager::ClientService, "jo.doe@a.b", childSecret));
    PasswordManager::DeletePassword (PasswordManager::ClientService, "jo.doe@a.b");
    VTNotificationCenter::displayMessage ("Title", "Text", {}, 0);

    // The two seconds cover all four service calls together, so none of them may sit out a long
    // bus time-out.
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 2000.0);

    // Credentials never fall back to a file.
    for (const auto& file :
         vt::test::getTestHome().findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no))
        EXPECT_FALSE (file.loadFileAsString().contains (childSecret)) << file.getFullPathName();

    EXPECT_FALSE (vt::test::getTestHome().getChildFile (".local/share/keyrings").exists());
}

TEST (WithoutSessionBus, ServicesAnswerQuicklyAndStoreNothing)
{
    // Keeps a child from starting a further child when it is run without the filter.
    if (isChild())
        GTEST_SKIP();

    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    // The folder exists but nothing creates "bus" in it, so connecting to that socket path fails.
    const auto nowhere = vt::test::makeTempFolder ("nobus").getChildFile ("bus");

    juce::ChildProcess child;
    // The variables are set through env, so they reach the child and leave this process as it is.
    ASSERT_TRUE (child.start (juce::StringArray {
        "/usr/bin/env", "DBUS_SESSION_BUS_ADDRESS=unix:path=" + nowhere.getFullPathName(), "SECRET_BACKEND=file",
        juce::String (childMarker) + "=1", self.getFullPathName(), "--gtest_filter=WithoutSessionBus.ChildProcessChecks" }));
    ASSERT_TRUE (child.waitForProcessToFinish (60000));

    const auto output = child.readAllProcessOutput();
    EXPECT_EQ (child.getExitCode(), 0u) << output;
    // The exit code is 0 for a skipped test too. This line tells the difference: a child that
    // missed its marker would report 0 passed tests.
    EXPECT_TRUE (output.contains ("[  PASSED  ] 1 test.")) << output;
}
