#pragma once

#include <juce_core/juce_core.h>

#include <stdexcept>

/** A version in the form of Semantic Versioning 2.0.0: major.minor.patch, an optional pre-release part
    after "-" and optional build metadata after "+". */
class SemanticVersion
{
public:
    /** Thrown by parse for a text that is no valid version; what() says why. */
    class ParseError : public std::runtime_error
    {
    public:
        using std::runtime_error::runtime_error;
    };

    /** Reads the text strictly (no blanks, no leading "v", no leading zeros in numbers); throws ParseError. */
    static SemanticVersion parse (const juce::String& text);

    /** -1 when a precedes b, 0 when they are equal in precedence, 1 when a follows b. Build metadata
        plays no part. */
    static int compare (const SemanticVersion& a, const SemanticVersion& b);

    /** Major, minor and patch as digit texts without leading zeros (any length). */
    juce::String major, minor, patch;
    /** The pre-release identifiers, empty for a release. */
    juce::StringArray preRelease;
    /** The build metadata identifiers. */
    juce::StringArray build;
};
