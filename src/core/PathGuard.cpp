#include "core/PathGuard.h"

#include <climits>
#include <cstdlib>

namespace
{
/** The absolute path with "." and ".." folded textually; no file system access. */
juce::String folded (const juce::String& path)
{
    juce::StringArray parts;
    parts.addTokens (path, "/", {});
    juce::StringArray kept;

    for (auto& part : parts)
    {
        if (part.isEmpty() || part == ".")
            continue;

        if (part == "..")
        {
            if (!kept.isEmpty())
                kept.remove (kept.size() - 1);

            continue;
        }

        kept.add (part);
    }

    return "/" + kept.joinIntoString ("/");
}

juce::String realPathOf (const juce::String& path)
{
    char buffer[PATH_MAX];
    return ::realpath (path.toRawUTF8(), buffer) != nullptr ? juce::String::fromUTF8 (buffer) : juce::String();
}

bool isStrictlyInside (const juce::String& path, const juce::String& folder)
{
    if (path.isEmpty() || folder.isEmpty())
        return false;

    const auto prefix = folder.endsWithChar ('/') ? folder : folder + "/";
    return path.length() > prefix.length() && path.startsWith (prefix);
}

/** The raw text of a file, without JUCE's own folding, as a path would reach the system. */
juce::String rawPath (const juce::File& file)
{
    return file.getFullPathName();
}
} // namespace

juce::File PathGuard::resolve (const juce::File& file)
{
    const auto path = rawPath (file);

    if (path.isEmpty())
        return {};

    if (auto real = realPathOf (path); real.isNotEmpty())
        return juce::File (real);

    // Resolve the longest existing head, then append the rest folded.
    juce::StringArray parts;
    parts.addTokens (path, "/", {});
    parts.removeEmptyStrings();

    for (int head = parts.size() - 1; head >= 0; --head)
    {
        const auto headPath = "/" + parts.joinIntoString ("/", 0, head);
        const auto real = head == 0 ? juce::String ("/") : realPathOf (headPath);

        if (real.isEmpty())
            continue;

        const auto rest = parts.joinIntoString ("/", head);
        return juce::File (folded (real + "/" + rest));
    }

    return juce::File (folded (path));
}

bool PathGuard::isEntryInside (const juce::File& file, const juce::File& folder)
{
    const auto path = rawPath (file);

    if (path.isEmpty() || rawPath (folder).isEmpty())
        return false;

    const auto name = folded (path).fromLastOccurrenceOf ("/", false, false);

    if (name.isEmpty())
        return false;

    const auto parent = resolve (juce::File (folded (path)).getParentDirectory());
    const auto entry = parent.getFullPathName().trimCharactersAtEnd ("/") + "/" + name;
    return isStrictlyInside (entry, resolve (folder).getFullPathName());
}

bool PathGuard::isContentInside (const juce::File& file, const juce::File& folder)
{
    if (rawPath (file).isEmpty() || rawPath (folder).isEmpty())
        return false;

    return isStrictlyInside (resolve (file).getFullPathName(), resolve (folder).getFullPathName());
}
