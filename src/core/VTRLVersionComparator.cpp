/*
 * Turns two optional version texts into an ordering by parsing both as semantic versions and
 * comparing the results. Absent texts, failed parses and even a failed log write all end in same,
 * so a caller cannot tell these cases from true equality.
 */
#include "core/VTRLVersionComparator.h"

#include "core/SemanticVersion.h"
#include "core/VTLogger.h"

#include <cstdio>

VTRLVersionComparator::ComparisonResult VTRLVersionComparator::compareVersion (const std::optional<juce::String>& first,
                                                                               const std::optional<juce::String>& second) const
{
    if (!first.has_value() || !second.has_value())
        return same;

    try
    {
        // The inner handlers write to the log, which can itself throw; the outer try catches that,
        // so no exception reaches the updater.
        try
        {
            const auto order = SemanticVersion::compare (SemanticVersion::parse (*first), SemanticVersion::parse (*second));
            // Only the sign of order counts: -3 gives ascending, 0 gives same.
            return order < 0 ? ascending : (order > 0 ? descending : same);
        }
        catch (const SemanticVersion::ParseError& error)
        {
            VTLogger::writeToLog ("Error while trying to compare versions " + *first + " and " + *second + ": "
                                      + juce::String::fromUTF8 (error.what()),
                                  LogLevel::Error);
        }
        catch (const std::exception& exception)
        {
            VTLogger::writeToLog ("Error while trying to compare versions " + *first + " and " + *second + ": "
                                      + juce::String::fromUTF8 (exception.what()),
                                  LogLevel::Error);
        }
    }
    catch (...)
    {
        // Writing the log line failed in turn (out of memory, a logger that throws): the system log is left.
        std::fprintf (stderr, "Caught another exception while handling excetion in %s, line %d\n", __FILE__, __LINE__);
    }

    return same;
}
