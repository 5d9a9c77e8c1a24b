/*
 * Checks the path and digest helpers of LibraryFiles on real files below a temporary library root.
 * One test asks which paths count as lying inside a folder, and the other asks what hashes and
 * identifiers come back for a file, a folder and a missing path. Both rely on the fixture having
 * set the user's folder first.
 */
#include "LibraryFixture.h"

#include "library/LibraryFiles.h"

namespace
{
using vt::test::LibraryFixture;
using LibraryFilesTest = LibraryFixture;
} // namespace

TEST_F (LibraryFilesTest, WhatLiesInsideAFolder)
{
    const auto folder = userFolder().getChildFile ("Factory/Sources");
    folder.createDirectory();
    const auto outside = vt::test::makeTempFolder ("outside");
    // The link sits inside the folder but points out of it, so comparing path text alone would
    // wrongly accept what lies behind it.
    ASSERT_TRUE (outside.createSymbolicLink (folder.getChildFile ("away"), false));
    folder.getParentDirectory().getChildFile ("Sources2").createDirectory();

    // Apart from the folder itself, the paths name nothing that was written, so the answer can't
    // depend on the file existing. "a/../Kick.zbs" reduces to a direct child and counts, while
    // "Sources2" merely begins with the same text as "Sources" and doesn't.
    const std::pair<juce::File, bool> cases[] = {
        { folder.getChildFile ("Kick.zbs"), true },
        { folder.getChildFile ("deep/er/Kick.zbs"), true },
        { folder.getChildFile ("a/../Kick.zbs"), true },
        { folder, false },
        { folder.getChildFile ("../Kick.zbs"), false },
        { folder.getParentDirectory().getChildFile ("Sources2/Kick.zbs"), false },
        { juce::File (folder.getFullPathName() + "2"), false },
        { folder.getChildFile ("away/secret"), false },
        { outside.getChildFile ("Kick.zbs"), false },
        { juce::File(), false },
    };

    for (const auto& [file, inside] : cases)
        EXPECT_EQ (LibraryFiles::liesInside (file, folder), inside) << file.getFullPathName();

    EXPECT_FALSE (LibraryFiles::liesInside (folder.getChildFile ("Kick.zbs"), juce::File()));
    EXPECT_TRUE (LibraryFiles::liesInsideUserFolder (folder.getChildFile ("Kick.zbs")));
    EXPECT_FALSE (LibraryFiles::liesInsideUserFolder (outside.getChildFile ("Kick.zbs")));
    EXPECT_EQ (LibraryFiles::getPathInUserFolder (folder.getChildFile ("Kick.zbs")), "Factory/Sources/Kick.zbs");
}

TEST_F (LibraryFilesTest, IdentifiersAndDigests)
{
    const auto file = write (root.getChildFile ("abc.txt"), "abc");
    EXPECT_EQ (LibraryFiles::sha256Of (file), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // A missing file and a folder both give 64 zeros, the length of a real SHA-256 digest in hex,
    // so a caller can't detect failure by the length.
    EXPECT_EQ (LibraryFiles::sha256Of (root.getChildFile ("missing")), juce::String::repeatedString ("0", 64));
    EXPECT_EQ (LibraryFiles::sha256Of (root), juce::String::repeatedString ("0", 64));
    EXPECT_GT (LibraryFiles::getFileIdentifier (file), 0);
    EXPECT_EQ (LibraryFiles::getFileIdentifier (root.getChildFile ("missing")), 0);
}
