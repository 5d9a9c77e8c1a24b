// Starts the real application under the test display with the test's temporary home, waits until it has
// opened its log and settings, then asks it to quit as the desktop would and expects a clean exit; and the
// same with every process-wide service alive and busy (which the sanitizer build checks for use after free).
#include "core/ErrorTrackingReporter.h"
#include "core/FoldersManager.h"
#include "core/UserSettings.h"
#include "support/DevService.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
/** A started program of the test's own; killed if the test ends before it has. */
class Program
{
public:
    explicit Program (const juce::StringArray& arguments)
    {
        std::vector<char*> argv;
        for (const auto& argument : arguments)
            argv.push_back (const_cast<char*> (argument.toRawUTF8()));
        argv.push_back (nullptr);

        pid = ::fork();
        if (pid == 0)
        {
            ::execv (argv[0], argv.data());
            ::_exit (127);
        }
    }

    ~Program()
    {
        if (pid > 0 && !exited())
        {
            ::kill (pid, SIGKILL);
            ::waitpid (pid, &status, 0);
        }
    }

    bool started() const { return pid > 0; }

    bool exited()
    {
        if (!hasExited && ::waitpid (pid, &status, WNOHANG) == pid)
            hasExited = true;
        return hasExited;
    }

    /** Asks the program to quit as the desktop would and waits (bounded) for its exit; true for exit code 0. */
    ::testing::AssertionResult quitCleanly()
    {
        ::kill (pid, SIGINT);
        if (!vt::test::waitUntil ([this] { return exited(); }, 20000))
            return ::testing::AssertionFailure() << "did not quit";
        if (!WIFEXITED (status))
            return ::testing::AssertionFailure() << "ended by signal " << WTERMSIG (status);
        if (WEXITSTATUS (status) != 0)
            return ::testing::AssertionFailure() << "exit code " << WEXITSTATUS (status);
        return ::testing::AssertionSuccess();
    }

private:
    pid_t pid = -1;
    int status = 0;
    bool hasExited = false;
};

/** The properties folder, emptied: the tests of this suite share the process's home. */
juce::File freshPropertiesFolder()
{
    const auto folder = FoldersManager::getPropertiesFolder();
    folder.deleteRecursively();
    folder.createDirectory();
    return folder;
}
} // namespace

TEST (Application, StartsOpensLogAndSettingsAndQuitsCleanly)
{
    const auto log = freshPropertiesFolder().getChildFile ("harbex_log.txt");
    const auto settingsFile = UserSettings::getSettingsFile();

    Program app ({ VT_APP_EXECUTABLE });
    ASSERT_TRUE (app.started());

    ASSERT_TRUE (vt::test::waitUntil (
        [&] { return app.exited() || (settingsFile.existsAsFile() && log.loadFileAsString().contains ("Log started: ")); },
        30000));
    ASSERT_FALSE (app.exited());

    // Seeded deployment values reach the settings file; nothing else writes secrets in the clear.
    juce::PropertiesFile settings (settingsFile, UserSettings::getOptions());
    EXPECT_TRUE (settings.containsKey (UserSettings::TRACE_ACCESS_CODE));

    // Error reporting runs from the start; a clean quit leaves no crash report.
    const auto reports = vtrl::helpers::ErrorTrackingReporter::getReportsFolder();
    EXPECT_TRUE (reports.isDirectory());

    EXPECT_TRUE (app.quitCleanly());
    EXPECT_EQ (reports.getNumberOfChildFiles (juce::File::findFiles, "*"), 0);
}

TEST (Application, QuitsWithEveryServiceAliveAndDeletesThemInShutdown)
{
    const auto properties = freshPropertiesFolder();
    vt::test::DevService service;
    {
        juce::PropertiesFile settings (UserSettings::getSettingsFile(), UserSettings::getOptions());
        service.installEnvironment (settings);
    }
    service.forgetRequests();

    Program app ({ VT_SERVICES_ALIVE_APP, service.baseUrl() });
    ASSERT_TRUE (app.started());

    const auto alive = properties.getChildFile ("services-alive");
    ASSERT_TRUE (vt::test::waitUntil ([&] { return app.exited() || alive.existsAsFile(); }, 30000));
    ASSERT_FALSE (app.exited());

    // Busy: the checker has probed and the flag client has asked for flags.
    EXPECT_TRUE (vt::test::waitUntil (
        [&]
        {
            int probes = 0, flagRequests = 0;
            for (const auto& request : service.recentRequests())
            {
                probes += request["path"].toString() == "/probe" ? 1 : 0;
                flagRequests += request["path"].toString() == "/flags" ? 1 : 0;
            }
            return probes > 0 && flagRequests > 1;
        },
        10000));

    EXPECT_TRUE (app.quitCleanly());
    const auto left = properties.getChildFile ("services-left");
    ASSERT_TRUE (left.existsAsFile());
    EXPECT_EQ (left.loadFileAsString(), "") << "left alive by shutdown()";
    EXPECT_EQ (vtrl::helpers::ErrorTrackingReporter::getReportsFolder().getNumberOfChildFiles (juce::File::findFiles, "*"), 0);
}
