#pragma once

#include <juce_core/juce_core.h>

#include <unordered_set>

/** Which files the desktop hides: names that start with a dot, and the names that a folder's ".hidden"
    file lists (one name per line, as the freedesktop file managers read it). */
class HiddenFiles
{
public:
    /** The hidden names of one folder, read once; for listing a folder's entries. */
    class Folder
    {
    public:
        explicit Folder (const juce::File& folder);

        /** True when an entry of this folder with that name is hidden. */
        bool isHidden (const juce::String& name) const;

    private:
        std::unordered_set<juce::String> m_listed;
    };

    HiddenFiles() = delete;

    /** True when the file's name starts with a dot or its folder's ".hidden" file lists it. */
    static bool isHidden (const juce::File& file);

    /** The folder's entries (not recursive), in the file system's order, without the hidden ones; files,
        folders or both. Links are followed to decide what an entry is; a link whose target is missing
        counts as a file. Named pipes, devices and sockets are never listed, nor (with a line in the log)
        an entry whose name is not well-formed UTF-8. */
    static juce::Array<juce::File> listVisible (const juce::File& folder, bool files, bool folders);
};
