/*
 * Filters log messages by level, frames them and passes them to the installed juce::Logger, or to
 * the standard error stream when there is none. The public write methods test the level first and
 * then meet in writeFramed(). One lock covers both the writing to a logger and its replacement,
 * while the level is an atomic read without that lock.
 */
#include "core/VTLogger.h"

#include "core/FoldersManager.h"

#include <cstdio>

const std::map<juce::String, LogLevel> LOG_LEVEL {
    { "TracePlus", LogLevel::TracePlus }, { "Trace", LogLevel::Trace }, { "Debug", LogLevel::Debug },
    { "Info", LogLevel::Info },           { "Error", LogLevel::Error }, { "None", LogLevel::None },
};

// Until checkIfLoggingEnabled() runs, Debug and higher levels are written, while Trace and
// TracePlus are dropped.
std::atomic<LogLevel> VTLogger::currentLogLevel { LogLevel::Debug };

juce::String VTLogger::getLevelName (LogLevel level)
{
    for (const auto& [name, value] : LOG_LEVEL)
        if (value == level)
            return name;

    return {};
}

namespace
{
/** Guards the installed logger: records are written and loggers replaced under it. Never destroyed, so that
    a thread that still logs while the process ends finds it. */
juce::CriticalSection& loggerLock()
{
    // The lock is re-entrant, so a logger that itself logs while it takes a record does not block
    // its own thread.
    static auto* lock = new juce::CriticalSection();
    return *lock;
}
} // namespace

void VTLogger::setLogger (juce::Logger* logger)
{
    const juce::ScopedLock sl (loggerLock());
    juce::Logger::setCurrentLogger (logger);
}

juce::Logger* VTLogger::getLogger()
{
    // The lock ends with this call, so the pointer is good only as long as nobody replaces and
    // deletes that logger.
    const juce::ScopedLock sl (loggerLock());
    return juce::Logger::getCurrentLogger();
}

namespace
{
/** Appends the framed record of one message: the form every record of the log has. */
void appendRecord (std::string& out, const char* levelName, const juce::String& message)
{
    out += "----------------s\n[";
    out += levelName;
    out += "]\n";
    out += message.toRawUTF8();
    out += "\n----------------e\n";
}
} // namespace

void VTLogger::writeFramed (std::initializer_list<juce::String> messages, LogLevel level)
{
    const auto levelName = getLevelName (level);
    std::string text;
    size_t bytes = 0;

    // The 48 bytes are an allowance for the frame and level name of each record; the string still
    // grows if they fall short.
    for (const auto& message : messages)
        bytes += message.getNumBytesAsUTF8() + 48;

    text.reserve (bytes);

    {
        const juce::ScopedLock sl (loggerLock());

        // Tested under the same lock as the writes below, so the logger cannot be exchanged
        // between the two.
        if (juce::Logger::getCurrentLogger() != nullptr)
        {
            for (const auto& message : messages)
            {
                // Each message reaches the logger as a call of its own, so the buffer is emptied
                // but keeps its memory.
                text.clear();
                appendRecord (text, levelName.toRawUTF8(), message);
                juce::Logger::writeToLog (juce::String::fromUTF8 (text.data(), (int)text.size()));
            }

            return;
        }
    }

    // The standard error stream is unbuffered: each record and the empty line after it go out in one write.
    for (const auto& message : messages)
    {
        appendRecord (text, levelName.toRawUTF8(), message);
        text += '\n';
    }

    // Runs after the lock is released, so a slow error stream does not hold up threads that use a
    // logger.
    std::fwrite (text.data(), 1, text.size(), stderr);
    std::fflush (stderr);
}

void VTLogger::writeToLog (const juce::String& message, LogLevel level)
{
    if (!isLogged (level))
        return;

    writeFramed ({ message }, level);
}

void VTLogger::writeToLog (std::initializer_list<juce::StringRef> pieces, LogLevel level)
{
    // Tested before the pieces are joined, so a dropped record costs no string building.
    if (!isLogged (level))
        return;

    juce::String message;
    for (const auto& piece : pieces)
        message += juce::String::fromUTF8 (piece.text.getAddress());

    writeFramed ({ message }, level);
}

void VTLogger::writeRecords (std::initializer_list<juce::String> messages, LogLevel level)
{
    if (!isLogged (level) || messages.size() == 0)
        return;

    writeFramed (messages, level);
}

void VTLogger::checkIfLoggingEnabled (const juce::String& accessCode)
{
    const auto marker = FoldersManager::getPropertiesFolder().getChildFile ("mbldb.bin");

    juce::StringArray lines;
    if (marker.existsAsFile())
        lines.addLines (marker.loadFileAsString());

    auto level = LogLevel::None;

    // Without this test an empty code would equal any blank line of the marker file. Only the
    // lines are trimmed, so a code with blanks around it matches none.
    if (accessCode.isNotEmpty())
        for (const auto& line : lines)
            if (line.trim() == accessCode)
                level = LogLevel::Trace;

    // Stored once, after the search, so that other threads never see an interim level. None drops
    // even Error records, since 5 <= 4 is false.
    currentLogLevel = level;
}
