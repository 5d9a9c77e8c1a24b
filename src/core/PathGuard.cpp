#include "core/PathGuard.h"

#include <climits>
#include <deque>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
/** The steps of a path in their order, without empty ones ("a//b/" gives "a", "b"). */
std::vector<std::string> stepsOf (const std::string& text)
{
    std::vector<std::string> steps;
    size_t start = 0;

    while (start <= text.size())
    {
        const auto end = std::min (text.find ('/', start), text.size());

        if (end > start)
            steps.emplace_back (text, start, end - start);

        start = end + 1;
    }

    return steps;
}

/** Follows the steps of `text` on from `result` (a path the system has followed so far, "" for the root), as
    the system would: every symbolic link on the way is replaced by its target, also a link whose target does
    not exist (writing through it would create the target), then "." and ".." are applied to what the links
    led to. Steps that do not exist are kept as they are. `linksFollowed` counts the links of the whole walk;
    false when links loop (or a link cannot be read). */
bool followSteps (std::string& result, int& linksFollowed, const std::string& text)
{
    std::deque<std::string> pending;
    const auto pushFront = [&pending] (const std::string& steps)
    {
        const auto split = stepsOf (steps);
        pending.insert (pending.begin(), split.begin(), split.end());
    };

    pushFront (text);

    while (!pending.empty())
    {
        const auto step = std::move (pending.front());
        pending.pop_front();

        if (step == ".")
            continue;

        if (step == "..")
        {
            result.erase (std::min (result.size(), result.rfind ('/')));
            continue;
        }

        auto candidate = result + "/" + step;
        struct stat status
        {
        };

        if (::lstat (candidate.c_str(), &status) == 0 && S_ISLNK (status.st_mode))
        {
            if (++linksFollowed > 40)
                return false;

            std::vector<char> target (PATH_MAX + 1);
            const auto length = ::readlink (candidate.c_str(), target.data(), PATH_MAX);

            if (length <= 0)
                return false;

            const std::string targetText (target.data(), static_cast<size_t> (length));

            if (targetText.front() == '/')
                result.clear();

            pushFront (targetText);
            continue;
        }

        result = std::move (candidate);
    }

    return true;
}

/** The path as the system would follow it (see followSteps); empty when links loop. */
juce::String followedPath (const juce::String& path)
{
    std::string result;
    int linksFollowed = 0;

    if (!followSteps (result, linksFollowed, path.toStdString()))
        return {};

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

//==============================================================================
PathGuard::InsideCheck::InsideCheck (const juce::File& folder)
{
    if (rawPath (folder).isNotEmpty())
        m_folder = resolve (folder).getFullPathName();
}

bool PathGuard::InsideCheck::isContentInside (const juce::File& file)
{
    const auto path = rawPath (file).toStdString();

    if (path.empty() || m_folder.isEmpty())
        return false;

    // The walk of the whole path, in two parts: up to the folder that holds the last step (the same for many
    // paths, so walked once), then the last step.
    const auto split = path.rfind ('/');
    const auto holder = split == std::string::npos ? std::string() : path.substr (0, split);
    auto found = m_holders.find (holder);

    if (found == m_holders.end())
    {
        Walked walked;
        walked.followed = followSteps (walked.result, walked.linksFollowed, holder);
        found = m_holders.emplace (holder, std::move (walked)).first;
    }

    if (!found->second.followed)
        return false;

    auto result = found->second.result;
    auto linksFollowed = found->second.linksFollowed;

    if (!followSteps (result, linksFollowed, path.substr (split == std::string::npos ? 0 : split + 1)))
        return false;

    // As resolve() gives it: the framework's form of the followed path.
    const juce::File followed (juce::String::fromUTF8 (result.empty() ? "/" : result.c_str()));
    return isStrictlyInside (followed.getFullPathName(), m_folder);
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

    // A plain name is one step: its entry is the last step of the path the folder really leads to, inside it
    // whenever that path can be followed (isEntryInside with the folder as the entry's parent, followed once).
    return resolve (folder) != juce::File() ? folder.getChildFile (name) : juce::File();
}

juce::File PathGuard::listedChild (const juce::File& folder, const juce::String& name)
{
    if (folder == juce::File() || name.isEmpty() || name == "." || name == ".." || name.containsChar ('/')
        || name.containsChar (0))
        return {};

    // Joined as text: the framework's child rule would take a leading "~" for a home folder.
    return juce::File (folder.getFullPathName().trimCharactersAtEnd ("/") + "/" + name);
}
