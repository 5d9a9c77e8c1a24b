#pragma once

// Helpers of the library tests that build small file trees and compare file lists.
#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

namespace vt::test
{
/** Writes the file (and its folders) with the given text. */
inline juce::File makeFile (const juce::File& file, const juce::String& text = "x")
{
    file.getParentDirectory().createDirectory();
    EXPECT_TRUE (file.replaceWithText (text));
    return file;
}

/** The names, sorted, as one text for readable failures. */
inline juce::String joined (juce::StringArray names)
{
    names.sort (false);
    return names.joinIntoString ("|");
}

/** The files' paths below root, sorted, as one text for readable failures. */
inline juce::String relativeNames (const juce::Array<juce::File>& files, const juce::File& root)
{
    juce::StringArray names;

    for (auto& file : files)
        names.add (file.getRelativePathFrom (root));

    return joined (names);
}
} // namespace vt::test
