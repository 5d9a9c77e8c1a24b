#include "core/VTLogger.h"

#include "core/FoldersManager.h"

#include <cstdio>

const std::map<juce::String, LogLevel> LOG_LEVEL {
    { "TracePlus", LogLevel::TracePlus }, { "Trace", LogLevel::Trace }, { "Debug", LogLevel::Debug },
    { "Info", LogLevel::Info },           { "Error", LogLevel::Error }, { "None", LogLevel::None },
};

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
    const juce::ScopedLock sl (loggerLock());
    return juce::Logger::getCurrentLogger();
}

void VTLogger::writeRecord (const juce::String& message, LogLevel level)
{
    const auto record = "----------------s\n[" + getLevelName (level) + "]\n" + message + "\n----------------e\n";

    {
        const juce::ScopedLock sl (loggerLock());

        if (juce::Logger::getCurrentLogger() != nullptr)
        {
            juce::Logger::writeToLog (record);
            return;
        }
    }

    std::fputs (record.toRawUTF8(), stderr);
    std::fputs ("\n", stderr);
    std::fflush (stderr);
}

void VTLogger::writeToLog (const juce::String& message, LogLevel level)
{
    if (currentLogLevel.load (std::memory_order_relaxed) > level)
        return;

    writeRecord (message, level);
}

void VTLogger::writeToLog (std::initializer_list<juce::StringRef> pieces, LogLevel level)
{
    if (currentLogLevel.load (std::memory_order_relaxed) > level)
        return;

    juce::String message;
    for (const auto& piece : pieces)
        message += juce::String::fromUTF8 (piece.text.getAddress());

    writeRecord (message, level);
}

void VTLogger::checkIfLoggingEnabled (const juce::String& accessCode)
{
    const auto marker = FoldersManager::getPropertiesFolder().getChildFile ("mbldb.bin");

    juce::StringArray lines;
    if (marker.existsAsFile())
        lines.addLines (marker.loadFileAsString());

    auto level = LogLevel::None;

    if (accessCode.isNotEmpty())
        for (const auto& line : lines)
            if (line.trim() == accessCode)
                level = LogLevel::Trace;

    currentLogLevel = level;
}
