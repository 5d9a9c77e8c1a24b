#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <unordered_map>

/** Checks that a path stays inside a folder before anything is deleted, moved, written or sent.

    Paths are judged by where they really lead: "." and ".." are resolved and so are symbolic links on the
    way, as far as the path exists. A folder never counts as inside itself. */
class PathGuard
{
public:
    PathGuard() = delete;

    /** The path with links and ".." resolved for its longest existing part; the rest is appended as it is
        (with "." and ".." resolved textually). */
    static juce::File resolve (const juce::File& file);

    /** True when the entry named by the path (a link itself, not what it points to) lies inside the folder:
        what deleting, renaming or moving that path would touch. False for an empty path or folder. */
    static bool isEntryInside (const juce::File& file, const juce::File& folder);

    /** True when what the path leads to (links followed to the end) lies inside the folder: what reading or
        sending its content would touch. False for an empty path or folder. */
    static bool isContentInside (const juce::File& file, const juce::File& folder);

    /** isContentInside for many paths against one folder, made at one moment (the targets of one download, for
        instance): the folder is resolved once, and so is each folder that holds a checked path; the last step of
        every path is looked at each time. A change to those folders after their first check is not seen: the
        check is for paths checked together, not kept. */
    class InsideCheck
    {
    public:
        explicit InsideCheck (const juce::File& folder);

        /** What PathGuard::isContentInside (file, folder) gives. */
        bool isContentInside (const juce::File& file);

    private:
        struct Walked
        {
            std::string result;
            int linksFollowed = 0;
            bool followed = false;
        };

        juce::String m_folder;
        std::unordered_map<std::string, Walked> m_holders;
    };

    /** The one rule for a name from outside (the service, the plugin, a content file) that is to name an entry
        of a folder by itself: not empty, no "/" or "\\", no NUL, not "." or "..", and not beginning with "~",
        which the framework's path rules take for a home folder. */
    static bool isPlainName (const juce::String& name);

    /** The entry of a plain name inside the folder; an empty File for a name that is not plain, an empty folder,
        or an entry that would lie outside the folder (a link on the way). */
    static juce::File plainChild (const juce::File& folder, const juce::String& name);

    /** The entry of a name read from the folder's own listing, joined as it is: "~x" is the entry "~x" there,
        never a home folder. Empty for a name with a separator, "." or "..". */
    static juce::File listedChild (const juce::File& folder, const juce::String& name);
};
