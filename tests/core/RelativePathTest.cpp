/*
 * Checks RelativePath as a value: comparing without regard to case, joining a child name, and
 * giving a juce::File from which the parts of the name can be read.
 */
#include "core/RelativePath.h"

#include <gtest/gtest.h>

TEST (RelativePath, EqualityIgnoresCase)
{
    EXPECT_EQ (RelativePath ("Factory/Sources"), RelativePath ("factory/sources"));
    EXPECT_NE (RelativePath ("Factory/Sources"), RelativePath ("Factory/Source"));

    // addIfNotAlreadyThere compares with the class's own equality, so the second spelling is
    // dropped.
    juce::Array<RelativePath> paths;
    paths.addIfNotAlreadyThere ("User/Kick.wav");
    paths.addIfNotAlreadyThere ("user/KICK.wav");
    EXPECT_EQ (paths.size(), 1);
}

TEST (RelativePath, GetChildFile)
{
    // An empty parent must not give a leading slash, nor a trailing slash a double one.
    const std::pair<const char*, const char*> cases[] = {
        { "", "Kick" },
        { "User", "User/Kick" },
        { "User/", "User/Kick" },
        { "User/Sources", "User/Sources/Kick" },
    };

    for (const auto& [parent, expected] : cases)
        EXPECT_EQ (RelativePath (parent).getChildFile ("Kick").toString(), juce::String (expected)) << parent;
}

TEST (RelativePath, FakeFileGivesNamesAndExtensions)
{
    const auto file = RelativePath ("User/Sources/Kick 01.wav").getFakeFile();
    EXPECT_EQ (file.getFileName(), "Kick 01.wav");
    EXPECT_EQ (file.getFileNameWithoutExtension(), "Kick 01");
    EXPECT_EQ (file.getFileExtension(), ".wav");
    EXPECT_EQ (file.getParentDirectory().getFileName(), "Sources");

    // The base is taken once: a later change of the working folder leaves it alone.
    const auto before = RelativePath ("a.txt").getFakeFile();
    // The working folder belongs to the whole process, so it is put back for the tests that
    // follow.
    const auto previous = juce::File::getCurrentWorkingDirectory();
    juce::File::getSpecialLocation (juce::File::tempDirectory).setAsCurrentWorkingDirectory();
    EXPECT_EQ (RelativePath ("a.txt").getFakeFile(), before);
    previous.setAsCurrentWorkingDirectory();
}
