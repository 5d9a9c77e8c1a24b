/*
 * Checks which entries of a folder count as hidden and what a listing of the rest returns, on real
 * folders with links, pipes, a socket and odd names. Hidden means a leading dot or a line in the
 * folder's own .hidden file, and the two flags of listVisible choose files and folders separately.
 * Where names are compared they are sorted first, so no test depends on the order of the listing.
 */
#include "core/HiddenFiles.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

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

    // The dot decides the kind: Old Takes has none and becomes a folder, while .cache has one and
    // becomes a file.
    for (auto name : { ".DS_Store", "Kick.wav", "Notes.txt", "Old Takes", ".cache", "Snare.wav" })
        ASSERT_TRUE (juce::String (name).containsChar ('.') ? folder.getChildFile (name).create().wasOk()
                                                            : folder.getChildFile (name).createDirectory().wasOk());

    // Mixes both line endings, a blank line and a name that matches nothing; if the carriage
    // return were kept, Notes.txt would not be recognised.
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
    // The link's target never exists, so nothing can be learnt of its kind; it is listed with the
    // files and not left out.
    ASSERT_TRUE (folder.getChildFile ("gone").createSymbolicLink (folder.getChildFile ("dangling.wav"), true));

    EXPECT_EQ (names (HiddenFiles::listVisible (folder, true, false)), juce::StringArray ({ "a.wav", "b.wav", "dangling.wav" }));
    EXPECT_EQ (names (HiddenFiles::listVisible (folder, false, true)), juce::StringArray ({ "Linked", "Loops" }));
    EXPECT_TRUE (HiddenFiles::listVisible (folder.getChildFile ("missing"), true, true).isEmpty());
}

TEST (HiddenFiles, SpecialFilesAndIllFormedNamesAreNeverListed)
{
    const auto folder = vt::test::makeTempFolder ("hidden");
    ASSERT_TRUE (folder.getChildFile ("Kick.wav").create());
    ASSERT_EQ (::mkfifo (folder.getChildFile ("pipe.wav").getFullPathName().toRawUTF8(), 0644), 0);
    // A link to a pipe is judged by what it leads to, and so is left out like the pipe itself.
    ASSERT_TRUE (folder.getChildFile ("pipe.wav").createSymbolicLink (folder.getChildFile ("to-pipe.wav"), true));

    const int listener = ::socket (AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // Copies at most one byte less than the field holds; the zeroed structure then supplies the
    // terminator.
    std::strncpy (address.sun_path, folder.getChildFile ("socket.wav").getFullPathName().toRawUTF8(), sizeof (address.sun_path) - 1);
    ASSERT_EQ (::bind (listener, reinterpret_cast<sockaddr*> (&address), sizeof (address)), 0);

    // A named pipe called ".hidden" is not read: the listing does not wait for a writer.
    ASSERT_EQ (::mkfifo (folder.getChildFile (".hidden").getFullPathName().toRawUTF8(), 0644), 0);

    // Names the file system takes and JUCE's texts cannot hold: cut sequences, overlong forms, lone
    // continuation bytes.
    const char* const badNames[] = { "cut\xe2\x82.wav", "end\xc3", "over\xc0\xaf.wav", "\xe0\x80\xaf", "\x80.wav", "a\xbf\xbf" };

    for (const auto* name : badNames)
        ASSERT_TRUE (vt::test::makeFileNamedByBytes (folder, name));

    vt::test::CapturingLogger log;
    EXPECT_EQ (names (HiddenFiles::listVisible (folder, true, true)), juce::StringArray ({ "Kick.wav" }));
    // One record for each of the six bad names, so a name is neither dropped silently nor reported
    // twice.
    EXPECT_EQ (log.recordsContaining ("not valid UTF-8").size(), (int)std::size (badNames)) << log.allText();
    EXPECT_TRUE (log.allText().contains ("cut\\xe2\\x82.wav")) << log.allText();
    ::close (listener);
}

TEST (HiddenFiles, EntriesNamedLikeHomeFoldersAreListedWhereTheyLie)
{
    const auto folder = vt::test::makeTempFolder ("tilde entries");
    // The leading ./ keeps JUCE from reading the tilde as the start of a home folder path, so the
    // entry really lands in folder.
    ASSERT_TRUE (folder.getChildFile ("./~root").createDirectory());
    ASSERT_TRUE (folder.getChildFile ("./~x.wav").replaceWithText ("x"));

    const auto listed = HiddenFiles::listVisible (folder, true, true);
    ASSERT_EQ (listed.size(), 2);

    for (const auto& entry : listed)
    {
        EXPECT_EQ (entry.getParentDirectory(), folder) << entry.getFullPathName();
        EXPECT_TRUE (entry.exists()) << entry.getFullPathName();
    }
}
