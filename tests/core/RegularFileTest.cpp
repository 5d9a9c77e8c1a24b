// Files from outside are read only when they are regular files: a named pipe, a device or a socket neither
// stalls nor feeds a reader (the fingerprint, the content readers), and a content file read into memory has a
// size limit.
#include "core/Fingerprint.h"
#include "core/RegularFile.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
/** Runs the call on a thread of its own and waits for it at most ten seconds. When it is still waiting then
    (on a named pipe without a writer), a writer comes and goes so that the call ends, and false is returned. */
template <typename Call>
bool endsAlone (const juce::File& pipe, Call call)
{
    auto result = std::async (std::launch::async, call);

    if (result.wait_for (std::chrono::seconds (10)) == std::future_status::ready)
        return true;

    const int writer = ::open (pipe.getFullPathName().toRawUTF8(), O_RDWR | O_NONBLOCK);
    ::close (writer);
    result.wait();
    return false;
}
} // namespace

TEST (RegularFile, OnlyRegularFilesAreOpenedAndNothingWaitsForAPipe)
{
    const auto folder = vt::test::makeTempFolder ("regular");
    const auto file = folder.getChildFile ("a.wav");
    ASSERT_TRUE (file.replaceWithText ("abc"));
    const auto pipe = folder.getChildFile ("pipe.wav");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0644), 0);
    const auto link = folder.getChildFile ("link.wav");
    ASSERT_TRUE (file.createSymbolicLink (link, true));

    juce::int64 size = -1;
    const int fd = RegularFile::openForReading (link, &size);
    ASSERT_GE (fd, 0);
    EXPECT_EQ (size, 3);
    EXPECT_EQ (::fcntl (fd, F_GETFL) & O_NONBLOCK, 0) << "reads as a blocking descriptor";
    ::close (fd);

    for (const auto& special : { pipe, juce::File ("/dev/null"), juce::File ("/dev/zero"), folder, folder.getChildFile ("none") })
    {
        EXPECT_FALSE (RegularFile::isRegular (special)) << special.getFullPathName();
        EXPECT_LT (RegularFile::openForReading (special), 0) << special.getFullPathName();
    }

    EXPECT_TRUE (RegularFile::isRegular (file));
    EXPECT_TRUE (endsAlone (pipe, [&] { return RegularFile::openForReading (pipe); }));
}

TEST (RegularFile, TheFingerprintReadsNoSpecialFile)
{
    const auto folder = vt::test::makeTempFolder ("regular");
    const auto pipe = folder.getChildFile ("pipe.wav");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0644), 0);

    bool ok = true;
    EXPECT_TRUE (endsAlone (pipe, [&] { return Fingerprint::ofFile (pipe, &ok); })) << "the fingerprint waited for a writer";
    EXPECT_FALSE (ok);

    // A device reads as an empty (or endless) file: it has no fingerprint.
    ok = true;
    EXPECT_EQ (Fingerprint::ofFile (juce::File ("/dev/null"), &ok), Fingerprint::zero());
    EXPECT_FALSE (ok);
}

TEST (RegularFile, ReadingStopsAtTheLimit)
{
    const auto folder = vt::test::makeTempFolder ("regular");
    const auto file = folder.getChildFile ("a.zbd");
    ASSERT_TRUE (file.replaceWithText ("0123456789"));

    juce::MemoryBlock content;
    juce::String error;
    ASSERT_TRUE (RegularFile::read (file, 10, content, &error)) << error;
    EXPECT_EQ (content.toString(), "0123456789");

    EXPECT_FALSE (RegularFile::read (file, 9, content, &error));
    EXPECT_EQ (content.getSize(), 0u);
    EXPECT_EQ (error, "10 bytes, more than the 9 bytes allowed");

    ASSERT_TRUE (folder.getChildFile ("empty").replaceWithText (""));
    EXPECT_TRUE (RegularFile::read (folder.getChildFile ("empty"), 9, content));
    EXPECT_EQ (content.getSize(), 0u);

    EXPECT_FALSE (RegularFile::read (juce::File ("/dev/zero"), 9, content, &error));
    EXPECT_EQ (error, "not a regular file");
}
