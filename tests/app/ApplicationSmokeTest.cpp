// Starts the real application under the test display with the test's temporary home, waits until it has
// opened its log and settings, then asks it to quit as the desktop would and expects a clean exit; and the
// same with every process-wide service alive and busy (which the sanitizer build checks for use after free).
#include "core/ErrorTrackingReporter.h"
#include "core/FoldersManager.h"
#include "core/StrayChildren.h"
#include "core/UserSettings.h"
#include "support/DevService.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <VTVersion.h>

#include <sqlite3.h>

#include <arpa/inet.h>
#include <csignal>
#include <dlfcn.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
extern "C" void __asan_init();
#endif

namespace
{
/** The environment of a started program. Under AddressSanitizer the leak check runs after the OpenGL driver
    (which the X display loads and unloads again) has gone: what the driver allocated from JUCE's leaked visual
    would be reported without a name to suppress it by. The driver is kept loaded for the whole run (with the
    sanitizer's runtime first, as it must be), so that the suppressions can name it. */
std::vector<std::string> programEnvironment()
{
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry)
        environment.emplace_back (*entry);

#if defined(__SANITIZE_ADDRESS__)
    const juce::File driver ("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so");
    Dl_info runtime {};
    if (driver.existsAsFile() && ::dladdr (reinterpret_cast<void*> (&__asan_init), &runtime) != 0 && runtime.dli_fname != nullptr)
        environment.push_back (std::string ("LD_PRELOAD=") + runtime.dli_fname + " " + driver.getFullPathName().toStdString());
#endif

    return environment;
}

/** A started program of the test's own; killed if the test ends before it has. With a display, on that X
    display in place of the test's; with keepErrors, what it says on its error stream is kept (errors()). */
class Program
{
public:
    explicit Program (const juce::StringArray& arguments, const char* display = nullptr, bool keepErrors = false)
    {
        std::vector<char*> argv;
        for (const auto& argument : arguments)
            argv.push_back (const_cast<char*> (argument.toRawUTF8()));
        argv.push_back (nullptr);

        auto environment = programEnvironment();
        if (display != nullptr)
        {
            environment.erase (std::remove_if (environment.begin(), environment.end(),
                                               [] (const std::string& entry) { return entry.rfind ("DISPLAY=", 0) == 0; }),
                               environment.end());
            environment.push_back (std::string ("DISPLAY=") + display);
        }
        std::vector<char*> envp;
        for (const auto& entry : environment)
            envp.push_back (const_cast<char*> (entry.c_str()));
        envp.push_back (nullptr);

        int errorPipe[2] = { -1, -1 };
        if (keepErrors && ::pipe2 (errorPipe, O_CLOEXEC) != 0)
            return;

        pid = ::fork();
        if (pid == 0)
        {
            if (keepErrors)
                ::dup2 (errorPipe[1], STDERR_FILENO);
            ::execve (argv[0], argv.data(), envp.data());
            ::_exit (127);
        }
        if (keepErrors)
        {
            ::close (errorPipe[1]);
            errorFd = errorPipe[0];
            ::fcntl (errorFd, F_SETFL, O_NONBLOCK);
        }
    }

    ~Program()
    {
        if (pid > 0 && !exited())
        {
            ::kill (pid, SIGKILL);
            ::waitpid (pid, &status, 0);
        }
        if (errorFd >= 0)
            ::close (errorFd);
    }

    /** What the program has said on its error stream so far (kept only when asked for). */
    const std::string& errors()
    {
        char buffer[4096];
        for (ssize_t got; errorFd >= 0 && (got = ::read (errorFd, buffer, sizeof (buffer))) > 0;)
            saidErrors.append (buffer, (size_t)got);
        return saidErrors;
    }

    bool started() const { return pid > 0; }
    pid_t processId() const { return pid; }

    bool exited()
    {
        if (!hasExited && ::waitpid (pid, &status, WNOHANG) == pid)
            hasExited = true;
        return hasExited;
    }

    /** Asks the program to quit as the desktop would and waits (bounded) for its exit; true for exit code 0. */
    ::testing::AssertionResult quitCleanly()
    {
        if (!exited())
            ::kill (pid, SIGINT);
        return endsCleanly();
    }

    /** Waits (bounded) for the program's exit; true for exit code 0. */
    ::testing::AssertionResult endsCleanly()
    {
        if (!vt::test::waitUntil ([this] { return exited(); }, 20000))
            return ::testing::AssertionFailure() << "did not quit";
        if (!WIFEXITED (status))
            return ::testing::AssertionFailure() << "ended by signal " << WTERMSIG (status);
        if (WEXITSTATUS (status) != 0)
            return ::testing::AssertionFailure() << "exit code " << WEXITSTATUS (status);
        return ::testing::AssertionSuccess();
    }

    /** The exit status once the program has exited by itself; -1 before, or when a signal ended it. */
    int exitCode() { return exited() && WIFEXITED (status) ? WEXITSTATUS (status) : -1; }

private:
    pid_t pid = -1;
    int status = 0;
    bool hasExited = false;
    int errorFd = -1;
    std::string saidErrors;
};

/** A listening TCP socket on a free loopback port, closed when it goes. */
class ListeningPort
{
public:
    ListeningPort()
    {
        fd = ::socket (AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
        socklen_t length = sizeof (address);
        if (fd >= 0 && ::bind (fd, reinterpret_cast<sockaddr*> (&address), length) == 0 && ::listen (fd, 4) == 0
            && ::getsockname (fd, reinterpret_cast<sockaddr*> (&address), &length) == 0)
            port = ntohs (address.sin_port);
    }

    ~ListeningPort()
    {
        if (fd >= 0)
            ::close (fd);
    }

    int port = 0;

private:
    int fd = -1;
};

/** The properties folder, emptied: the tests of this suite share the process's home. The plugin port in
    the settings is one that was free a moment ago, so that runs side by side on one machine never meet on
    the default port. */
juce::File freshPropertiesFolder (int pluginPort = ListeningPort().port)
{
    const auto folder = FoldersManager::getPropertiesFolder();
    folder.deleteRecursively();
    folder.createDirectory();
    juce::PropertiesFile settings (UserSettings::getSettingsFile(), UserSettings::getOptions());
    settings.setValue (UserSettings::IPC_PORT, pluginPort);
    settings.saveIfNeeded();
    return folder;
}

/** Runs a command line to its end (bounded) and gives its standard output (what it says on its error stream,
    such as a display's complaints, is not part of the answer). */
juce::String runCommand (const juce::StringArray& command, int timeoutMs = 20000)
{
    juce::ChildProcess process;
    if (!process.start (command, juce::ChildProcess::wantStdOut))
        return {};
    auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (timeoutMs);
    return output;
}

/** The application's "startup failed" alert windows, one id a line (empty while there is none). */
juce::String startupFailedWindow (Program& app)
{
    return runCommand ({ "xdotool", "search", "--all", "--pid", juce::String (app.processId()), "--name",
                         "Harbex startup failed!" })
        .trim();
}
} // namespace

TEST (Application, StartsOpensLogAndSettingsAndQuitsCleanly)
{
    const auto log = freshPropertiesFolder().getChildFile ("harbex_log.txt");
    const auto settingsFile = UserSettings::getSettingsFile();
    // What a save killed half-way leaves next to the settings file.
    const auto leftOver = settingsFile.getSiblingFile ("Velkora Harbex_temp5eed0bad.settings");
    ASSERT_TRUE (leftOver.replaceWithText ("<?xml version=\"1.0\"?><PROPERTIES><VALUE name=\"half"));

    // JUCE's single-instance lock is one file for the whole machine: held by another copy (of another user, or
    // of another test run), it must not stop this one. Taken here when nobody has it.
    juce::InterProcessLock machineWideLock (juce::String ("juceAppLock_") + VT_APP_NAME);
    machineWideLock.enter (0);

    Program app ({ VT_APP_EXECUTABLE });
    ASSERT_TRUE (app.started());

    ASSERT_TRUE (vt::test::waitUntil (
        [&]
        {
            return app.exited()
                || (juce::PropertiesFile (settingsFile, UserSettings::getOptions()).containsKey (UserSettings::TRACE_ACCESS_CODE)
                    && log.loadFileAsString().contains ("Log started: "));
        },
        30000));
    ASSERT_FALSE (app.exited());

    // Seeded deployment values reach the settings file; nothing else writes secrets in the clear.
    juce::PropertiesFile settings (settingsFile, UserSettings::getOptions());
    EXPECT_TRUE (settings.containsKey (UserSettings::TRACE_ACCESS_CODE));
    EXPECT_FALSE (leftOver.exists());

    // The log's header names the application and its version text, build number included.
    EXPECT_TRUE (log.loadFileAsString().contains ("\r\nVelkora Harbex 1.8.0+715598789\r\nLog started: "))
        << log.loadFileAsString();

    // Error reporting runs from the start; a clean quit leaves no crash report.
    const auto reports = vtrl::helpers::ErrorTrackingReporter::getReportsFolder();
    EXPECT_TRUE (reports.isDirectory());

    EXPECT_TRUE (app.quitCleanly());
    EXPECT_EQ (reports.getNumberOfChildFiles (juce::File::findFiles, "*"), 0);
}

// The framework reads the desktop's scale and theme by running "gsettings", and stops waiting for it after
// 200 ms. Here each such read blocks (its schema file is a pipe that nobody writes) until the test lets it go: the
// application waits for every one that has ended, and ends and waits for those still running when it quits.
TEST (Application, TheDesktopReadsTheFrameworkStopsWaitingForAreWaitedForAndEndedAtQuit)
{
    if (juce::File ("/usr/bin/xdotool").existsAsFile() == false)
        GTEST_FAIL() << "xdotool is missing: run scripts/install-deps";

    const juce::File schemas (juce::File::createTempFile ("schemas"));
    ASSERT_TRUE (schemas.createDirectory());
    const auto pipe = schemas.getChildFile ("gschemas.compiled");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);

    // Opened for writing, the pipe lets every blocked read go, and every later one pass at once.
    int writer = -1;
    const auto release = [&] { writer = writer >= 0 ? writer : ::open (pipe.getFullPathName().toRawUTF8(), O_RDWR | O_NONBLOCK); };

    const auto probesOf = [] (pid_t app) { return StrayChildren::childrenOf (app, { "gsettings" }); };
    const auto isProbe = [] (pid_t pid)
    { return juce::File ("/proc/" + juce::String (pid) + "/stat").loadFileAsString().contains ("(gsettings)"); };

    juce::InterProcessLock machineWideLock (juce::String ("juceAppLock_") + VT_APP_NAME);
    machineWideLock.enter (0);

    struct Case
    {
        const char* name;
        bool releasedBeforeQuit;
    };

    for (const auto& c : { Case { "still blocked at quit", false }, Case { "ended while running", true } })
    {
        SCOPED_TRACE (c.name);
        freshPropertiesFolder();
        ::setenv ("GSETTINGS_SCHEMA_DIR", schemas.getFullPathName().toRawUTF8(), 1);
        Program app ({ VT_APP_EXECUTABLE });
        ::unsetenv ("GSETTINGS_SCHEMA_DIR");
        ASSERT_TRUE (app.started());

        ASSERT_TRUE (vt::test::waitUntil ([&] { return app.exited() || !probesOf (app.processId()).empty(); }, 30000));
        ASSERT_FALSE (app.exited());
        const auto probes = probesOf (app.processId());

        if (c.releasedBeforeQuit)
        {
            // A window shows once the framework has given up on its read (which blocks until released).
            ASSERT_TRUE (vt::test::waitUntil (
                [&]
                {
                    return app.exited()
                        || runCommand ({ "xdotool", "search", "--onlyvisible", "--pid", juce::String (app.processId()), "--name", "." })
                               .isNotEmpty();
                },
                30000));
            ASSERT_FALSE (app.exited());
            release();
            // Ended, each is waited for: none stays a child of the application.
            EXPECT_TRUE (vt::test::waitUntil ([&] { return probesOf (app.processId()).empty(); }, 30000))
                << probesOf (app.processId()).size() << " left";
        }

        EXPECT_TRUE (app.quitCleanly());

        // Still blocked at the quit, each was ended there.
        for (auto pid : probes)
            EXPECT_FALSE (isProbe (pid)) << pid;
    }

    // Whatever is still blocked goes.
    release();

    if (writer >= 0)
        ::close (writer);

    schemas.deleteRecursively();
}

// Before anybody signs in, a plugin that connects is served: it hears the online state first.
namespace
{
/** Whether something accepts a connection on the loopback port now. */
bool accepts (int port)
{
    const int fd = ::socket (AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons ((uint16_t)port);
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    const bool connected = fd >= 0 && ::connect (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)) == 0;
    if (fd >= 0)
        ::close (fd);
    return connected;
}
} // namespace

// One copy per user: a second start with the same home ends at once, without an error, and leaves the first
// running (its plugin port still served); once the first has ended, a copy starts again.
TEST (Application, ASecondCopyOfTheSameUserEndsAndTheFirstGoesOn)
{
    int port = 0;
    {
        const ListeningPort free;
        port = free.port;
    }
    freshPropertiesFolder (port);

    Program first ({ VT_APP_EXECUTABLE });
    ASSERT_TRUE (first.started());
    ASSERT_TRUE (vt::test::waitUntil ([&] { return first.exited() || accepts (port); }, 30000));
    ASSERT_FALSE (first.exited());

    Program second ({ VT_APP_EXECUTABLE });
    ASSERT_TRUE (second.started());
    EXPECT_TRUE (second.endsCleanly());
    EXPECT_FALSE (first.exited());
    EXPECT_TRUE (accepts (port));
    EXPECT_TRUE (first.quitCleanly());
    EXPECT_FALSE (accepts (port));

    Program third ({ VT_APP_EXECUTABLE });
    ASSERT_TRUE (third.started());
    EXPECT_TRUE (vt::test::waitUntil ([&] { return third.exited() || accepts (port); }, 30000));
    EXPECT_FALSE (third.exited());
    EXPECT_TRUE (third.quitCleanly());
}

TEST (Application, APluginConnectedBeforeSignInHearsTheOnlineState)
{
    int port = 0;
    {
        const ListeningPort free;
        port = free.port;
    }
    freshPropertiesFolder (port);

    Program app ({ VT_APP_EXECUTABLE });
    ASSERT_TRUE (app.started());

    int fd = -1;
    ASSERT_TRUE (vt::test::waitUntil (
        [&]
        {
            fd = ::socket (AF_INET, SOCK_STREAM, 0);
            sockaddr_in address {};
            address.sin_family = AF_INET;
            address.sin_port = htons ((uint16_t)port);
            address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);

            if (::connect (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)) == 0)
                return true;

            ::close (fd);
            return app.exited();
        },
        30000));
    ASSERT_FALSE (app.exited());

    const timeval timeout { 10, 0 };
    ::setsockopt (fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof (timeout));
    std::string received;
    char buffer[4096];

    while (received.size() < 8
           || received.size() < 8 + (size_t)(unsigned char)received[4] + ((size_t)(unsigned char)received[5] << 8))
    {
        const auto got = ::recv (fd, buffer, sizeof (buffer), 0);

        if (got <= 0)
            break;

        received.append (buffer, (size_t)got);
    }

    ::close (fd);
    ASSERT_GE (received.size(), 8u);
    EXPECT_EQ (received.substr (0, 4), std::string ("\xAD\xFF\x00\x00", 4));
    EXPECT_NE (received.find ("\"type\": 10"), std::string::npos) << received.substr (8);
    EXPECT_TRUE (app.quitCleanly());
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

namespace
{
/** The user's instance lock as a copy that is ending holds it: the instance lock without the running one. */
class EndingCopy
{
public:
    explicit EndingCopy (const juce::File& properties)
        : fd (::open (properties.getChildFile ("harbex.lock").getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0600))
    {
        held = fd >= 0 && ::flock (fd, LOCK_EX | LOCK_NB) == 0;
    }

    ~EndingCopy() { end(); }

    void end()
    {
        if (fd >= 0)
            ::close (fd);
        fd = -1;
    }

    bool held = false;

private:
    int fd = -1;
};
} // namespace

// A start while another copy of the user is still ending waits for its end and goes on; when it does not end within
// the wait, the start says why in an alert and on its error stream, and ends with an error.
TEST (Application, AStartWhileAnotherCopyEndsWaitsForItOrSaysWhyItCannotStart)
{
    if (juce::File ("/usr/bin/xdotool").existsAsFile() == false)
        GTEST_FAIL() << "xdotool is missing: run scripts/install-deps";

    int port = 0;
    {
        const ListeningPort free;
        port = free.port;
    }
    const auto properties = freshPropertiesFolder (port);

    {
        EndingCopy ending (properties);
        ASSERT_TRUE (ending.held);
        Program app ({ VT_APP_EXECUTABLE }, nullptr, true);
        ASSERT_TRUE (app.started());
        EXPECT_FALSE (vt::test::waitUntil ([&] { return app.exited() || accepts (port); }, 1000)) << "did not wait";

        ending.end();
        EXPECT_TRUE (vt::test::waitUntil ([&] { return app.exited() || accepts (port); }, 30000));
        EXPECT_FALSE (app.exited()) << "ended with status " << app.exitCode() << ": " << app.errors();
        EXPECT_TRUE (app.quitCleanly());
    }

    EndingCopy hanging (properties);
    ASSERT_TRUE (hanging.held);
    Program app ({ VT_APP_EXECUTABLE }, nullptr, true);
    ASSERT_TRUE (app.started());

    juce::String window;
    ASSERT_TRUE (vt::test::waitUntil (
        [&]
        {
            window = startupFailedWindow (app);
            return app.exited() || window.isNotEmpty();
        },
        60000));
    ASSERT_FALSE (app.exited()) << "ended with status " << app.exitCode() << " without saying why: " << app.errors();
    EXPECT_TRUE (vt::test::waitUntil ([&] { return app.errors().find ("still ending") != std::string::npos; }, 10000))
        << app.errors();
    EXPECT_FALSE (accepts (port));

    // The alert takes the keyboard once its modal loop runs, which a loaded machine may reach after the window is
    // found: a key that came before is lost, so it is pressed again while the alert is there.
    EXPECT_TRUE (vt::test::waitUntil (
        [&]
        {
            runCommand ({ "xdotool", "windowfocus", "--sync", window.upToFirstOccurrenceOf ("\n", false, false) });
            runCommand ({ "xdotool", "key", "Return" });
            return vt::test::waitUntil ([&] { return app.exited(); }, 2000);
        },
        20000))
        << "still running after the alert";
    EXPECT_EQ (app.exitCode(), 1);
}

// With the plugin port taken, the application says so in an alert and ends once it is acknowledged.
TEST (Application, StartupWithThePluginPortTakenAlertsAndEnds)
{
    if (juce::File ("/usr/bin/xdotool").existsAsFile() == false)
        GTEST_FAIL() << "xdotool is missing: run scripts/install-deps";

    const ListeningPort taken;
    ASSERT_GT (taken.port, 0);
    freshPropertiesFolder (taken.port);

    Program app ({ VT_APP_EXECUTABLE });
    ASSERT_TRUE (app.started());

    juce::String window;
    ASSERT_TRUE (vt::test::waitUntil (
        [&]
        {
            window = startupFailedWindow (app);
            return app.exited() || window.isNotEmpty();
        },
        30000));
    ASSERT_FALSE (app.exited()) << "ended without waiting for the alert";

    // Nothing goes on behind the alert: the login window never opens (the OpenGL probe ends meanwhile).
    EXPECT_FALSE (vt::test::waitUntil (
        [&]
        {
            // The test display is shared with other suites' windows: only this program's count.
            return runCommand ({ "xdotool", "search", "--all", "--onlyvisible", "--pid", juce::String (app.processId()), "--name",
                                 "Velkora Harbex" })
                .trim()
                .isNotEmpty();
        },
        3000))
        << "a window opened behind the alert: "
        << runCommand ({ "sh", "-c",
                         "for w in $(xdotool search --all --onlyvisible --pid " + juce::String (app.processId())
                             + " --name 'Velkora Harbex'); do xdotool getwindowname $w; done" });

    runCommand ({ "xdotool", "windowfocus", "--sync", window.upToFirstOccurrenceOf ("\n", false, false) });
    runCommand ({ "xdotool", "key", "Return" });
    EXPECT_TRUE (vt::test::waitUntil ([&] { return app.exited(); }, 20000)) << "still running after the alert";
    // A start that failed says so to whoever started it.
    EXPECT_EQ (app.exitCode(), 1);
}

namespace
{
/** What a started program said on its error stream and how it ended. */
struct Ending
{
    bool ended = false;
    bool bySignal = false;
    int code = -1;
    std::string errors;
};

/** Runs the program with the test's environment but for DISPLAY, unset where display is null, and waits (bounded)
    for its end. */
Ending runWithDisplay (const char* program, const char* display)
{
    std::vector<std::string> environment;
    for (const auto& entry : programEnvironment())
        if (entry.rfind ("DISPLAY=", 0) != 0)
            environment.push_back (entry);
    if (display != nullptr)
        environment.push_back (std::string ("DISPLAY=") + display);

    std::vector<char*> envp;
    for (const auto& entry : environment)
        envp.push_back (const_cast<char*> (entry.c_str()));
    envp.push_back (nullptr);

    int errorPipe[2];
    if (::pipe (errorPipe) != 0)
        return {};

    char* argv[] = { const_cast<char*> (program), nullptr };
    const pid_t pid = ::fork();
    if (pid == 0)
    {
        ::dup2 (errorPipe[1], STDERR_FILENO);
        ::close (errorPipe[0]);
        ::close (errorPipe[1]);
        ::execve (program, argv, envp.data());
        ::_exit (127);
    }
    ::close (errorPipe[1]);

    Ending ending;
    int status = 0;
    ending.ended = vt::test::waitUntil ([&] { return ::waitpid (pid, &status, WNOHANG) == pid; }, 20000);
    if (!ending.ended)
    {
        ::kill (pid, SIGKILL);
        ::waitpid (pid, &status, 0);
    }
    ending.bySignal = WIFSIGNALED (status);
    ending.code = WIFEXITED (status) ? WEXITSTATUS (status) : -1;

    char buffer[4096];
    for (ssize_t got; (got = ::read (errorPipe[0], buffer, sizeof (buffer))) > 0;)
        ending.errors.append (buffer, (size_t)got);
    ::close (errorPipe[0]);
    return ending;
}

/** The number of a display that no X server answers on this machine, from the first one tried. */
int freeDisplayNumber (int first)
{
    for (int number = first;; ++number)
        if (!juce::File ("/tmp/.X11-unix/X" + juce::String (number)).exists()
            && !juce::File ("/tmp/.X" + juce::String (number) + "-lock").exists())
            return number;
}

std::string displayWithoutServer()
{
    return ":" + std::to_string (freeDisplayNumber (917));
}

/** The socket of a display whose server has ended, left behind: the file is there, nobody listens on it. */
struct LeftSocket
{
    LeftSocket() : number (freeDisplayNumber (937))
    {
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::snprintf (address.sun_path, sizeof (address.sun_path), "/tmp/.X11-unix/X%d", number);
        path = address.sun_path;
        const int fd = ::socket (AF_UNIX, SOCK_STREAM, 0);
        made = fd >= 0 && ::bind (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)) == 0;
        if (fd >= 0)
            ::close (fd);
    }
    ~LeftSocket() { ::unlink (path.c_str()); }

    std::string display() const { return ":" + std::to_string (number); }

    int number;
    std::string path;
    bool made = false;
};

/** An X server of the test's own on a free display number, with room for the fewest clients it allows and
    without access control; fill() takes every place left, release() gives them back. Ended with the object. */
class SmallDisplay
{
public:
    SmallDisplay() : number (freeDisplayNumber (957)), name (":" + std::to_string (number))
    {
        pid = ::fork();
        if (pid == 0)
        {
            const int null = ::open ("/dev/null", O_WRONLY);
            ::dup2 (null, STDOUT_FILENO);
            ::dup2 (null, STDERR_FILENO);
            ::execlp ("Xvfb", "Xvfb", name.c_str(), "-ac", "-maxclients", "64", "-nolisten", "tcp", "-screen", "0", "1280x800x24",
                      (char*)nullptr);
            ::_exit (127);
        }
        // Ready once it takes a client, which it keeps: a place given back is free only once the server has
        // read the end of that connection.
        ready = pid > 0
            && vt::test::waitUntil (
                    [this]
                    {
                        const int fd = connectClient();
                        if (fd >= 0)
                            clients.push_back (fd);
                        return fd >= 0;
                    },
                    20000);
    }

    ~SmallDisplay()
    {
        release();
        if (pid > 0)
        {
            ::kill (pid, SIGKILL);
            ::waitpid (pid, nullptr, 0);
            // Killed, it leaves its lock and socket behind.
            ::unlink (("/tmp/.X" + std::to_string (number) + "-lock").c_str());
            ::unlink (("/tmp/.X11-unix/X" + std::to_string (number)).c_str());
        }
    }

    /** Takes every client place left; false if none was refused. */
    bool fill()
    {
        for (int i = 0; i < 128; ++i)
        {
            const int fd = connectClient();
            if (fd < 0)
                return true;
            clients.push_back (fd);
        }
        return false;
    }

    void release()
    {
        for (const int fd : clients)
            ::close (fd);
        clients.clear();
    }

    /** Runs a command line against this display to its end and gives its standard output, trimmed; what it says on
        its error stream (the tools' complaints about a display without a window manager) is dropped. */
    juce::String run (const juce::StringArray& command) const
    {
        juce::StringArray line { "sh", "-c", "exec \"$@\" 2>/dev/null", "sh", "env", "DISPLAY=" + juce::String (name) };
        line.addArray (command);
        return runCommand (line).trim();
    }

    const int number;
    const std::string name;
    bool ready = false;

private:
    /** A client connected and accepted by the server (its connection set up), or -1 when refused. */
    int connectClient() const
    {
        const int fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return -1;
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        const auto path = "/tmp/.X11-unix/X" + std::to_string (number);
        std::memcpy (address.sun_path, path.data(), path.size());
        // The set-up request: little-endian, protocol 11.0, no authorisation.
        const unsigned char setup[12] = { 'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0 };
        const timeval timeout { 10, 0 };
        ::setsockopt (fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof (timeout));
        unsigned char answer = 0;
        if (::connect (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)) == 0
            && ::send (fd, setup, sizeof (setup), MSG_NOSIGNAL) == (ssize_t)sizeof (setup) && ::recv (fd, &answer, 1, 0) == 1
            && answer == 1)
            return fd;
        ::close (fd);
        return -1;
    }

    pid_t pid = -1;
    std::vector<int> clients;
};
} // namespace

// Without an X display the application says that it cannot open one and ends with status 1, without a crash.
TEST (Application, WithoutADisplayItSaysSoAndEndsWithAnError)
{
    freshPropertiesFolder();
    const auto noServer = displayWithoutServer();

    struct Case
    {
        const char* display;
        const char* said;
    };

    // A socket left behind by a server that has ended is no display either: the start does not wait for it.
    const LeftSocket left;
    ASSERT_TRUE (left.made);
    const auto leftDisplay = left.display();

    for (const auto& c : { Case { nullptr, "cannot open the X display: DISPLAY is not set" },
                           Case { noServer.c_str(), "cannot open the X display \"" },
                           Case { leftDisplay.c_str(), "cannot open the X display \"" } })
    {
        SCOPED_TRACE (c.display != nullptr ? c.display : "DISPLAY unset");
        const auto ending = runWithDisplay (VT_APP_EXECUTABLE, c.display);
        ASSERT_TRUE (ending.ended);
        EXPECT_FALSE (ending.bySignal) << ending.errors;
        EXPECT_EQ (ending.code, 1) << ending.errors;
        EXPECT_NE (ending.errors.find (c.said), std::string::npos) << ending.errors;
        EXPECT_NE (ending.errors.find ("It needs a graphical session."), std::string::npos) << ending.errors;
        if (c.display != nullptr)
        {
            EXPECT_NE (ending.errors.find (c.display), std::string::npos) << ending.errors;
        }
    }

    EXPECT_EQ (vtrl::helpers::ErrorTrackingReporter::getReportsFolder().getNumberOfChildFiles (juce::File::findFiles, "*"), 0);
}

// A display whose server is there but has no client place free for a moment (a busy shared display): the start
// waits for a place and goes on.
TEST (Application, ADisplayWithoutAFreeClientPlaceForAMomentIsWaitedFor)
{
    SmallDisplay display;
    ASSERT_TRUE (display.ready);
    ASSERT_TRUE (display.fill());
    const auto log = freshPropertiesFolder().getChildFile ("harbex_log.txt");

    Program app ({ VT_APP_EXECUTABLE }, display.name.c_str(), true);
    ASSERT_TRUE (app.started());

    // Refused (the X library says why on the error stream), then the places come free.
    ASSERT_TRUE (vt::test::waitUntil (
        [&] { return app.exited() || app.errors().find ("Maximum number of clients") != std::string::npos; }, 30000))
        << app.errors();
    display.release();

    ASSERT_TRUE (vt::test::waitUntil ([&] { return app.exited() || log.loadFileAsString().contains ("Log started: "); }, 30000));
    EXPECT_FALSE (app.exited()) << app.errors();
    EXPECT_TRUE (app.quitCleanly()) << app.errors();
}

namespace
{
/** The files of the folder and below whose names match the pattern. */
juce::Array<juce::File> filesBelow (const juce::File& folder, const juce::String& pattern)
{
    return folder.findChildFiles (juce::File::findFilesAndDirectories, true, pattern);
}

juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

/** A user who signed in once as the login window signs in: the stored sign-in, a library with its database, and the
    settings of a start with that sign-in, with the log turned on. The service runs until `service` is reset. */
struct SignedInOnce
{
    juce::File properties, library, misc, raw, orm, log;
    std::unique_ptr<vt::test::DevService> service;

    ::testing::AssertionResult make()
    {
        properties = freshPropertiesFolder();
        log = properties.getChildFile ("harbex_log.txt");
        library = properties.getSiblingFile ("sign-in-helper-library");
        library.deleteRecursively();
        service = std::make_unique<vt::test::DevService>();
        juce::File environment;
        {
            juce::PropertiesFile settings (UserSettings::getSettingsFile(), UserSettings::getOptions());
            environment = service->installEnvironment (settings);
        }

        juce::ChildProcess helper;
        if (!helper.start (juce::StringArray { VT_SIGN_IN_HELPER, environment.getFullPathName(), vt::test::DevService::demoEmail,
                                               vt::test::DevService::demoPassword }))
            return ::testing::AssertionFailure() << "the sign-in helper did not start";
        helper.readAllProcessOutput();
        if (!helper.waitForProcessToFinish (60000) || helper.getExitCode() != 0)
            return ::testing::AssertionFailure() << "the sign-in helper failed";
        {
            juce::PropertiesFile settings (UserSettings::getSettingsFile(), UserSettings::getOptions());
            settings.setValue (UserSettings::LAST_LOGGED_USER, vt::test::DevService::demoEmail);
            settings.setValue (UserSettings::SOUND_LIB_ROOT_PATH, library.getFullPathName());
            // The log says what happened: its access code, and the marker that turns it on.
            settings.setValue (UserSettings::TRACE_ACCESS_CODE, "database-test");
            // The helper's key of the user data, so that the profile it stored reads back.
            settings.setValue (UserSettings::USER_DATA_KEY, "a test key of the user data");
            if (!settings.save())
                return ::testing::AssertionFailure() << "the settings were not saved";
        }
        if (!properties.getChildFile ("mbldb.bin").replaceWithText ("database-test\n"))
            return ::testing::AssertionFailure() << "the log marker was not written";

        const auto found = filesBelow (library, "vantrelle.sqlite");
        if (found.size() != 1)
            return ::testing::AssertionFailure() << "no single database in the library";
        raw = found.getFirst();
        misc = raw.getParentDirectory();
        orm = misc.getChildFile ("orm.sqlite");
        if (!orm.existsAsFile())
            return ::testing::AssertionFailure() << "no mapped database";
        return ::testing::AssertionSuccess();
    }

    /** The log of the last start. */
    juce::String said() const { return log.loadFileAsString().fromLastOccurrenceOf ("Log started", true, false); }
};

/** The program line of a start as a user who may read the files but not write them where their modes say so:
    root writes whatever the modes say. */
juce::StringArray asAnyUser()
{
    juce::StringArray program;
    if (::geteuid() == 0)
        program.addArray ({ "/usr/bin/setpriv", "--bounding-set", "-dac_override" });
    program.add (VT_APP_EXECUTABLE);
    return program;
}
} // namespace

// A start with the stored sign-in whose database files cannot be used (overwritten with text, or their folder replaced
// by a file) does not crash: the files are kept aside unchanged beside where they were, the main window opens on a new
// database, and an alert names what was kept aside, once: the next start says nothing.
TEST (Application, AStartWithAnUnusableDatabaseKeepsItAsideSaysSoOnceAndGoesOn)
{
    if (juce::File ("/usr/bin/xdotool").existsAsFile() == false)
        GTEST_FAIL() << "xdotool is missing: run scripts/install-deps";

    enum class Damage
    {
        overwrittenWithText,
        folderReplacedByAFile,
    };

    struct Case
    {
        const char* label;
        Damage damage;
    };

    for (const auto& testCase : { Case { "both files overwritten with text", Damage::overwrittenWithText },
                                  Case { "their folder replaced by a file", Damage::folderReplacedByAFile } })
    {
        SCOPED_TRACE (testCase.label);
        SignedInOnce user;
        ASSERT_TRUE (user.make());
        const auto& library = user.library;
        const auto& misc = user.misc;
        const auto& orm = user.orm;
        const auto raw = juce::Array<juce::File> { user.raw };
        const auto& properties = user.properties;

        juce::Array<juce::File> damaged;
        juce::StringArray program;
        switch (testCase.damage)
        {
        case Damage::overwrittenWithText:
            ASSERT_TRUE (raw.getFirst().replaceWithText ("not a database at all\n"));
            ASSERT_TRUE (orm.replaceWithText ("nor is this one\n"));
            damaged = { raw.getFirst(), orm };
            break;
        case Damage::folderReplacedByAFile:
            ASSERT_TRUE (misc.deleteRecursively());
            ASSERT_TRUE (misc.replaceWithText ("a file in place of the folder\n"));
            damaged = { misc };
            break;
        }

        std::vector<juce::MemoryBlock> before;
        for (const auto& file : damaged)
            before.push_back (bytesOf (file));

        program.add (VT_APP_EXECUTABLE);
        Program app (program);
        ASSERT_TRUE (app.started());

        // The alert shows inside the main window once that is on the screen, else on its own: the log says which
        // alert was shown and what it said, whichever host it found.
        const auto log = properties.getChildFile ("harbex_log.txt");
        const juce::String alertLine ("Alert: A new library database was made: ");
        ASSERT_TRUE (vt::test::waitUntil ([&] { return app.exited() || log.loadFileAsString().contains (alertLine); }, 60000))
            << log.loadFileAsString().fromLastOccurrenceOf ("Log started", true, false).substring (0, 6000);
        ASSERT_FALSE (app.exited()) << "ended by " << (app.exitCode() < 0 ? "a signal" : "itself") << "\n"
                                    << log.loadFileAsString();

        // The main window opened with the alert: the user is signed in; the alert was shown once.
        const auto said = log.loadFileAsString();
        EXPECT_TRUE (said.contains ("Signed in"));
        EXPECT_EQ (said.indexOf (alertLine), said.lastIndexOf (alertLine));
        const auto alert = said.fromFirstOccurrenceOf (alertLine, false, false);

        for (int i = 0; i < damaged.size(); ++i)
        {
            const auto& original = damaged.getReference (i);
            const auto kept = original.getParentDirectory().findChildFiles (juce::File::findFilesAndDirectories, false,
                                                                            original.getFileName() + ".unreadable-*");
            ASSERT_EQ (kept.size(), 1) << original.getFullPathName();
            EXPECT_TRUE (bytesOf (kept.getFirst()) == before[(size_t)i]) << original.getFullPathName();
            // The alert names the file and where it was kept.
            EXPECT_TRUE (alert.contains (original.getFullPathName() + " (")) << alert;
            EXPECT_TRUE (alert.contains ("kept aside, unchanged, as " + kept.getFirst().getFullPathName())) << alert;
            kept.getFirst().setReadOnly (false);
        }
        EXPECT_TRUE (raw.getFirst().existsAsFile());
        EXPECT_TRUE (orm.existsAsFile());
        EXPECT_FALSE (app.exited());
        EXPECT_TRUE (app.quitCleanly());

        // The next start opens the new database and says nothing.
        ASSERT_TRUE (log.deleteFile());
        Program again ({ VT_APP_EXECUTABLE });
        ASSERT_TRUE (again.started());
        ASSERT_TRUE (
            vt::test::waitUntil ([&] { return again.exited() || log.loadFileAsString().contains ("Signed in"); }, 60000));
        ASSERT_FALSE (again.exited());
        EXPECT_FALSE (log.loadFileAsString().contains (alertLine));
        EXPECT_TRUE (again.quitCleanly());
        EXPECT_FALSE (log.loadFileAsString().contains (alertLine));
        EXPECT_EQ (vtrl::helpers::ErrorTrackingReporter::getReportsFolder().getNumberOfChildFiles (juce::File::findFiles, "*"),
                   0);

        library.deleteRecursively();
    }
}

// A start with the stored sign-in while the service cannot be reached needs the profile kept in the user's database.
// When its files take no changes (write-protected, or in a write-protected folder) they are still the ones in use:
// the user is signed in with what they hold, nothing is set aside or changed, and one alert says which files take no
// changes and why.
TEST (Application, AStartWithADatabaseThatTakesNoChangesUsesItAndSaysSoOnce)
{
    enum class Protected
    {
        files,
        folder,
    };

    struct Case
    {
        const char* label;
        Protected what;
        const char* reason;
    };

    for (const auto& testCase : { Case { "both files write-protected", Protected::files, "the file is write-protected" },
                                  Case { "their folder write-protected", Protected::folder, "its folder is write-protected" } })
    {
        SCOPED_TRACE (testCase.label);
        SignedInOnce user;
        ASSERT_TRUE (user.make());
        user.service.reset();

        const auto rawBefore = bytesOf (user.raw);
        const auto ormBefore = bytesOf (user.orm);
        if (testCase.what == Protected::files)
        {
            ASSERT_TRUE (user.raw.setReadOnly (true));
            ASSERT_TRUE (user.orm.setReadOnly (true));
        }
        else
        {
            ASSERT_TRUE (user.misc.setReadOnly (true));
        }

        const juce::String alertLine ("Alert: Changes to the library cannot be saved: ");
        {
            Program app (asAnyUser());
            ASSERT_TRUE (app.started());
            const auto signedInAndTold = [&]
            {
                const auto said = user.said();
                return said.contains ("Signed in") && said.contains (alertLine);
            };
            EXPECT_TRUE (vt::test::waitUntil ([&] { return app.exited() || signedInAndTold(); }, 60000))
                << user.said().substring (0, 6000);
            EXPECT_FALSE (app.exited());

            const auto said = user.said();
            EXPECT_EQ (said.indexOf (alertLine), said.lastIndexOf (alertLine));
            const auto alert
                = said.fromFirstOccurrenceOf (alertLine, false, false).upToFirstOccurrenceOf ("\n\n\n", false, false);
            for (const auto& file : { user.raw, user.orm })
                EXPECT_TRUE (alert.contains (file.getFullPathName() + ": " + testCase.reason)) << alert;
            EXPECT_TRUE (app.quitCleanly());
        }

        user.misc.setReadOnly (false);
        user.raw.setReadOnly (false);
        user.orm.setReadOnly (false);
        EXPECT_TRUE (user.misc.findChildFiles (juce::File::findFilesAndDirectories, false, "*.unreadable-*").isEmpty());
        EXPECT_TRUE (bytesOf (user.raw) == rawBefore);
        EXPECT_TRUE (bytesOf (user.orm) == ormBefore);
        user.library.deleteRecursively();
    }
}

// A start whose stored sign-in fails because the database that held the profile was kept aside (the service cannot
// be reached) says so before the login window asks for the password.
TEST (Application, AStartWhoseDatabaseWasKeptAsideSaysSoBeforeAskingForThePassword)
{
    SignedInOnce user;
    ASSERT_TRUE (user.make());
    user.service.reset();
    ASSERT_TRUE (user.raw.replaceWithText ("not a database at all\n"));
    ASSERT_TRUE (user.orm.replaceWithText ("nor is this one\n"));

    Program app ({ VT_APP_EXECUTABLE });
    ASSERT_TRUE (app.started());
    const juce::String alertLine ("Alert: A new library database was made: ");
    EXPECT_TRUE (vt::test::waitUntil ([&] { return app.exited() || user.said().contains (alertLine); }, 60000))
        << user.said().substring (0, 6000);
    EXPECT_FALSE (app.exited());
    EXPECT_FALSE (user.said().contains ("Signed in"));
    EXPECT_TRUE (user.said().contains ("SignIn: the sign-in failed"));
    EXPECT_TRUE (app.quitCleanly());
    user.library.deleteRecursively();
}

namespace
{
/** Holds the database file locked as another program would, with a write transaction, until released or gone. */
class HeldDatabase
{
public:
    explicit HeldDatabase (const juce::File& file)
    {
        if (sqlite3_open_v2 (file.getFullPathName().toRawUTF8(), &handle, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK)
            held = sqlite3_exec (handle, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }

    ~HeldDatabase() { release(); }

    bool isHeld() const { return held; }

    void release()
    {
        if (held)
            sqlite3_exec (handle, "ROLLBACK", nullptr, nullptr, nullptr);
        held = false;
        sqlite3_close_v2 (handle);
        handle = nullptr;
    }

private:
    sqlite3* handle = nullptr;
    bool held = false;
};
} // namespace

// A start while another program holds the user's database shows what it waits for, in a window that answers, and
// goes on with the sign-in as soon as the file is free.
TEST (Application, AStartWithTheDatabaseHeldByAnotherProgramSaysWhatItWaitsForAndGoesOnWhenFree)
{
    SignedInOnce user;
    ASSERT_TRUE (user.make());
    HeldDatabase holder (user.raw);
    ASSERT_TRUE (holder.isHeld());

    Program app ({ VT_APP_EXECUTABLE });
    ASSERT_TRUE (app.started());
    const juce::String waitLine ("Alert: Waiting for the library database: " + user.raw.getFullPathName()
                                 + " is in use by another program");
    ASSERT_TRUE (vt::test::waitUntil ([&] { return app.exited() || user.said().contains (waitLine); }, 60000))
        << user.said().substring (0, 6000);
    ASSERT_FALSE (app.exited());
    EXPECT_FALSE (user.said().contains ("Signed in"));
    // The window that says so is on the screen.
    EXPECT_TRUE (vt::test::waitUntil (
        [] {
            return runCommand ({ "xdotool", "search", "--name", "Waiting for the library database" }).trim().isNotEmpty();
        },
        20000));

    holder.release();
    EXPECT_TRUE (vt::test::waitUntil ([&] { return app.exited() || user.said().contains ("Signed in"); }, 60000))
        << user.said().substring (0, 6000);
    EXPECT_TRUE (app.quitCleanly());
    user.library.deleteRecursively();
}

// A start that waits for the database ends when the user quits, at once and with status 0, on a display of its own
// where nothing else happens: no other program's window wakes it, and it leaves the plugin port free for the next
// start.
TEST (Application, AStartWaitingForTheDatabaseEndsWhenTheUserQuits)
{
    if (juce::File ("/usr/bin/xdotool").existsAsFile() == false)
        GTEST_FAIL() << "xdotool is missing: run scripts/install-deps";

    SmallDisplay display;
    ASSERT_TRUE (display.ready);

    SignedInOnce user;
    ASSERT_TRUE (user.make());
    const int port
        = juce::PropertiesFile (UserSettings::getSettingsFile(), UserSettings::getOptions()).getIntValue (UserSettings::IPC_PORT);
    HeldDatabase holder (user.raw);
    ASSERT_TRUE (holder.isHeld());

    Program app ({ VT_APP_EXECUTABLE }, display.name.c_str());
    ASSERT_TRUE (app.started());
    juce::String window;
    ASSERT_TRUE (vt::test::waitUntil (
        [&]
        {
            window = display.run ({ "xdotool", "search", "--name", "Waiting for the library database" })
                         .upToFirstOccurrenceOf ("\n", false, false);
            return app.exited() || window.isNotEmpty();
        },
        60000))
        << user.said().substring (0, 6000);
    ASSERT_FALSE (app.exited());
    EXPECT_TRUE (accepts (port));

    // The window's Quit answers its key. The window takes the keyboard once its modal loop runs, which a loaded
    // machine may reach after the window is found: a key that came before is lost, so it is pressed again while the
    // window is there.
    EXPECT_TRUE (vt::test::waitUntil (
        [&]
        {
            display.run ({ "xdotool", "windowfocus", "--sync", window });
            display.run ({ "xdotool", "key", "Escape" });
            return vt::test::waitUntil ([&] { return app.exited(); }, 2000);
        },
        30000))
        << "still running after Quit\n" << user.said().substring (0, 6000);
    EXPECT_EQ (app.exitCode(), 0);
    EXPECT_TRUE (user.said().contains ("Quit while waiting for the library database"));
    EXPECT_FALSE (user.said().contains ("Signed in"));
    EXPECT_FALSE (accepts (port));

    holder.release();
    user.library.deleteRecursively();
}

namespace
{
/** An alert as the two-alerts application reports it: its title, the middle of its OK on the screen, the X window
    that holds it and whether the application finds that OK on top at that point of its window. */
struct ShownAlert
{
    juce::String title;
    int x = 0, y = 0;
    juce::String window;
    bool onTopInItsWindow = false;
};

std::vector<ShownAlert> shownAlerts (const juce::File& report)
{
    std::vector<ShownAlert> alerts;
    for (const auto& line : juce::StringArray::fromLines (report.loadFileAsString()))
    {
        const auto fields = juce::StringArray::fromTokens (line, "\t", {});
        if (fields.size() == 5)
            alerts.push_back ({ fields[0], fields[1].getIntValue(), fields[2].getIntValue(), fields[3], fields[4] == "1" });
    }
    return alerts;
}
} // namespace

// Two alerts at once, as a drop on a full disk brings them (the database's "Changes to the library cannot be saved",
// then the import's "The following files couldn't be imported"): the one the user sees on top answers a click on its
// OK, and then the other, each closed by its click. On a display of the test's own, without a window manager.
TEST (Application, TwoAlertsAtOnceAnswerClicksTheOneOnTopFirst)
{
    if (juce::File ("/usr/bin/xdotool").existsAsFile() == false)
        GTEST_FAIL() << "xdotool is missing: run scripts/install-deps";

    SmallDisplay display;
    ASSERT_TRUE (display.ready);

    SignedInOnce user;
    ASSERT_TRUE (user.make());
    const auto report = user.properties.getSiblingFile ("two-alerts-report");
    report.deleteFile();

    Program app ({ VT_TWO_ALERTS_APP, report.getFullPathName() }, display.name.c_str());
    ASSERT_TRUE (app.started());
    const juce::StringArray titles { "Changes to the library cannot be saved", "The following files couldn't be imported" };
    ASSERT_TRUE (vt::test::waitUntil ([&] { return app.exited() || shownAlerts (report).size() == 2; }, 60000))
        << user.said().substring (0, 6000);
    ASSERT_FALSE (app.exited());

    // The alert the user sees: its OK is on top, in its window, and its window is the one on top of the display there.
    const auto seen = [&]
    {
        std::vector<ShownAlert> visible;
        for (const auto& alert : shownAlerts (report))
        {
            const auto under = display
                                   .run ({ "xdotool", "mousemove", "--sync", juce::String (alert.x), juce::String (alert.y),
                                           "getmouselocation", "--shell" })
                                   .fromFirstOccurrenceOf ("WINDOW=", false, false)
                                   .upToFirstOccurrenceOf ("\n", false, false)
                                   .trim();
            if (alert.onTopInItsWindow && under == alert.window)
                visible.push_back (alert);
        }
        return visible;
    };

    juce::StringArray closed;
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE (round);
        const auto left = shownAlerts (report);
        ASSERT_EQ (left.size(), (size_t)(2 - round));
        const auto visible = seen();
        ASSERT_EQ (visible.size(), 1u) << "alerts on top: " << visible.size();
        const auto clicked = visible.front();
        EXPECT_TRUE (titles.contains (clicked.title)) << clicked.title;

        display.run ({ "xdotool", "mousemove", "--sync", juce::String (clicked.x), juce::String (clicked.y), "click", "1" });
        EXPECT_TRUE (vt::test::waitUntil (
            [&]
            {
                const auto now = shownAlerts (report);
                return std::none_of (now.begin(), now.end(), [&] (const ShownAlert& a) { return a.title == clicked.title; });
            },
            10000))
            << "the click on the OK of \"" << clicked.title << "\" did nothing";
        closed.add (clicked.title);
        if (HasFailure())
            break;
    }

    // The import's alert came last, on top: it is answered first.
    EXPECT_EQ (closed.joinIntoString ("|"), titles[1] + "|" + titles[0]);
    EXPECT_TRUE (shownAlerts (report).empty());
    EXPECT_FALSE (app.exited());
    EXPECT_TRUE (app.quitCleanly());
    user.library.deleteRecursively();
}
