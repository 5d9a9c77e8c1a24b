/*
 * Checks that SHA-256 digests come out the same whether the bytes are given in memory, piecewise
 * to a builder, as a file or as an open descriptor. Expected values are fixed digests or come from
 * JUCE's own SHA-256. Input that cannot be read has to give 64 zeros and set the optional flag to
 * false, so a caller can tell it from real content. Reading must also leave its traces out: the
 * descriptor stays open and the file keeps its access time.
 */
#include "core/Fingerprint.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <juce_cryptography/juce_cryptography.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TEST (Fingerprint, KnownDigests)
{
    // The longest text has 56 bytes. With the padding and length that SHA-256 appends it no longer
    // fits one 64-byte block, so a second block is worked through.
    const std::pair<const char*, const char*> cases[] = {
        { "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855" },
        { "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad" },
        { "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
          "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1" },
    };

    for (const auto& [text, digest] : cases)
    {
        EXPECT_EQ (Fingerprint::ofData (text, strlen (text)), juce::String (digest)) << text;
        EXPECT_TRUE (Fingerprint::isWellFormed (digest));
    }
}

TEST (Fingerprint, FileOfManyReadsMatchesAnIndependentDigest)
{
    // Larger than one read, and not a multiple of it.
    juce::MemoryBlock bytes (1300 * 1024 + 17);
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    juce::Random random (42);

    for (size_t i = 0; i < bytes.getSize(); ++i)
        bytes[(int)i] = (char)random.nextInt (256);

    const auto file = vt::test::makeTempFolder ("fingerprint").getChildFile ("content.bin");
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

    // Starts as the opposite of the expected value, so the true has to come from ofFile(). The
    // tests for unreadable input start with true for the same reason.
    bool ok = false;
    const auto digest = Fingerprint::ofFile (file, &ok);
    EXPECT_TRUE (ok);
    EXPECT_EQ (digest, juce::SHA256 (bytes.getData(), bytes.getSize()).toHexString());
    EXPECT_EQ (digest, Fingerprint::ofData (bytes));

    Fingerprint::Builder builder;
    const auto* data = static_cast<const char*> (bytes.getData());
    // 1000 is 15 blocks of 64 bytes and 40 more, so the second update starts in the middle of a
    // block and the builder has to keep the remainder.
    builder.update (data, 1000);
    builder.update (data + 1000, bytes.getSize() - 1000);
    EXPECT_EQ (builder.finish(), digest);
    EXPECT_EQ (builder.finish(), Fingerprint::ofData ("", 0)) << "a finished builder starts afresh";
}

TEST (Fingerprint, UnreadableFilesGiveTheZeroDigest)
{
    const auto folder = vt::test::makeTempFolder ("fingerprint");
    // A file that does not exist, a folder, and a file object without a path.
    const juce::File cases[] = { folder.getChildFile ("missing.wav"), folder, juce::File() };

    for (const auto& file : cases)
    {
        bool ok = true;
        EXPECT_EQ (Fingerprint::ofFile (file, &ok), juce::String::repeatedString ("0", 64)) << file.getFullPathName();
        EXPECT_FALSE (ok);
    }

    const auto empty = folder.getChildFile ("empty.wav");
    ASSERT_TRUE (empty.create());
    // An empty file is readable, so it gets the digest of no bytes and not the zeros.
    EXPECT_EQ (Fingerprint::ofFile (empty), Fingerprint::ofData ("", 0));
}

TEST (Fingerprint, AnOpenDescriptorGivesTheFilesDigestFromItsPosition)
{
    const auto file = vt::test::makeTempFolder ("fingerprint").getChildFile ("content.bin");
    ASSERT_TRUE (file.replaceWithText ("header and body"));
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE (fd, 0);

    bool ok = false;
    EXPECT_EQ (Fingerprint::ofDescriptor (fd, &ok), Fingerprint::ofFile (file));
    EXPECT_TRUE (ok);

    // The first digest read to the end, so the position is set again. "header " takes 7 bytes,
    // which leaves the 8 bytes of "and body".
    ASSERT_EQ (::lseek (fd, 7, SEEK_SET), 7);
    EXPECT_EQ (Fingerprint::ofDescriptor (fd), Fingerprint::ofData ("and body", 8));
    // fcntl() returns -1 for a closed descriptor, so getting the flag back shows that it is still
    // open.
    EXPECT_EQ (::fcntl (fd, F_GETFD), FD_CLOEXEC) << "the descriptor stays open";
    ::close (fd);

    ok = true;
    EXPECT_EQ (Fingerprint::ofDescriptor (-1, &ok), Fingerprint::zero());
    EXPECT_FALSE (ok);
}

TEST (Fingerprint, ReadingAFileLeavesItsAccessTime)
{
    // An access time older than the modification: a plain read would set it to now (relatime).
    const auto file = vt::test::makeTempFolder ("fingerprint").getChildFile ("content.bin");
    ASSERT_TRUE (file.replaceWithText ("content read to compare"));
    // The first entry is the access time and the second the modification time, as utimensat()
    // expects them.
    const timespec times[2] = { { 1000000000, 0 }, { 1100000000, 0 } };
    ASSERT_EQ (::utimensat (AT_FDCWD, file.getFullPathName().toRawUTF8(), times, 0), 0);

    EXPECT_EQ (Fingerprint::ofFile (file), Fingerprint::ofData ("content read to compare", 23));

    struct stat info;
    // stat() reads the file's metadata without its content, so the check does not change the
    // access time itself.
    ASSERT_EQ (::stat (file.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_atim.tv_sec, 1000000000);
    EXPECT_EQ (info.st_mtim.tv_sec, 1100000000);
}

TEST (Fingerprint, WellFormedText)
{
    EXPECT_TRUE (Fingerprint::isWellFormed (Fingerprint::zero()));
    // 64 letters A have the right length and are hexadecimal digits, so they are refused for being
    // upper case.
    EXPECT_FALSE (Fingerprint::isWellFormed (Fingerprint::zero().toUpperCase().replace ("0", "A")));
    EXPECT_FALSE (Fingerprint::isWellFormed ("abc"));
    // One character too many, 65 in place of 64.
    EXPECT_FALSE (Fingerprint::isWellFormed (Fingerprint::zero() + "0"));
}
