#pragma once

#include <juce_core/juce_core.h>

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
};
