#pragma once

// Log capture for tests: a logger that collects records from any thread, and a scoped log level.
#include "core/VTLogger.h"

#include <juce_core/juce_core.h>

namespace vt::test
{
/** Sets the log level for the scope and restores the previous one. */
class ScopedLogLevel
{
public:
    explicit ScopedLogLevel (LogLevel level) : previous (VTLogger::currentLogLevel.load()) { VTLogger::currentLogLevel = level; }

    ~ScopedLogLevel() { VTLogger::currentLogLevel = previous; }

private:
    LogLevel previous;
};

/** Collects the log records written, from any thread, while it is installed (from construction to destruction). */
class CapturingLogger : public juce::Logger
{
public:
    CapturingLogger() : previous (VTLogger::getLogger()) { VTLogger::setLogger (this); }

    ~CapturingLogger() override { VTLogger::setLogger (previous); }

    void logMessage (const juce::String& message) override
    {
        const juce::ScopedLock sl (lock);
        records.add (message);
    }

    juce::StringArray getRecords() const
    {
        const juce::ScopedLock sl (lock);
        return records;
    }

    /** Every record so far, joined. */
    juce::String allText() const { return getRecords().joinIntoString ({}); }

    /** The records that contain the text. */
    juce::StringArray recordsContaining (const juce::String& text) const
    {
        juce::StringArray found;
        for (const auto& record : getRecords())
            if (record.contains (text))
                found.add (record);
        return found;
    }

    void clear()
    {
        const juce::ScopedLock sl (lock);
        records.clear();
    }

private:
    juce::Logger* previous;
    juce::CriticalSection lock;
    juce::StringArray records;
};
} // namespace vt::test
