/*
 * Tests, on real files in temporary folders, how a scan tells what became of its files: where a
 * missing one went, whether a present one changed, and which entries of a folder are new. Inode
 * numbers carry the first and the last of these, so the tests read them through FileStatus while
 * the files still exist. The change check instead weighs a recorded time and size against the
 * file's status, and turns to the fingerprint when one of them differs.
 */
#include "library/MediaLibScanRules.h"
#include "FileTreeTestSupport.h"
#include "core/Fingerprint.h"
#include "core/Trash.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace
{
using vt::test::joined;
using vt::test::makeFile;
using vt::test::relativeNames;

void setTime (const juce::File& file, juce::int64 seconds, long nanoseconds)
{
    // UTIME_OMIT leaves the access time alone; only the second entry, the modification time, is
    // set.
    const struct timespec times[2] = { { 0, UTIME_OMIT }, { (time_t)seconds, nanoseconds } };
    ASSERT_EQ (::utimensat (AT_FDCWD, file.getFullPathName().toRawUTF8(), times, 0), 0);
}
} // namespace

TEST (MediaLibScanRules, MissingFilesAreFollowedOrGone)
{
    const auto library = vt::test::makeTempFolder ("library");
    const auto moved = makeFile (library.getChildFile ("Drums/Kick.wav"));
    const auto renamed = makeFile (library.getChildFile ("Drums/Snare.wav"));
    const auto trashed = makeFile (library.getChildFile ("Drums/Hat.wav"));
    const auto deleted = makeFile (library.getChildFile ("Drums/Clap.wav"));
    const auto unknown = makeFile (library.getChildFile ("Drums/Tom.wav"));

    const auto inode = [] (const juce::File& file) { return FileStatus::of (file).inode; };
    // Read before anything is moved or deleted: afterwards the old paths have no status to take a
    // number from.
    const auto movedId = inode (moved), renamedId = inode (renamed), trashedId = inode (trashed), deletedId = inode (deleted);

    const auto movedTo = library.getChildFile (juce::String::fromUTF8 (u8"Perkussion \u00fc/Kick.wav"));
    movedTo.getParentDirectory().createDirectory();
    // A rename within one file system keeps the inode number, which is what lets the finder
    // recognise the file under another folder or name.
    ASSERT_TRUE (moved.moveFileTo (movedTo));
    ASSERT_TRUE (renamed.moveFileTo (renamed.getSiblingFile ("Snare 2.wav")));
    ASSERT_TRUE (Trash::moveToTrash (trashed));
    ASSERT_TRUE (deleted.deleteFile());
    ASSERT_TRUE (unknown.deleteFile());

    // Made after the moves, with the trash as a root of its own, so that the empty answer for the
    // trashed file comes from where it was found and not from a search that missed it.
    MovedFileFinder finder (juce::Array<juce::File> { library, Trash::getHomeTrash() });
    EXPECT_EQ (MediaLibScanRules::followMissingFile (moved, movedId, finder), movedTo);
    EXPECT_EQ (MediaLibScanRules::followMissingFile (renamed, renamedId, finder), renamed.getSiblingFile ("Snare 2.wav"));
    EXPECT_EQ (MediaLibScanRules::followMissingFile (trashed, trashedId, finder), juce::File()) << "found, but in the trash";
    EXPECT_EQ (MediaLibScanRules::followMissingFile (deleted, deletedId, finder), juce::File());
    EXPECT_EQ (MediaLibScanRules::followMissingFile (unknown, 0, finder), juce::File()) << "no inode number recorded";
}

TEST (MediaLibScanRules, ChangeCheckHashesOnlyChangedFiles)
{
    const auto file = makeFile (vt::test::makeTempFolder ("scan").getChildFile ("Loop.wav"), "loop");
    setTime (file, 1700000000, 123456789);
    const auto digest = Fingerprint::ofFile (file);

    // 1700000000 s and 123456789 ns come to 1700000000123 ms, and "loop" is 4 bytes long, so time
    // and size both match. The recorded hash is wrong on purpose: it would show up as a difference
    // if the content were read.
    const auto same = MediaLibScanRules::checkForChange (file, 1700000000123LL, 4, "whatever");
    EXPECT_FALSE (same.changed);
    EXPECT_TRUE (same.fingerprint.isEmpty()) << "nothing read";

    // The recorded time is 123 ms too early while the size fits, so the content is hashed, and the
    // equal digest shows that only the time moved.
    const auto touched = MediaLibScanRules::checkForChange (file, 1700000000000LL, 4, digest);
    EXPECT_TRUE (touched.changed);
    EXPECT_EQ (touched.modifiedMs, 1700000000123LL);
    EXPECT_EQ (touched.size, 4);
    EXPECT_FALSE (touched.differsFromHash) << "a new time, the same content";

    // Here the time fits and the size does not (5 recorded, 4 on disk): either one is enough to
    // have the file hashed.
    const auto rewritten = MediaLibScanRules::checkForChange (file, 1700000000123LL, 5, "0123");
    EXPECT_TRUE (rewritten.changed);
    EXPECT_TRUE (rewritten.differsFromHash);
    EXPECT_EQ (rewritten.fingerprint, digest);

    // A missing file counts as changed, with time 0 and the zero fingerprint in place of a digest.
    const auto gone = MediaLibScanRules::checkForChange (file.getSiblingFile ("none.wav"), 5, 5, digest);
    EXPECT_TRUE (gone.changed);
    EXPECT_EQ (gone.modifiedMs, 0);
    EXPECT_EQ (gone.fingerprint, Fingerprint::zero());

    // What cannot be read as a regular file is judged by its status alone.
    const auto folder = file.getParentDirectory();
    const auto folderStatus = FileStatus::of (folder);
    const auto directory = MediaLibScanRules::checkForChange (folder, 5, 5, digest);
    EXPECT_TRUE (directory.changed);
    EXPECT_EQ (directory.modifiedMs, folderStatus.modifiedMs);
    EXPECT_EQ (directory.size, folderStatus.size);
    EXPECT_EQ (directory.inode, folderStatus.inode);
    EXPECT_EQ (directory.fingerprint, Fingerprint::zero());
    EXPECT_TRUE (directory.differsFromHash);
    // With time and size matching, the folder counts as unchanged although the digest passed in
    // belongs to the file.
    EXPECT_FALSE (MediaLibScanRules::checkForChange (folder, folderStatus.modifiedMs, folderStatus.size, digest).changed);
}

TEST (MediaLibScanRules, NewEntriesOfAFolder)
{
    const auto folder = vt::test::makeTempFolder ("scan");
    const auto known = makeFile (folder.getChildFile ("known.wav"));
    const auto untrackedHere = makeFile (folder.getChildFile ("untracked.wav"));
    const auto sameInodeOtherVolume = makeFile (folder.getChildFile ("other volume.wav"));
    const auto fresh = makeFile (folder.getChildFile ("fresh.wav"));
    makeFile (folder.getChildFile (".hidden.wav"));
    ASSERT_TRUE (folder.getChildFile ("New Folder").createDirectory());

    const std::unordered_set<unsigned long long> knownIds { (unsigned long long)FileStatus::of (known).inode };
    std::unordered_map<long long, MediaLibScanRules::UntrackedFile> untracked;
    untracked[FileStatus::of (untrackedHere).inode] = MediaLibScanRules::UntrackedFile::of (untrackedHere);
    // Inode numbers are unique only within one volume. The device raised by one makes this record
    // a file of another volume that happens to share the number, so the entry here must still be
    // listed as new.
    untracked[FileStatus::of (sameInodeOtherVolume).inode] = { sameInodeOtherVolume, FileStatus::of (folder).device + 1 };

    // The known file drops out by its inode, the untracked one by inode and device together, and
    // the hidden one by its name; a subfolder is listed like a file.
    EXPECT_EQ (relativeNames (MediaLibScanRules::newEntries (folder, knownIds, untracked, nullptr), folder),
               joined (juce::StringArray ({ "fresh.wav", "New Folder", "other volume.wav" })));

    EXPECT_TRUE (MediaLibScanRules::newEntries (folder, knownIds, untracked, [] { return true; }).isEmpty())
        << "a stop request ends the listing with nothing";

    // An untracked file that has gone since still names its volume through the folder that held it.
    const auto gone = MediaLibScanRules::UntrackedFile::of (folder.getChildFile ("Gone/away.wav"));
    // Neither the file nor its folder "Gone" exists, so the device has to come from further up,
    // from the folder that does.
    EXPECT_EQ (gone.device, FileStatus::of (folder).device);
}
