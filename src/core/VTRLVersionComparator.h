#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** Orders two version texts by the precedence rules of Semantic Versioning 2.0.0, for the updater. Holds
    no state; callable from any thread. */
class VTRLVersionComparator
{
public:
    /** The answer of a comparison. */
    enum ComparisonResult : int
    {
        /** The first version precedes the second. */
        ascending = -1,
        /** Equal in precedence, or not comparable. */
        same = 0,
        /** The first version follows the second. */
        descending = 1
    };

    /** Compares the two versions. A missing text answers same; a text that is no valid version answers
        same with a log line at level Error naming both texts. Never throws. */
    ComparisonResult compareVersion (const std::optional<juce::String>& first, const std::optional<juce::String>& second) const;
};
