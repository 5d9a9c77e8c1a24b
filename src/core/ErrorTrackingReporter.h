#pragma once

#include "core/ErrorTracking.h"

namespace vtrl::helpers
{
/** The application's own error reporter: it names the release and the signed-in user, and when the process
    receives a fatal signal (a bad memory access, an illegal instruction, an arithmetic fault, an abort) it
    writes a crash report with the stack of the failing thread into the report folder before the process
    ends. Reports stay in that folder: nothing is sent anywhere.

    Reporting is started once per process: a second reporter made while one is active does nothing. */
class ErrorTrackingReporter : public ErrorTracking
{
public:
    struct Options
    {
        /** The release the reports name. */
        juce::String release;
        /** The address of the error-reporting project. */
        juce::String dsn;
        /** Where crash reports are written; created when missing. */
        juce::File reportsFolder;
    };

    /** The application's set-up: release "velkora-harbex@" + version, the DSN from the settings (their
        deployment default when the settings lack it), reports in getReportsFolder(). */
    explicit ErrorTrackingReporter (const juce::String& version);

    explicit ErrorTrackingReporter (const Options& options);

    /** Ends reporting: the fatal-signal handlers that were there before are put back. */
    ~ErrorTrackingReporter() override;

    void setUserIdentity (int id, const juce::String& email) override;
    void removeUser() override;

    /** Whether this reporter started reporting (false for a second one in the same process, or when the
        report folder cannot be made). */
    bool isActive() const { return m_active; }

    /** The user that reports name: {"id": decimal id, "email": MD5 of the address}; void when none. */
    juce::var getUser() const;

    juce::String getRelease() const { return m_options.release; }
    juce::String getDsn() const { return m_options.dsn; }
    juce::File getReportsFolderInUse() const { return m_options.reportsFolder; }

    /** "velkora-harbex@" followed by the version. */
    static juce::String releaseFor (const juce::String& version);

    /** The folder "ErrorReports" in the properties folder. */
    static juce::File getReportsFolder();

    /** The name of every crash report file starts with this. */
    static const juce::String CRASH_REPORT_PREFIX;

private:
    Options m_options;
    bool m_active = false;
    mutable juce::CriticalSection m_userLock;
    juce::var m_user;

    JUCE_DECLARE_NON_COPYABLE (ErrorTrackingReporter)
};
} // namespace vtrl::helpers
