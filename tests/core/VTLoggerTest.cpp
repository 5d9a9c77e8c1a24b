#include "core/VTLogger.h"
#include "core/FoldersManager.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
struct VTLoggerTest : ::testing::Test
{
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

    for (const auto& c : { Case { LogLevel::Debug, LogLevel::Trace, false }, Case { LogLevel::Debug, LogLevel::Debug, true },
                           Case { LogLevel::None, LogLevel::Error, false }, Case { LogLevel::None, LogLevel::TracePlus, false },
                           Case { LogLevel::TracePlus, LogLevel::TracePlus, true } })
    {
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
    VTLogger::writeToLog ({ "a", "b", "c" }, LogLevel::Info);
    VTLogger::writeToLog ("x", static_cast<LogLevel> (9));

    ASSERT_EQ (logger.getRecords().size(), 4);
    EXPECT_EQ (logger.getRecords()[0], "----------------s\n[Debug]\nabc\n----------------e\n");
    EXPECT_EQ (logger.getRecords()[1], "----------------s\n[Error]\n\n----------------e\n");
    EXPECT_EQ (logger.getRecords()[2], "----------------s\n[Info]\nabc\n----------------e\n");
    EXPECT_EQ (logger.getRecords()[3], "----------------s\n[]\nx\n----------------e\n");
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

    for (const auto& c : { Case { nullptr, LogLevel::None }, Case { "", LogLevel::None },
                           Case { "first line\n  A1b2C3d4E5f6G7h8I9j0K1l2M3n4O5p6   \n", LogLevel::Trace },
                           Case { "a1b2c3d4e5f6g7h8i9j0k1l2m3n4o5p6", LogLevel::None } })
    {
        marker.deleteFile();
        if (c.content != nullptr)
            marker.replaceWithText (c.content);

        VTLogger::currentLogLevel = LogLevel::Debug;
        VTLogger::checkIfLoggingEnabled (code);
        EXPECT_EQ (VTLogger::currentLogLevel.load(), c.expected) << (c.content ? c.content : "(no file)");
    }

    marker.replaceWithText ("\n");
    VTLogger::checkIfLoggingEnabled ({});
    EXPECT_EQ (VTLogger::currentLogLevel.load(), LogLevel::None);
}
