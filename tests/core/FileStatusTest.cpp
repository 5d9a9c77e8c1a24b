/*
 * Checks FileStatus against real files in temporary folders: the fields it fills in, the zeros it
 * gives when there is no file, and the difference between following a symbolic link and looking at
 * the link itself.
 */
#include "core/FileStatus.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TEST (FileStatus, ReadsIdentitySizeAndTimeInMilliseconds)
{
    const auto file = vt::test::makeTempFolder ("status").getChildFile ("kick.wav");
    ASSERT_TRUE (file.replaceWithText ("12345"));

    // 1,700,000,000 s and 987,654,321 ns: the milliseconds drop the rest of the nanoseconds.
    const struct timespec times[2] = { { 0, UTIME_OMIT }, { 1700000000, 987654321 } };
    // UTIME_OMIT leaves the access time alone. The modification time becomes 1,700,000,000 * 1000
    // + 987 ms; rounding instead of truncating would give 988.
    ASSERT_EQ (::utimensat (AT_FDCWD, file.getFullPathName().toRawUTF8(), times, 0), 0);

    const auto status = FileStatus::of (file);
    EXPECT_TRUE (status.exists);
    EXPECT_FALSE (status.isDirectory);
    EXPECT_EQ (status.size, 5);
    EXPECT_EQ (status.modifiedMs, 1700000000987LL);
    EXPECT_EQ ((juce::uint64)status.inode, file.getFileIdentifier());
    EXPECT_NE (status.device, 0u);

    EXPECT_TRUE (FileStatus::of (file.getParentDirectory()).isDirectory);
}

TEST (FileStatus, MissingOrEmptyPathsGiveZeros)
{
    // A default juce::File has an empty path, the second way of having nothing to look up.
    for (const auto& file : { vt::test::makeTempFolder ("status").getChildFile ("none"), juce::File() })
    {
        const auto status = FileStatus::of (file);
        EXPECT_FALSE (status.exists);
        EXPECT_EQ (status.inode, 0);
        EXPECT_EQ (status.size, 0);
        EXPECT_EQ (status.modifiedMs, 0);
    }
}

TEST (FileStatus, LinksAreFollowedUnlessAskedNotTo)
{
    const auto folder = vt::test::makeTempFolder ("status");
    const auto target = folder.getChildFile ("target.wav");
    ASSERT_TRUE (target.replaceWithText ("abc"));
    const auto link = folder.getChildFile ("link.wav");
    ASSERT_TRUE (target.createSymbolicLink (link, true));

    EXPECT_EQ (FileStatus::of (link).inode, FileStatus::of (target).inode);

    // Starts as false so that only the call can make it true.
    bool isLink = false;
    const auto own = FileStatus::ofLink (link, &isLink);
    EXPECT_TRUE (isLink);
    // A symbolic link has an inode of its own, unlike a hard link.
    EXPECT_NE (own.inode, FileStatus::of (target).inode);
}
