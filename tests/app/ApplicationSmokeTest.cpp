// Starts the real application under the test display with the test's temporary home, waits until it has
// opened its log and settings, then asks it to quit as the desktop would and expects a clean exit.
#include "core/ErrorTrackingReporter.h"
#include "core/FoldersManager.h"
#include "core/UserSettings.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

TEST (Application, StartsOpensLogAndSettingsAndQuitsCleanly)
{
    const auto log = FoldersManager::getPropertiesFolder().getChildFile ("harbex_log.txt");
    const auto settingsFile = UserSettings::getSettingsFile();

    const pid_t pid = ::fork();
    ASSERT_GE (pid, 0);

    if (pid == 0)
    {
        ::execl (VT_APP_EXECUTABLE, VT_APP_EXECUTABLE, static_cast<char*> (nullptr));
        ::_exit (127);
    }

    int status = 0;
    const auto exited = [&] { return ::waitpid (pid, &status, WNOHANG) == pid; };

    const bool started = vt::test::waitUntil (
        [&] { return settingsFile.existsAsFile() && log.loadFileAsString().contains ("Log started: "); }, 30000);

    if (!started)
        ::kill (pid, SIGKILL);
    ASSERT_TRUE (started);

    // Seeded deployment values reach the settings file; nothing else writes secrets in the clear.
    juce::PropertiesFile settings (settingsFile, UserSettings::getOptions());
    EXPECT_TRUE (settings.containsKey (UserSettings::TRACE_ACCESS_CODE));

    // Error reporting runs from the start; a clean quit leaves no crash report.
    const auto reports = vtrl::helpers::ErrorTrackingReporter::getReportsFolder();
    EXPECT_TRUE (reports.isDirectory());

    ::kill (pid, SIGINT);
    const bool quit = vt::test::waitUntil (exited, 20000);
    if (!quit)
        ::kill (pid, SIGKILL);

    ASSERT_TRUE (quit);
    EXPECT_TRUE (WIFEXITED (status));
    EXPECT_EQ (WEXITSTATUS (status), 0);
    EXPECT_EQ (reports.getNumberOfChildFiles (juce::File::findFiles, "*"), 0);
}
