#pragma once

#include <juce_core/juce_core.h>

/** A path relative to a library folder, with "/" between its parts. Two relative paths are equal
    when their texts are equal ignoring case. */
class RelativePath
{
public:
    RelativePath() = default;

    /** The relative path of the text. */
    RelativePath (const juce::String& path);

    /** The relative path of the text. */
    RelativePath (const char* path);

    /** The path's text. */
    const juce::String& toString() const noexcept { return m_path; }

    /** True when the path has no text. */
    bool isEmpty() const noexcept { return m_path.isEmpty(); }

    /** The relative path of a child named name: the name alone for an empty path. */
    RelativePath getChildFile (const juce::String& name) const;

    /** The path joined to the process's starting working folder, for handling names and extensions only;
        the file is not expected to exist. */
    juce::File getFakeFile() const;

    bool operator== (const RelativePath& other) const { return m_path.equalsIgnoreCase (other.m_path); }
    bool operator!= (const RelativePath& other) const { return !operator== (other); }

private:
    juce::String m_path;
};
