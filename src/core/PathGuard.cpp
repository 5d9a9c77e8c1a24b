#include "core/PathGuard.h"

#include <climits>
#include <deque>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
/** The path as the system would follow it: every symbolic link on the way is replaced by its target, also a
    link whose target does not exist (writing through it would create the target), then "." and ".." are
    applied to what the links led to. Steps that do not exist are kept as they are. Empty when links loop. */
juce::String followedPath (const juce::String& path)
{
    std::deque<std::string> pending;
    const auto pushFront = [&pending] (const std::string& text)
    {
        std::vector<std::string> steps;
        std::string step;
        std::istringstream stream (text);

        while (std::getline (stream, step, '/'))
            if (!step.empty())
                steps.push_back (step);

        pending.insert (pending.begin(), steps.begin(), steps.end());
    };

    pushFront (path.toStdString());
    std::string result;
    int linksFollowed = 0;

    while (!pending.empty())
    {
        const auto step = pending.front();
        pending.pop_front();

        if (step == ".")
            continue;

        if (step == "..")
        {
            result.erase (std::min (result.size(), result.rfind ('/')));
            continue;
        }

        const auto candidate = result + "/" + step;
        struct stat status
        {
        };

        if (::lstat (candidate.c_str(), &status) == 0 && S_ISLNK (status.st_mode))
        {
            if (++linksFollowed > 40)
                return {};

            std::vector<char> target (PATH_MAX + 1);
            const auto length = ::readlink (candidate.c_str(), target.data(), PATH_MAX);

            if (length <= 0)
                return {};

            const std::string targetText (target.data(), static_cast<size_t> (length));

            if (targetText.front() == '/')
                result.clear();

            pushFront (targetText);
            continue;
        }

        result = candidate;
    }

    return juce::String::fromUTF8 (result.empty() ? "/" : result.c_str());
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

    const auto followed = followedPath (path);
    return followed.isEmpty() ? juce::File() : juce::File (followed);
}

bool PathGuard::isEntryInside (const juce::File& file, const juce::File& folder)
{
    const auto path = rawPath (file).trimCharactersAtEnd ("/");

    if (path.isEmpty() || rawPath (folder).isEmpty())
        return false;

    // The entry is the last step in the folder its parent path really leads to; a path ending in "." or ".."
    // names no entry of its own and is refused.
    const auto name = path.fromLastOccurrenceOf ("/", false, false);

    if (name.isEmpty() || name == "." || name == "..")
        return false;

    const auto parentPath = path.upToLastOccurrenceOf ("/", false, false);
    const auto parent = resolve (juce::File (parentPath.isEmpty() ? juce::String ("/") : parentPath));

    if (parent == juce::File())
        return false;

    const auto entry = parent.getFullPathName().trimCharactersAtEnd ("/") + "/" + name;
    return isStrictlyInside (entry, resolve (folder).getFullPathName());
}

bool PathGuard::isContentInside (const juce::File& file, const juce::File& folder)
{
    if (rawPath (file).isEmpty() || rawPath (folder).isEmpty())
        return false;

    return isStrictlyInside (resolve (file).getFullPathName(), resolve (folder).getFullPathName());
}

bool PathGuard::isPlainName (const juce::String& name)
{
    return name.isNotEmpty() && name != "." && name != ".." && !name.containsAnyOf ("/\\") && !name.containsChar (0)
        && !name.startsWithChar ('~');
}

juce::File PathGuard::plainChild (const juce::File& folder, const juce::String& name)
{
    if (folder == juce::File() || !isPlainName (name))
        return {};

    const auto child = folder.getChildFile (name);
    return isEntryInside (child, folder) ? child : juce::File();
}

juce::File PathGuard::listedChild (const juce::File& folder, const juce::String& name)
{
    if (folder == juce::File() || name.isEmpty() || name == "." || name == ".." || name.containsChar ('/')
        || name.containsChar (0))
        return {};

    // Joined as text: the framework's child rule would take a leading "~" for a home folder.
    return juce::File (folder.getFullPathName().trimCharactersAtEnd ("/") + "/" + name);
}
