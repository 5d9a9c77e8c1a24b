#include "core/HiddenFiles.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
juce::StringArray names (const juce::Array<juce::File>& files)
{
    juce::StringArray result;

    for (auto& file : files)
        result.add (file.getFileName());

    result.sort (false);
    return result;
}
} // namespace

TEST (HiddenFiles, DotNamesAndTheFoldersHiddenList)
{
    const auto folder = vt::test::makeTempFolder ("hidden");

    for (auto name : { ".DS_Store", "Kick.wav", "Notes.txt", "Old Takes", ".cache", "Snare.wav" })
        ASSERT_TRUE (juce::String (name).containsChar ('.') ? folder.getChildFile (name).create().wasOk()
                                                            : folder.getChildFile (name).createDirectory().wasOk());

    ASSERT_TRUE (folder.getChildFile (".hidden").replaceWithText ("Notes.txt\r\nOld Takes\n\nmissing.wav\n"));

    const std::pair<const char*, bool> cases[] = {
        { ".DS_Store", true }, { ".cache", true },    { ".hidden", true },    { "Notes.txt", true },
        { "Old Takes", true }, { "Kick.wav", false }, { "Snare.wav", false }, { "notes.txt", false },
    };

    for (const auto& [name, hidden] : cases)
        EXPECT_EQ (HiddenFiles::isHidden (folder.getChildFile (name)), hidden) << name;

    EXPECT_EQ (names (HiddenFiles::listVisible (folder, true, true)), juce::StringArray ({ "Kick.wav", "Snare.wav" }));
}

TEST (HiddenFiles, ListsFilesAndFoldersApartFollowingLinks)
{
    const auto folder = vt::test::makeTempFolder ("hidden");
    const auto elsewhere = vt::test::makeTempFolder ("elsewhere");
    ASSERT_TRUE (folder.getChildFile ("a.wav").create());
    ASSERT_TRUE (folder.getChildFile ("Loops").createDirectory());
    ASSERT_TRUE (elsewhere.createSymbolicLink (folder.getChildFile ("Linked"), true));
    ASSERT_TRUE (folder.getChildFile ("a.wav").createSymbolicLink (folder.getChildFile ("b.wav"), true));
    ASSERT_TRUE (folder.getChildFile ("gone").createSymbolicLink (folder.getChildFile ("dangling.wav"), true));

    EXPECT_EQ (names (HiddenFiles::listVisible (folder, true, false)), juce::StringArray ({ "a.wav", "b.wav", "dangling.wav" }));
    EXPECT_EQ (names (HiddenFiles::listVisible (folder, false, true)), juce::StringArray ({ "Linked", "Loops" }));
    EXPECT_TRUE (HiddenFiles::listVisible (folder.getChildFile ("missing"), true, true).isEmpty());
}
