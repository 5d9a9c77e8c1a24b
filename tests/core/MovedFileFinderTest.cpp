/*
 * Moves, deletes and links real files in temporary folders, then checks that MovedFileFinder gets
 * back to them by inode, whatever they are now called. findMoved starts from the old path and an
 * inode, while find takes only a device and an inode. getEntriesRead shows how much of the disk
 * was walked, which is how the tests check the index and the limits.
 */
#include "core/MovedFileFinder.h"
#include "core/FileStatus.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
// Reports a failed write with EXPECT_TRUE, because gtest's ASSERT macros cannot be used in a
// function that returns a value.
juce::File makeFile (const juce::File& file, const juce::String& text = "x")
{
    file.getParentDirectory().createDirectory();
    EXPECT_TRUE (file.replaceWithText (text));
    return file;
}

// Creates the target's folder first, since a rename does not. The tests rely on a rename within
// one file system keeping the inode; a copy would get a new one.
bool move (const juce::File& from, const juce::File& to)
{
    to.getParentDirectory().createDirectory();
    return from.moveFileTo (to);
}

/** A library folder with a few folders of files, so that a walk has something to read. */
juce::File makeLibrary()
{
    const auto library = vt::test::makeTempFolder ("library");

    // Gives 5 folders with 20 files each: 100 files, 105 entries. The counts and limits in the
    // tests below depend on these numbers.
    for (int folder = 0; folder < 5; ++folder)
        for (int file = 0; file < 20; ++file)
            makeFile (library.getChildFile ("Folder " + juce::String (folder) + "/File " + juce::String (file) + ".wav"));

    return library;
}
} // namespace

TEST (MovedFileFinder, FollowsFilesMovedRenamedOrPutUnderNewNames)
{
    const auto library = makeLibrary();

    struct Case
    {
        // UTF-8 text, read with fromUTF8. The u8 literals convert to const char* only up to C++17.
        const char* from;
        const char* to;
    };

    const Case cases[] = {
        { "Folder 1/Kick.wav", "Folder 3/Deep/Deeper/Kick.wav" },
        { "Folder 2/Snare.wav", "Folder 2/Snare renamed.wav" },
        { "Folder 4/Hat.wav", u8"Ordner \u00e4\u00f6\u00fc/\u97f3/Hat.wav" },
        { "Gone Folder/Sub/Clap.wav", "Folder 0/Clap.wav" },
    };

    for (const auto& c : cases)
    {
        const auto from = makeFile (library.getChildFile (juce::String::fromUTF8 (c.from)));
        const auto to = library.getChildFile (juce::String::fromUTF8 (c.to));
        // Has to be read before the move, as the old path leads to nothing afterwards.
        const auto inode = FileStatus::of (from).inode;
        ASSERT_TRUE (move (from, to));

        // Takes away the old parent folders as well, so the search cannot count on the old place
        // still existing. The file itself is already in Folder 0.
        if (juce::String (c.from).startsWith ("Gone Folder"))
            library.getChildFile ("Gone Folder").deleteRecursively();

        // A new finder for each case, so that nothing read in an earlier case can answer.
        MovedFileFinder finder (juce::Array<juce::File> { library });
        EXPECT_EQ (finder.findMoved (from, inode), to) << c.from;
    }
}

TEST (MovedFileFinder, MissingFilesAndUnknownIdentitiesGiveNothing)
{
    const auto library = makeLibrary();
    const auto file = makeFile (library.getChildFile ("Folder 1/Kick.wav"));
    const auto inode = FileStatus::of (file).inode;
    // No file is created between here and the look-ups, as a file system may give a freed inode to
    // a new file.
    ASSERT_TRUE (file.deleteFile());

    MovedFileFinder finder (juce::Array<juce::File> { library });
    EXPECT_EQ (finder.findMoved (file, inode), juce::File());
    // Inode 0 counts as unknown: the answer is empty although the file is still in its place.
    EXPECT_EQ (finder.findMoved (library.getChildFile ("Folder 1/File 1.wav"), 0), juce::File());
    EXPECT_EQ (finder.findMoved (juce::File(), inode), juce::File());
}

TEST (MovedFileFinder, SearchesNearTheOldPlaceOutsideTheRoots)
{
    const auto library = makeLibrary();
    const auto outside = vt::test::makeTempFolder ("samples");
    const auto from = makeFile (outside.getChildFile ("Drums/Kick.wav"));
    // A sibling of the old folder, outside the only root, so the search has to go above Drums to
    // reach it.
    const auto to = outside.getChildFile ("Percussion/Kick.wav");
    const auto inode = FileStatus::of (from).inode;
    ASSERT_TRUE (move (from, to));

    MovedFileFinder finder (juce::Array<juce::File> { library });
    EXPECT_EQ (finder.findMoved (from, inode), to);
}

TEST (MovedFileFinder, LinkCyclesEndAndLinksAreNotFollowed)
{
    const auto library = makeLibrary();
    // createSymbolicLink is called on the target and takes the link as its argument. This link
    // leads back to the library itself, so following it would never end.
    ASSERT_TRUE (library.createSymbolicLink (library.getChildFile ("Folder 1/Loop back"), true));
    ASSERT_TRUE (library.getChildFile ("Folder 2").createSymbolicLink (library.getChildFile ("Folder 3/Sideways"), true));

    const auto outside = vt::test::makeTempFolder ("outside");
    const auto hidden = makeFile (outside.getChildFile ("Kick.wav"));
    ASSERT_TRUE (outside.createSymbolicLink (library.getChildFile ("Outside link"), true));

    MovedFileFinder finder (juce::Array<juce::File> { library });
    EXPECT_EQ (finder.find (FileStatus::of (library).device, FileStatus::of (hidden).inode), juce::File())
        << "a file reached only through a link to a folder outside is not taken";

    const auto file = library.getChildFile ("Folder 4/File 7.wav");
    EXPECT_EQ (finder.find (FileStatus::of (library).device, FileStatus::of (file).inode), file);
    // The library holds 100 files, 5 folders and 3 links, 108 entries; reading it all again
    // through Loop back would make 216.
    EXPECT_LT (finder.getEntriesRead(), 200) << "each folder is read once";
}

TEST (MovedFileFinder, LaterLookUpsUseWhatWasAlreadyRead)
{
    const auto library = makeLibrary();
    const auto device = FileStatus::of (library).device;
    MovedFileFinder finder (juce::Array<juce::File> { library });

    juce::Array<juce::File> all;
    library.findChildFiles (all, juce::File::findFiles, true);
    ASSERT_EQ (all.size(), 100);

    // Missing the lot: one complete walk, and nothing found.
    EXPECT_EQ (finder.find (device, 999999999), juce::File());
    const auto afterWalk = finder.getEntriesRead();
    // 5 folders and 100 files; the library folder itself is not counted.
    EXPECT_EQ (afterWalk, 105);

    for (auto& file : all)
        EXPECT_EQ (finder.find (device, FileStatus::of (file).inode), file);

    EXPECT_EQ (finder.getEntriesRead(), afterWalk) << "found in the index, no folder read again";

    // A file moved after it was indexed is found again by a fresh walk of new folders only.
    const auto moved = library.getChildFile ("New/File.wav");
    const auto inode = FileStatus::of (all[0]).inode;
    ASSERT_TRUE (move (all[0], moved));
    MovedFileFinder fresh (juce::Array<juce::File> { library });
    EXPECT_EQ (fresh.find (device, inode), moved);
}

TEST (MovedFileFinder, TheWalkIsBounded)
{
    const auto library = makeLibrary();
    const auto file = library.getChildFile ("Folder 4/File 19.wav");
    const auto device = FileStatus::of (library).device;

    MovedFileFinder::Limits limits;
    limits.maxEntries = 30;
    MovedFileFinder bounded (juce::Array<juce::File> { library }, limits);
    const auto found = bounded.find (device, FileStatus::of (file).inode);
    EXPECT_LE (bounded.getEntriesRead(), 31);

    // The order of a folder's entries is up to the file system, so the file may or may not be
    // among the first 30. Both outcomes pass, but a wrong file does not.
    if (found != juce::File())
    {
        EXPECT_EQ (found, file) << "only if the file system listed it early";
    }

    // Puts maxEntries back to its default, so that only the depth limits the next walk.
    limits = {};
    limits.maxDepth = 0;
    MovedFileFinder shallow (juce::Array<juce::File> { library }, limits);
    EXPECT_EQ (shallow.find (device, FileStatus::of (file).inode), juce::File()) << "one level only";
    // At depth 0 the library's own entries are still read, so Folder 4 is found, which also shows
    // that folders are matched like files.
    EXPECT_EQ (shallow.find (device, FileStatus::of (library.getChildFile ("Folder 4")).inode),
               library.getChildFile ("Folder 4"));
}
