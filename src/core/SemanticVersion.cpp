/*
 * Turns a version text into its parts and orders two such versions. parse cuts the text from the
 * back, build metadata first, then the pre-release part, and checks each piece; the first broken
 * rule leaves through fail as a ParseError, so no half-filled version is returned. compare relies
 * on those checks: its number comparison is right only for digit texts without leading zeros.
 */
#include "core/SemanticVersion.h"

#include <cstring>

namespace
{
bool isDigits (const juce::String& text)
{
    return text.isNotEmpty() && text.containsOnly ("0123456789");
}

bool isIdentifierText (const juce::String& text)
{
    return text.isNotEmpty() && text.containsOnly ("0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ-");
}

[[noreturn]] void fail (const juce::String& text, const juce::String& reason)
{
    throw SemanticVersion::ParseError ((juce::String ("\"") + text + "\" is no semantic version: " + reason).toStdString());
}

// An empty text gives one empty identifier, not an empty list, so "1.0.0-" fails the identifier
// check and does not pass as a release.
juce::StringArray splitIdentifiers (const juce::String& text)
{
    // Empty identifiers are kept, so that "1..2", a trailing "." or an empty part are noticed.
    if (text.isEmpty())
        return juce::StringArray (juce::String());

    juce::StringArray parts;
    parts.addTokens (text, ".", {});
    return parts;
}

/** Numbers are compared as digit texts without leading zeros, so that no length limits them. */
int compareNumbers (const juce::String& a, const juce::String& b)
{
    // Without leading zeros the longer number is the larger: "10" follows "9", although as text it
    // would come first.
    if (a.length() != b.length())
        return a.length() < b.length() ? -1 : 1;

    const int order = a.compare (b);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

int compareIdentifiers (const juce::String& a, const juce::String& b)
{
    // Digits-only identifiers compare as numbers, so "2" precedes "11"; "1" precedes "alpha" by
    // the rule for mixed kinds.
    const bool aNumeric = isDigits (a), bNumeric = isDigits (b);

    if (aNumeric && bNumeric)
        return compareNumbers (a, b);

    // A numeric identifier has lower precedence than an alphanumeric one.
    if (aNumeric != bNumeric)
        return aNumeric ? -1 : 1;

    // ASCII order: the identifiers hold ASCII characters only.
    const int order = std::strcmp (a.toRawUTF8(), b.toRawUTF8());
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}
} // namespace

SemanticVersion SemanticVersion::parse (const juce::String& text)
{
    SemanticVersion version;
    auto rest = text;

    // The "+" must be cut off before "-" is looked for, since metadata may hold hyphens:
    // "1.0.0+a-b" has no pre-release part. A second "+" stays in the metadata and is refused
    // there.
    if (const int plus = rest.indexOfChar ('+'); plus >= 0)
    {
        version.build = splitIdentifiers (rest.substring (plus + 1));
        rest = rest.substring (0, plus);

        for (const auto& identifier : version.build)
            if (!isIdentifierText (identifier))
                fail (text, "build metadata must be non-empty dot-separated identifiers of [0-9A-Za-z-]");
    }

    if (const int dash = rest.indexOfChar ('-'); dash >= 0)
    {
        version.preRelease = splitIdentifiers (rest.substring (dash + 1));
        rest = rest.substring (0, dash);

        for (const auto& identifier : version.preRelease)
        {
            if (!isIdentifierText (identifier))
                fail (text, "a pre-release part must be non-empty dot-separated identifiers of [0-9A-Za-z-]");

            // "0" and "0a" pass, "01" does not. Build metadata has no such rule, so "1.0.0+001" is
            // accepted.
            if (isDigits (identifier) && identifier.length() > 1 && identifier[0] == '0')
                fail (text, "numeric pre-release identifiers must not have leading zeros");
        }
    }

    const auto core = splitIdentifiers (rest);

    // "1.2" stops here with two parts; "1..2" has three and fails below on its empty one.
    if (core.size() != 3)
        fail (text, "expected major.minor.patch, three numbers separated by dots");

    for (const auto& number : core)
    {
        if (!isDigits (number))
            fail (text, "major, minor and patch must be non-negative integers");

        if (number.length() > 1 && number[0] == '0')
            fail (text, "major, minor and patch must not have leading zeros");
    }

    version.major = core[0];
    version.minor = core[1];
    version.patch = core[2];
    return version;
}

int SemanticVersion::compare (const SemanticVersion& a, const SemanticVersion& b)
{
    // The first difference decides: 1.2.0 against 1.10.0 ends at minor with -1, and patch is not
    // looked at.
    for (const auto& [x, y] : { std::pair (a.major, b.major), std::pair (a.minor, b.minor), std::pair (a.patch, b.patch) })
        if (const int order = compareNumbers (x, y); order != 0)
            return order;

    // A version with a pre-release part precedes the same version without one.
    if (a.preRelease.isEmpty() || b.preRelease.isEmpty())
        return a.preRelease.isEmpty() == b.preRelease.isEmpty() ? 0 : (a.preRelease.isEmpty() ? 1 : -1);

    // Only the positions both have are compared: "alpha" and "alpha.1" tie here, and the shorter
    // then comes first.
    for (int i = 0; i < juce::jmin (a.preRelease.size(), b.preRelease.size()); ++i)
        if (const int order = compareIdentifiers (a.preRelease[i], b.preRelease[i]); order != 0)
            return order;

    // All shared identifiers equal: the shorter part comes first.
    return a.preRelease.size() == b.preRelease.size() ? 0 : (a.preRelease.size() < b.preRelease.size() ? -1 : 1);
}
