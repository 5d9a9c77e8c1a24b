/*
 * Checks which messages VTLogger writes and exactly how each record is framed. Most tests use a
 * fixture whose capturing logger keeps the records for comparison, while the level is static state
 * that they change and the fixture puts back. One test works without a logger and redirects the
 * process's standard error stream to a file. The last one drives the level through a marker file
 * in the properties folder.
 */
#include "core/VTLogger.h"
#include "core/FoldersManager.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace
{
struct VTLoggerTest : ::testing::Test
{
    // The level outlives the fixture, so a test that leaves it at None would silence the tests
    // after it.
    void TearDown() override { VTLogger::currentLogLevel = LogLevel::Debug; }

    vt::test::CapturingLogger logger;
};
} // namespace

TEST_F (VTLoggerTest, FiltersByCurrentLevel)
{
    struct Case
    {
        LogLevel current;
        LogLevel message;
        bool written;
    };

    // A message is written when its level is not below the current one. None stands above Error
    // and so silences everything.
    for (const auto& c : { Case { LogLevel::Debug, LogLevel::Trace, false }, Case { LogLevel::Debug, LogLevel::Debug, true },
                           Case { LogLevel::None, LogLevel::Error, false }, Case { LogLevel::None, LogLevel::TracePlus, false },
                           Case { LogLevel::TracePlus, LogLevel::TracePlus, true } })
    {
        // Leaves only the record of this case to be counted.
        logger.clear();
        VTLogger::currentLogLevel = c.current;
        VTLogger::writeToLog ("x", c.message);
        EXPECT_EQ (logger.getRecords().size(), c.written ? 1 : 0) << c.current << " " << c.message;
    }
}

TEST_F (VTLoggerTest, FramesRecords)
{
    VTLogger::writeToLog ("abc", LogLevel::Debug);
    VTLogger::writeToLog ("", LogLevel::Error);
    // The parts of a list are joined without a separator into one record.
    VTLogger::writeToLog ({ "a", "b", "c" }, LogLevel::Info);
    // The value 9 gets an empty label, but its record is still written.
    VTLogger::writeToLog ("x", static_cast<LogLevel> (9));

    // Stops before the indexing below if a record is missing.
    ASSERT_EQ (logger.getRecords().size(), 4);
    EXPECT_EQ (logger.getRecords()[0], "----------------s\n[Debug]\nabc\n----------------e\n");
    EXPECT_EQ (logger.getRecords()[1], "----------------s\n[Error]\n\n----------------e\n");
    EXPECT_EQ (logger.getRecords()[2], "----------------s\n[Info]\nabc\n----------------e\n");
    EXPECT_EQ (logger.getRecords()[3], "----------------s\n[]\nx\n----------------e\n");
}

TEST_F (VTLoggerTest, RecordsWrittenTogetherAreTheRecordsOfSeparateWrites)
{
    VTLogger::writeToLog ("first", LogLevel::Info);
    VTLogger::writeToLog ("second", LogLevel::Info);
    const auto separate = logger.getRecords();
    logger.clear();

    VTLogger::writeRecords ({ "first", "second" }, LogLevel::Info);
    EXPECT_EQ (logger.getRecords(), separate);

    logger.clear();
    // Info now lies below the current level, so the whole batch must be dropped.
    VTLogger::currentLogLevel = LogLevel::Error;
    VTLogger::writeRecords ({ "first", "second" }, LogLevel::Info);
    EXPECT_TRUE (logger.getRecords().isEmpty());
}

TEST_F (VTLoggerTest, IsLoggedFollowsTheCurrentLevel)
{
    for (const auto current : { LogLevel::TracePlus, LogLevel::Debug, LogLevel::Info, LogLevel::None })
    {
        VTLogger::currentLogLevel = current;

        // Under None the comparison is false for all five levels, so even errors are not logged.
        for (const auto level : { LogLevel::TracePlus, LogLevel::Trace, LogLevel::Debug, LogLevel::Info, LogLevel::Error })
            EXPECT_EQ (VTLogger::isLogged (level), level >= current) << current << " " << level;
    }
}

TEST (VTLoggerStandardError, RecordsWithoutALoggerGoToTheStandardErrorStreamEachFollowedByAnEmptyLine)
{
    const auto file = vt::test::makeTempFolder ("logger").getChildFile ("stderr.txt");
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE (fd, 0);

    auto* previousLogger = VTLogger::getLogger();
    VTLogger::setLogger (nullptr);
    // Text that is still buffered must leave for the real stream before the descriptor changes, or
    // it would end up in the file.
    std::fflush (stderr);
    // Keeps the original stream reachable, since dup2 on the next line replaces what the
    // descriptor refers to.
    const int savedError = ::dup (STDERR_FILENO);
    ::dup2 (fd, STDERR_FILENO);

    VTLogger::writeToLog ("alone", LogLevel::Error);
    VTLogger::writeRecords ({ "one", "two" }, LogLevel::Error);

    // Flushed before the descriptor is put back; otherwise buffered records would go to the
    // original stream and be missing from the file.
    std::fflush (stderr);
    ::dup2 (savedError, STDERR_FILENO);
    ::close (savedError);
    ::close (fd);
    VTLogger::setLogger (previousLogger);

    EXPECT_EQ (file.loadFileAsString(),
               "----------------s\n[Error]\nalone\n----------------e\n\n"
               "----------------s\n[Error]\none\n----------------e\n\n"
               "----------------s\n[Error]\ntwo\n----------------e\n\n");
}

TEST_F (VTLoggerTest, MarkerFileSelectsTraceOnlyForExactCode)
{
    const juce::String code ("A1b2C3d4E5f6G7h8I9j0K1l2M3n4O5p6");
    const auto marker = FoldersManager::getPropertiesFolder().getChildFile ("mbldb.bin");
    marker.getParentDirectory().createDirectory();

    struct Case
    {
        const char* content; // nullptr: no file
        LogLevel expected;
    };

    // The code may stand on a later line with blanks around it, but its letter case must match. In
    // any other case the level becomes None.
    for (const auto& c : { Case { nullptr, LogLevel::None }, Case { "", LogLevel::None },
                           Case { "first line\n  A1b2C3d4E5f6G7h8I9j0K1l2M3n4O5p6   \n", LogLevel::Trace },
                           Case { "a1b2c3d4e5f6g7h8i9j0k1l2m3n4o5p6", LogLevel::None } })
    {
        // Removes the file of the case before, so that the nullptr case really runs without one.
        marker.deleteFile();
        if (c.content != nullptr)
            marker.replaceWithText (c.content);

        // Debug is not an expected result of any case, so a call that leaves the level untouched
        // fails.
        VTLogger::currentLogLevel = LogLevel::Debug;
        VTLogger::checkIfLoggingEnabled (code);
        EXPECT_EQ (VTLogger::currentLogLevel.load(), c.expected) << (c.content ? c.content : "(no file)");
    }

    marker.replaceWithText ("\n");
    // An empty code must not enable tracing, even though the file holds an empty line that would
    // equal it.
    VTLogger::checkIfLoggingEnabled ({});
    EXPECT_EQ (VTLogger::currentLogLevel.load(), LogLevel::None);
}
