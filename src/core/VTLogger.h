#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <initializer_list>
#include <map>

/** Log levels, from the most detailed to silence. */
enum LogLevel : int
{
    TracePlus = 0,
    Trace = 1,
    Debug = 2,
    Info = 3,
    Error = 4,
    None = 5
};

/** The level names; the only place where they are spelled. */
extern const std::map<juce::String, LogLevel> LOG_LEVEL;

/** The application's single logging entry point. */
class VTLogger
{
public:
    VTLogger() = delete;

    /** Records below this level are dropped. Written on the message thread, read everywhere. */
    static std::atomic<LogLevel> currentLogLevel;

    /** Writes one framed record when the level passes the current level. */
    static void writeToLog (const juce::String& message, LogLevel level);

    /** Joins the pieces (UTF-8) without separator and writes them as one record. */
    static void writeToLog (std::initializer_list<juce::StringRef> pieces, LogLevel level);

    /** Writes each message as a framed record of its own, all together: under one lock, and in one write when
        the records go to the standard error stream. The same records as one writeToLog call per message. */
    static void writeRecords (std::initializer_list<juce::String> messages, LogLevel level);

    /** True when records of this level are written: a caller can leave out making a message nobody reads. */
    static bool isLogged (LogLevel level) noexcept { return currentLogLevel.load (std::memory_order_relaxed) <= level; }

    /** Sets the current level from the marker file "mbldb.bin" in the properties folder:
        Trace when one of its trimmed lines equals the access code exactly, else None.
        The access code comes from the deployment settings; an empty code never matches. */
    static void checkIfLoggingEnabled (const juce::String& accessCode);

    /** The level's name from LOG_LEVEL, or the empty text for a value outside the table. */
    static juce::String getLevelName (LogLevel level);

    /** Installs the logger that takes every record (null: records go to the standard error stream). Callable
        from any thread: once it returns, no record is being written to the previous logger any more, so the
        caller may delete that one. Loggers are installed here only, never with juce::Logger directly. */
    static void setLogger (juce::Logger* logger);

    /** The installed logger, or null. */
    static juce::Logger* getLogger();

private:
    static void writeFramed (std::initializer_list<juce::String> messages, LogLevel level);
};
