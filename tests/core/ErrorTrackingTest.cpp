// Error reporting: the user that reports name (never the e-mail address itself), the set-up of the
// application, and crash reports written by a child process that crashes on purpose.
#include "core/ErrorTrackingReporter.h"
#include "core/FoldersManager.h"
#include "core/UserSettings.h"
#include "support/TestEnvironment.h"

#include <juce_cryptography/juce_cryptography.h>

#include <VTVersion.h>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using vtrl::helpers::ErrorTrackingReporter;

namespace
{
// The least a user needs for setUser: an id and an address.
struct User
{
    int id = 0;
    juce::String email;
};

// The release, the DSN and the reports folder, in the order of the Options members. Callers pass a
// new folder each time, so their reports do not mix.
ErrorTrackingReporter::Options optionsIn (const juce::File& folder)
{
    return { "velkora-harbex@1.2.3", "https://0123@errors.velkora.example/1", folder };
}

// What is left of a child that has ended. The status is the raw value from waitpid, to be read
// with macros such as WIFSIGNALED. If the fork fails it stays 0, which reads as a normal exit, so
// the tests' first check fails.
struct Outcome
{
    int status = 0;
    juce::File report;
    juce::String text;
    int reports = 0;
    // Files named .crash-*, which the search for finished crash-*.txt reports does not match.
    int leftovers = 0;
};

/** Runs the crash helper with the arguments and waits (bounded) for it to end. In a ThreadSanitizer build
    the helper leaves fatal signals to our handler and the system (see the helper): the sanitizer's own
    handler would otherwise end the child with its exit code, not the signal these tests expect. */
Outcome crashChild (const juce::StringArray& arguments)
{
    const auto folder = vt::test::makeTempFolder ("reports");
    std::vector<std::string> args { VT_CRASH_HELPER, folder.getFullPathName().toStdString() };
    for (const auto& argument : arguments)
        args.push_back (argument.toStdString());

    // The pointers lead into the strings of args, so they are taken only once args is complete: a
    // later push_back could move the strings and leave them dangling.
    std::vector<char*> argv;
    for (auto& argument : args)
        argv.push_back (argument.data());
    argv.push_back (nullptr);

    Outcome outcome;
    // The argument list is built before the fork, so the child has nothing to allocate before
    // execv.
    const pid_t pid = ::fork();

    // execv returns only when it fails. _exit then ends the child with 127, without running the
    // exit handlers or flushing the buffers copied from the parent, and the caller sees an exit
    // instead of a signal.
    if (pid == 0)
    {
        ::execv (argv[0], argv.data());
        ::_exit (127);
    }

    if (pid < 0)
        return outcome;

    // With WNOHANG, waitpid returns 0 while the child still runs, so the condition is polled, and
    // it holds once the child has been reaped.
    const bool ended = vt::test::waitUntil ([&] { return ::waitpid (pid, &outcome.status, WNOHANG) == pid; }, 30000);

    // A child that hangs is killed and then reaped, so no zombie stays behind. WIFSIGNALED holds
    // for SIGKILL too; the signal line of the report tells the cases apart.
    if (!ended)
    {
        ::kill (pid, SIGKILL);
        ::waitpid (pid, &outcome.status, 0);
    }

    const auto reports = folder.findChildFiles (juce::File::findFiles, false, "crash-*.txt");
    outcome.reports = reports.size();
    outcome.leftovers = folder.getNumberOfChildFiles (juce::File::findFiles, ".crash-*");

    if (!reports.isEmpty())
    {
        outcome.report = reports.getFirst();
        outcome.text = outcome.report.loadFileAsString();
    }

    return outcome;
}

/** The lines of the report between "stack:" and its end. */
juce::StringArray stackLines (const juce::String& report)
{
    // A report without the stack heading gives no lines. The end marker is removed so that the
    // size counts stack lines only.
    auto lines = juce::StringArray::fromLines (report.fromFirstOccurrenceOf ("\nstack:\n", false, false));
    lines.removeEmptyStrings();
    lines.removeString ("end of report");
    return lines;
}

// The text after the first ": " of the first line that starts with the key: "signal: 11 SIGSEGV"
// gives "11 SIGSEGV" for "signal". A key that is missing gives an empty string.
juce::String valueOf (const juce::String& report, const juce::String& key)
{
    for (const auto& line : juce::StringArray::fromLines (report))
        if (line.startsWith (key + ": "))
            return line.fromFirstOccurrenceOf (": ", false, false);

    return {};
}
} // namespace

TEST (ErrorTracking, ReportsNameTheUserByIdAndTheDigestOfTheAddress)
{
    ErrorTrackingReporter reporter (optionsIn (vt::test::makeTempFolder ("reports")));
    EXPECT_TRUE (reporter.getUser().isVoid());

    const std::pair<User, const char*> cases[] = {
        { { 42, "demo@velkora.example" }, "42" },
        { { 0, "" }, "0" },
        { { -7, "Ünïcode@velkora.example" }, "-7" },
    };

    for (const auto& [user, id] : cases)
    {
        reporter.setUser (std::make_shared<User> (user));
        const auto reported = reporter.getUser();
        EXPECT_EQ (reported["id"].toString(), id);
        // The digest is taken over the UTF-8 bytes, which matters for the address with non-ASCII
        // letters.
        EXPECT_EQ (reported["email"].toString(), juce::MD5 (user.email.toUTF8()).toHexString());
        EXPECT_EQ (reported["email"].toString().length(), 32);
        EXPECT_TRUE (reported["email"].toString().containsOnly ("0123456789abcdef"));
        // Searches the whole serialised object, so an address that slipped into another property
        // would be found as well.
        EXPECT_FALSE (juce::JSON::toString (reported).contains ("velkora.example"));
    }

    // A null user clears the one set before.
    reporter.setUser (std::shared_ptr<User>());
    EXPECT_TRUE (reporter.getUser().isVoid());
}

TEST (ErrorTracking, TheApplicationsSetUpNamesTheReleaseAndKeepsReportsInThePropertiesFolder)
{
    const ErrorTrackingReporter reporter ("1.8.0+715598789");
    EXPECT_TRUE (reporter.isActive());
    EXPECT_EQ (reporter.getRelease(), "velkora-harbex@1.8.0+715598789");
    EXPECT_EQ (reporter.getDsn(), UserSettings::readValue (UserSettings::ERROR_REPORTING_DSN));
    EXPECT_TRUE (reporter.getDsn().startsWith ("https://"));
    EXPECT_EQ (reporter.getReportsFolderInUse(), FoldersManager::getPropertiesFolder().getChildFile ("ErrorReports"));
    EXPECT_TRUE (reporter.getReportsFolderInUse().isDirectory());
}

TEST (ErrorTracking, StartsOncePerProcessAndPutsTheHandlersBackWhenItEnds)
{
    // The struct keyword is needed because a function has the same name. Calling that function
    // with a null new action only reads the current handler.
    struct sigaction before
    {
    };
    ::sigaction (SIGSEGV, nullptr, &before);

    {
        const ErrorTrackingReporter first (optionsIn (vt::test::makeTempFolder ("reports")));
        EXPECT_TRUE (first.isActive());

        struct sigaction during
        {
        };
        ::sigaction (SIGSEGV, nullptr, &during);
        EXPECT_NE ((void*)during.sa_sigaction, (void*)before.sa_sigaction);

        // Made while the first is alive, so it stays inactive. It is also destroyed first, and the
        // handlers are compared after both have gone.
        const ErrorTrackingReporter second (optionsIn (vt::test::makeTempFolder ("reports")));
        EXPECT_FALSE (second.isActive());
    }

    struct sigaction after
    {
    };
    ::sigaction (SIGSEGV, nullptr, &after);
    EXPECT_EQ ((void*)after.sa_sigaction, (void*)before.sa_sigaction);
    // This flag decides which form of handler the system calls, so restoring the pointer alone
    // would not be enough.
    EXPECT_EQ (after.sa_flags & SA_SIGINFO, before.sa_flags & SA_SIGINFO);

    // The limit is one active reporter at a time: once the first has ended, a new one can take
    // over.
    const ErrorTrackingReporter again (optionsIn (vt::test::makeTempFolder ("reports")));
    EXPECT_TRUE (again.isActive());
}

TEST (ErrorTracking, AChildThatCrashesOnPurposeLeavesOneCompleteReportWithItsStack)
{
    const auto outcome = crashChild ({ "segv", "42", "demo@velkora.example" });

    ASSERT_TRUE (WIFSIGNALED (outcome.status)) << "status " << outcome.status;
    ASSERT_EQ (outcome.reports, 1);
    EXPECT_EQ (outcome.leftovers, 0);
    EXPECT_TRUE (outcome.report.getFileName().startsWith (ErrorTrackingReporter::CRASH_REPORT_PREFIX));

    const auto& text = outcome.text;
    EXPECT_TRUE (text.startsWith ("Velkora Harbex crash report\n"));
    EXPECT_EQ (valueOf (text, "release"), "velkora-harbex@9.8.7-test");
    EXPECT_EQ (valueOf (text, "user.id"), "42");
    EXPECT_EQ (valueOf (text, "user.email"), juce::MD5 (juce::String ("demo@velkora.example").toUTF8()).toHexString());
    EXPECT_FALSE (text.contains ("demo@velkora.example"));
    EXPECT_EQ (valueOf (text, "signal"), "11 SIGSEGV");
    EXPECT_EQ (valueOf (text, "address"), "0x0000000000000010");
    // On Linux the main thread's id equals the process id, so equal values place the crash on the
    // main thread.
    EXPECT_EQ (valueOf (text, "thread"), valueOf (text, "process"));
    EXPECT_TRUE (text.endsWith ("end of report\n"));

    const auto frames = stackLines (text);
    EXPECT_GE (frames.size(), 3) << text;
    EXPECT_TRUE (frames.joinIntoString ("\n").contains ("crashOnPurpose")) << text;

    // Named after the time and the process, and readable by its owner only.
    EXPECT_EQ (outcome.report.getFileName().fromLastOccurrenceOf ("-", false, false), valueOf (text, "process") + ".txt");
    struct stat info
    {
    };
    ASSERT_EQ (::stat (outcome.report.getFullPathName().toRawUTF8(), &info), 0);
    // The mask drops the file type bits and leaves the permissions.
    EXPECT_EQ (info.st_mode & 0777, 0600u);
}

TEST (ErrorTracking, AbortsAndCrashesOnOtherThreadsAreReportedToo)
{
    const auto aborted = crashChild ({ "abort" });
    ASSERT_TRUE (WIFSIGNALED (aborted.status));
    ASSERT_EQ (aborted.reports, 1);
    EXPECT_EQ (valueOf (aborted.text, "signal"), "6 SIGABRT");
    // The helper got no user here, so the report must leave the user lines out altogether.
    EXPECT_FALSE (aborted.text.contains ("user."));
    EXPECT_TRUE (stackLines (aborted.text).joinIntoString ("\n").contains ("crashOnPurpose"));

    const auto onWorker = crashChild ({ "thread", "7", "someone@velkora.example" });
    ASSERT_TRUE (WIFSIGNALED (onWorker.status));
    ASSERT_EQ (onWorker.reports, 1);
    EXPECT_EQ (valueOf (onWorker.text, "signal"), "11 SIGSEGV");
    EXPECT_EQ (valueOf (onWorker.text, "user.id"), "7");
    // A worker has a thread id of its own, and the stack must be that worker's, not the main
    // thread's.
    EXPECT_NE (valueOf (onWorker.text, "thread"), valueOf (onWorker.text, "process"));
    EXPECT_TRUE (stackLines (onWorker.text).joinIntoString ("\n").contains ("crashOnPurpose"));
}

TEST (ErrorTracking, TheApplicationsReleaseCarriesItsVersionTextWithTheBuildNumber)
{
    // The version is spelled out here and in the next check, so both literals change with every
    // new version or build number.
    EXPECT_EQ (juce::String (VT_APP_VERSION), "1.8.0+715598789");
    EXPECT_EQ (ErrorTrackingReporter::releaseFor (VT_APP_VERSION), "velkora-harbex@1.8.0+715598789");
}
